#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "token/crypto/builtin_key.h"
#include "token/crypto/dl_key_blobs.h"
#include "token/crypto/gcrypt_support.h"

namespace token::crypto {

// A software discrete-logarithm key of the built-in provider: DSA, DH,
// ElGamal, EC (for ECDSA and ECDH), GOST R 34.10-94 or GOST R 34.10-2001.
// Blobs are those of dl_key_blobs.h. The curve property also names a GOST
// R 34.10-94 key's parameter set.
class TBuiltInDLKey : public TBuiltInCryptoKey {
 public:
  TBuiltInDLKey(TCustomCryptoProvider* provider, std::int32_t algorithm)
      : TBuiltInCryptoKey(provider), FAlgorithm(algorithm) {}

  const TDLKeyValues& Values() const { return FValues; }
  bool IsCurve() const;
  // libgcrypt's key expressions; both throw when the key lacks the part.
  TSexp PublicSexp() const;
  TSexp PrivateSexp() const;
  // The group order q or n, big-endian.
  TBytes Order() const;

  bool GetIsPublic() const override { return !FValues.Y.empty(); }
  bool GetIsSecret() const override { return !FValues.X.empty(); }
  bool GetIsExportable() const override { return true; }
  bool GetIsExternal() const override { return false; }
  bool GetIsValid() const override { return GetIsPublic(); }
  std::int32_t GetBits() const override;
  std::int32_t GetAlgorithm() const override { return FAlgorithm; }
  void Reset() override { FValues = {}; }
  // EC keys take the curve already set (by an import or the curve
  // property), else the NIST curve of that size; GOST keys likewise take
  // their set or CryptoPro A, and GOST R 34.10-94 ignores the size. DSA
  // takes the bits of q from DSAQBits in the list (else libgcrypt's choice).
  // A progress callback that answers false stops the generation with
  // "Key generation stopped" and leaves the key as it was.
  void Generate(std::int32_t bits, const TPropertyList* params, const TProgressFunc& progress) override;
  void ImportPublic(std::span<const std::uint8_t> blob, const TPropertyList* params) override;
  void ImportSecret(std::span<const std::uint8_t> blob, const TPropertyList* params) override;
  void ExportPublic(std::uint8_t* buffer, std::int32_t& size, const TPropertyList* params) override;
  void ExportSecret(std::uint8_t* buffer, std::int32_t& size, const TPropertyList* params) override;
  TCustomCryptoKey* Clone(const TPropertyList* params) override;
  TCustomCryptoKey* ClonePublic(const TPropertyList* params) override;
  void ClearPublic() override { FValues = {}; }
  void ClearSecret() override { FValues.X.clear(); }
  TBytes GetKeyProp(std::span<const std::uint8_t> id, const TBytes& fallback) const override;
  void SetKeyProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) override;
  bool Equals(const TCustomCryptoKey& other, bool publicOnly, const TPropertyList* params) const override;

 private:
  std::string CurveName() const;
  // Fills in the public value of a key loaded from its private part alone.
  void DerivePublic();
  void GenerateValues(std::int32_t bits, const TPropertyList* params);
  void GenerateGost94();

  std::int32_t FAlgorithm;
  TDLKeyValues FValues;
  std::vector<std::pair<TBytes, TBytes>> FProperties;
};

}  // namespace token::crypto
