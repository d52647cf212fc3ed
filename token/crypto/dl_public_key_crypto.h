#pragma once

#include <cstdint>
#include <span>

#include "token/crypto/public_key_crypto.h"

namespace token::crypto {

// Signature checks with DSA, ECDSA and GOST R 34.10-2001 keys, for the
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
  void VerifyInit(bool detached, std::span<const std::uint8_t> signature) override;
  void VerifyUpdate(std::span<const std::uint8_t> data) override;
  std::int32_t VerifyFinal() override;

 private:
  std::int32_t FAlgorithm = 0;
};

}  // namespace token::crypto
