/*
 * Turns algorithm codes into running hash objects and implements the key that holds an HMAC
 * secret. CreateHash picks between a separate MD2, the MD5 and SHA-1 pair, and libgcrypt for the
 * remaining codes; CreateKeyedHash goes through libgcrypt alone. Both rely on GcryptHash to
 * translate the code and throw when it finds no match. Callers then work through THashObject
 * without knowing which implementation they hold.
 */
#include "token/crypto/hash_facility.h"

#include <algorithm>

#include "crypto/md2.h"
#include "platform/random.h"
#include "token/asn1/algorithm_codes.h"
#include "token/crypto/builtin_provider.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/gcrypt_support.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

// GCRY_MD_NONE is the "no such hash" answer that the callers test for. A code that maps here can
// still fail in gcry_md_open if the library was built without that digest.
int GcryptHash(std::int32_t algorithm) {
  switch (algorithm) {
    case alg::SHA1:
      return GCRY_MD_SHA1;
    case alg::MD5:
      return GCRY_MD_MD5;
    case alg::SHA256:
      return GCRY_MD_SHA256;
    case alg::SHA384:
      return GCRY_MD_SHA384;
    case alg::SHA512:
      return GCRY_MD_SHA512;
    case alg::SHA224:
      return GCRY_MD_SHA224;
    case alg::MD4:
      return GCRY_MD_MD4;
    case alg::RIPEMD160:
      return GCRY_MD_RMD160;
    // The hash of 1.2.643.2.2.9 with the CryptoPro parameters.
    case alg::GOST3411:
      return GCRY_MD_GOSTR3411_CP;
    default:
      return GCRY_MD_NONE;
  }
}

class TGcryptHash : public THashObject {
 public:
  // With keyed set, the handle is opened in HMAC mode and the secret must be set before any data
  // is written.
  TGcryptHash(int algorithm, std::span<const std::uint8_t> secret, bool keyed) : FAlgorithm(algorithm) {
    EnsureGcrypt();
    if (gcry_md_open(&FHandle, algorithm, keyed ? GCRY_MD_FLAG_HMAC : 0))
      throw EBuiltInCryptoProviderError("Unsupported hash algorithm (" + std::to_string(algorithm) + ")");
    if (keyed && gcry_md_setkey(FHandle, secret.data(), secret.size())) {
      // The destructor does not run for an object whose constructor throws, so the handle is
      // released here.
      gcry_md_close(FHandle);
      throw EBuiltInCryptoProviderError("Invalid key material");
    }
  }
  ~TGcryptHash() override { gcry_md_close(FHandle); }
  TGcryptHash(const TGcryptHash&) = delete;
  TGcryptHash& operator=(const TGcryptHash&) = delete;

  void Update(std::span<const std::uint8_t> data) override { gcry_md_write(FHandle, data.data(), data.size()); }
  TBytes Final() override {
    // Reading finalizes the computation. The pointer refers to memory inside the handle, so the
    // digest is copied out before the reset, which readies the object for new data and keeps an
    // HMAC key.
    const unsigned char* digest = gcry_md_read(FHandle, FAlgorithm);
    TBytes result(digest, digest + gcry_md_get_algo_dlen(FAlgorithm));
    gcry_md_reset(FHandle);
    return result;
  }
  std::unique_ptr<THashObject> Clone() const override {
    // The private constructor leaves the handle null for gcry_md_copy to fill with the running
    // state; make_unique could not reach that constructor. If the copy fails, the destructor
    // closes a null handle, which libgcrypt ignores.
    auto copy = std::unique_ptr<TGcryptHash>(new TGcryptHash(FAlgorithm));
    if (gcry_md_copy(&copy->FHandle, FHandle)) throw EBuiltInCryptoProviderError("Cannot clone a context");
    return copy;
  }
  std::int32_t DigestBits() const override { return static_cast<std::int32_t>(8 * gcry_md_get_algo_dlen(FAlgorithm)); }

 private:
  explicit TGcryptHash(int algorithm) : FAlgorithm(algorithm) {}
  int FAlgorithm;
  gcry_md_hd_t FHandle = nullptr;
};

class TMd2Hash : public THashObject {
 public:
  void Update(std::span<const std::uint8_t> data) override { FMd2.Update(data); }
  TBytes Final() override {
    const auto digest = FMd2.Final();
    return TBytes(digest.begin(), digest.end());
  }
  std::unique_ptr<THashObject> Clone() const override { return std::make_unique<TMd2Hash>(*this); }
  std::int32_t DigestBits() const override { return 128; }

 private:
  ::crypto::TMd2 FMd2;
};

// MD5 and SHA-1 side by side, as the SSL handshake signs them.
class TSslHash : public THashObject {
 public:
  TSslHash() : FMd5(CreateHash(alg::MD5)), FSha1(CreateHash(alg::SHA1)) {}
  // The halves are held by unique_ptr and cannot be copied directly, so each is cloned; Clone
  // below depends on this constructor.
  TSslHash(const TSslHash& other) : FMd5(other.FMd5->Clone()), FSha1(other.FSha1->Clone()) {}
  void Update(std::span<const std::uint8_t> data) override {
    FMd5->Update(data);
    FSha1->Update(data);
  }
  // The order is fixed: 16 bytes of MD5, then 20 of SHA-1, giving the 36 bytes that DigestBits
  // reports as 288 bits.
  TBytes Final() override {
    TBytes digest = FMd5->Final();
    const TBytes sha1 = FSha1->Final();
    digest.insert(digest.end(), sha1.begin(), sha1.end());
    return digest;
  }
  std::unique_ptr<THashObject> Clone() const override { return std::make_unique<TSslHash>(*this); }
  std::int32_t DigestBits() const override { return 288; }

 private:
  std::unique_ptr<THashObject> FMd5, FSha1;
};

}  // namespace

bool IsHashSupported(std::int32_t algorithm) {
  // MD2 and SSLHash have no libgcrypt mapping, so they are accepted here before the lookup. A MAC
  // code is otherwise judged by the hash beneath it.
  if (algorithm == alg::MD2 || algorithm == alg::SSLHash || algorithm == alg::GenericHMAC) return true;
  if (asn1::IsMACAlgorithm(algorithm)) return GcryptHash(asn1::HashAlgorithmOfMAC(algorithm)) != GCRY_MD_NONE;
  return GcryptHash(algorithm) != GCRY_MD_NONE;
}

std::unique_ptr<THashObject> CreateHash(std::int32_t algorithm) {
  if (algorithm == alg::MD2) return std::make_unique<TMd2Hash>();
  if (algorithm == alg::SSLHash) return std::make_unique<TSslHash>();
  const int gcrypt = GcryptHash(algorithm);
  if (gcrypt == GCRY_MD_NONE)
    throw EBuiltInCryptoProviderError(FormatMessage("Unsupported hash algorithm (%d)", algorithm));
  return std::make_unique<TGcryptHash>(gcrypt, std::span<const std::uint8_t>(), false);
}

// Only hashes that GcryptHash maps can be keyed, so a MAC over MD2 ends in the exception, whose
// message carries the MAC code rather than the hash code.
std::unique_ptr<THashObject> CreateKeyedHash(std::int32_t algorithm, std::span<const std::uint8_t> secret) {
  const int gcrypt = GcryptHash(asn1::HashAlgorithmOfMAC(algorithm));
  if (gcrypt == GCRY_MD_NONE)
    throw EBuiltInCryptoProviderError(FormatMessage("Unsupported hash algorithm (%d)", algorithm));
  return std::make_unique<TGcryptHash>(gcrypt, secret, true);
}

void TBuiltInKeyedHashKey::Generate(std::int32_t bits, const TPropertyList*, const TProgressFunc&) {
  // Lengths must be whole bytes: 256 gives a 32-byte secret, 12 is refused, and 0 passes the
  // check.
  if (bits < 0 || bits % 8) throw EBuiltInCryptoProviderError("Invalid input block size");
  FValue = platform::RandomBytes(static_cast<std::size_t>(bits / 8));
}

void TBuiltInKeyedHashKey::ImportPublic(std::span<const std::uint8_t>, const TPropertyList*) {
  throw EBuiltInCryptoProviderError("Unsupported operation");
}

void TBuiltInKeyedHashKey::ExportPublic(std::uint8_t*, std::int32_t&, const TPropertyList*) {
  throw EBuiltInCryptoProviderError("Unsupported operation");
}

void TBuiltInKeyedHashKey::ExportSecret(std::uint8_t* buffer, std::int32_t& size, const TPropertyList*) {
  CopyToCallerBuffer(FValue, buffer, size);
}

// The copy must belong to a TBuiltInCryptoProvider, so a key held by another provider type is
// refused. Ownership moves into AdoptKey, and the caller receives the raw pointer it returns.
TCustomCryptoKey* TBuiltInKeyedHashKey::Clone(const TPropertyList*) {
  auto* provider = dynamic_cast<TBuiltInCryptoProvider*>(GetCryptoProvider());
  if (!provider) throw EBuiltInCryptoProviderError("Unsupported crypto provider");
  auto copy = std::make_unique<TBuiltInKeyedHashKey>(provider, FAlgorithm);
  copy->FValue = FValue;
  copy->FMode = FMode;
  return provider->AdoptKey(std::move(copy));
}

}  // namespace token::crypto
