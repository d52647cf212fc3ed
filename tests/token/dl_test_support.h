/*
 * Gives the tests short ways to create, export, sign with and agree on provider keys, all through
 * the provider's shared instance. Export, SignWith and Agree each run their operation twice, first
 * without a buffer to learn the size and then into a buffer of that size. TSigningCrypto drives
 * the front end's signing steps in their order instead.
 */
#pragma once

#include "token/crypto/builtin_provider.h"
#include "token/crypto/dl_public_key_crypto.h"

namespace token::crypto::test {

inline TBuiltInCryptoProvider& Provider() { return TBuiltInCryptoProvider::Instance(); }

// A key of the provider, released when the test ends.
class TKey {
 public:
  explicit TKey(std::int32_t algorithm) : FKey(Provider().CreateKey(algorithm, 0, nullptr)) {}
  ~TKey() { Provider().ReleaseKey(FKey); }
  TCustomCryptoKey* operator->() const { return FKey; }
  TCustomCryptoKey* Get() const { return FKey; }

 private:
  TCustomCryptoKey* FKey;
};

inline TPropertyList HashProps(const TBytes& hashOid, bool plain = false) {
  TPropertyList list;
  // An empty OID adds nothing, so the provider's default applies.
  if (!hashOid.empty()) AddProp(list, prop::HashAlgorithmProp, hashOid);
  if (plain) AddProp(list, prop::ECDSAPlainProp, BooleanValue(true));
  return list;
}

inline TBytes Export(TCustomCryptoKey* key, bool secret) {
  std::int32_t size = 0;
  secret ? key->ExportSecret(nullptr, size, nullptr) : key->ExportPublic(nullptr, size, nullptr);
  TBytes out(static_cast<std::size_t>(size));
  secret ? key->ExportSecret(out.data(), size, nullptr) : key->ExportPublic(out.data(), size, nullptr);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

inline TBytes SignWith(std::int32_t algorithm, TCustomCryptoKey* key, const TBytes& message,
                       const TPropertyList& props) {
  std::int32_t size = 0;
  Provider().Sign(algorithm, key, true, message, nullptr, size, &props);
  TBytes out(static_cast<std::size_t>(size));
  Provider().Sign(algorithm, key, true, message, out.data(), size, &props);
  // The first size may be an upper bound: the length of a DER signature varies with r and s, so
  // the unused tail is cut off.
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// The peer argument is whatever Decrypt takes: a public value for DH and ECDH, a ciphertext for
// ElGamal.
inline TBytes Agree(std::int32_t algorithm, TCustomCryptoKey* key, const TBytes& peer) {
  std::int32_t size = 0;
  Provider().Decrypt(algorithm, 0, key, peer, nullptr, size, nullptr);
  TBytes out(static_cast<std::size_t>(size));
  Provider().Decrypt(algorithm, 0, key, peer, out.data(), size, nullptr);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// The front end's signing steps, run as a host's own code would.
class TSigningCrypto : public TDLPublicKeyCrypto {
 public:
  using TDLPublicKeyCrypto::TDLPublicKeyCrypto;
  TBytes SignDetached(const TBytes& data) {
    FOutput.clear();
    SignInit(true);
    SignUpdate(data);
    SignFinal();
    return Output();
  }
};

}  // namespace token::crypto::test
