#pragma once

#include <cstdint>
#include <span>

#include "token/crypto/builtin_dl_key.h"
#include "token/crypto/public_key_operation.h"

namespace token::crypto {

// DSA, ElGamal, ECDSA and GOST R 34.10-94 and -2001 signatures. DSA,
// ElGamal and ECDSA signatures are DER SEQUENCE { r, s }, or for ECDSA in
// plain form r || s; GOST signatures are s || r, each as long as the group
// order.
class TDLSignatureOperation : public TPublicKeyOperation {
 public:
  // The key's algorithm picks the scheme; ECDSA keys are EC keys.
  explicit TDLSignatureOperation(const TBuiltInDLKey& key);

  std::int32_t HashAlgorithm;
  bool Plain = false;  // ECDSA: r || s instead of DER

  std::int32_t ResultSize() const override;
  TBytes Encrypt(std::span<const std::uint8_t> input) const override;
  TBytes Decrypt(std::span<const std::uint8_t> input) const override;
  TBytes Sign(std::span<const std::uint8_t> input) const override;
  std::int32_t Verify(std::span<const std::uint8_t> input) const override;

 private:
  bool IsGost() const;
  // The number the signature covers, big-endian and no longer than the order.
  TBytes SignedValue(std::span<const std::uint8_t> input) const;
  TSexp DataSexp(std::span<const std::uint8_t> input) const;
  TBytes SignGost94(std::span<const std::uint8_t> input) const;
  std::int32_t VerifyGost94(std::span<const std::uint8_t> input, std::span<const std::uint8_t> r,
                            std::span<const std::uint8_t> s) const;
  TBytes Gost94Digest(std::span<const std::uint8_t> input, const TMpi& q) const;

  const TBuiltInDLKey& FKey;
  std::size_t FOrderSize;
};

// ElGamal encryption: a || b, each as long as p, over a PKCS#1 v1.5
// padded message.
class TElGamalCipherOperation : public TPublicKeyOperation {
 public:
  explicit TElGamalCipherOperation(const TBuiltInDLKey& key) : FKey(key) {}

  std::int32_t ResultSize() const override;
  TBytes Encrypt(std::span<const std::uint8_t> input) const override;
  TBytes Decrypt(std::span<const std::uint8_t> input) const override;
  TBytes Sign(std::span<const std::uint8_t> input) const override;
  std::int32_t Verify(std::span<const std::uint8_t> input) const override;

 private:
  const TBuiltInDLKey& FKey;
};

// DH and ECDH key agreement. Decrypting the peer's public value (a
// big-endian number for DH, an uncompressed point for ECDH) gives the
// shared secret, as long as the prime or the field; encrypting gives this
// key's own public value, whatever the input.
class TKeyAgreementOperation : public TPublicKeyOperation {
 public:
  explicit TKeyAgreementOperation(const TBuiltInDLKey& key) : FKey(key) {}

  std::int32_t ResultSize() const override;
  TBytes Encrypt(std::span<const std::uint8_t> input) const override;
  TBytes Decrypt(std::span<const std::uint8_t> peer) const override;
  TBytes Sign(std::span<const std::uint8_t> input) const override;
  std::int32_t Verify(std::span<const std::uint8_t> input) const override;

 private:
  const TBuiltInDLKey& FKey;
};

}  // namespace token::crypto
