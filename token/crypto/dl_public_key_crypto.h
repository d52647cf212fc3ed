#pragma once

#include <cstdint>
#include <span>

#include "token/crypto/public_key_crypto.h"

namespace token::crypto {

// Signatures with DSA, ECDSA and GOST R 34.10-94 and -2001 keys, for the
// signature and key algorithm OIDs that name them.
class TDLPublicKeyCrypto : public TPublicKeyCrypto {
 public:
  // Unknown OIDs raise "Unsupported algorithm: ..." with the dotted OID.
  TDLPublicKeyCrypto(std::span<const std::uint8_t> oid, TCustomCryptoProvider* provider,
                     TCustomCryptoProviderManager* manager);

  static bool IsAlgorithmSupportedByOID(std::span<const std::uint8_t> oid);

  void SetKeyMaterial(TPublicKeyMaterial* material) override;
  bool GetSupportsEncryption() const override { return false; }
  bool GetSupportsSigning() const override { return true; }
  std::int32_t Algorithm() const { return FAlgorithm; }

 protected:
  void FillContextParams(TPropertyList& list) const override;
  void SignInit(bool detached) override;
  void SignUpdate(std::span<const std::uint8_t> data) override;
  void SignFinal() override;
  void VerifyInit(bool detached, std::span<const std::uint8_t> signature) override;
  void VerifyUpdate(std::span<const std::uint8_t> data) override;
  std::int32_t VerifyFinal() override;

 protected:
  TBytes FCollector;

 private:
  std::int32_t FAlgorithm = 0;
};

// The recipient's side of the GOST R 34.10-2001 key transport: given the
// transport values of a message, Decrypt unwraps the 32-byte content key
// with the key material's private key.
class TGOST2001PublicKeyCrypto : public TDLPublicKeyCrypto {
 public:
  explicit TGOST2001PublicKeyCrypto(TCustomCryptoProviderManager* manager = nullptr,
                                    TCustomCryptoProvider* provider = nullptr);

  bool GetSupportsEncryption() const override { return true; }
  // The sender's ephemeral public key (64 bytes, x || y little-endian), the
  // UKM (8 bytes) and the wrap's MAC (4 bytes).
  void SetEphemeralKey(std::span<const std::uint8_t> key) { FEphemeralKey.assign(key.begin(), key.end()); }
  void SetUKM(std::span<const std::uint8_t> ukm) { FUKM.assign(ukm.begin(), ukm.end()); }
  void SetCEKMAC(std::span<const std::uint8_t> mac) { FMAC.assign(mac.begin(), mac.end()); }

 protected:
  void FillContextParams(TPropertyList& list) const override;
  void DecryptInit() override;
  void DecryptUpdate(std::span<const std::uint8_t> input) override;
  void DecryptFinal() override;
  std::int32_t EstimateOutputSize(std::int32_t inputSize, TKind kind) const override;

 private:
  TBytes FEphemeralKey, FUKM, FMAC;
};

}  // namespace token::crypto
