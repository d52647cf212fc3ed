#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "card_common/crypto_component.h"

namespace card_common {

inline constexpr const char* kMd2Oid = "1.2.840.113549.2.2";
inline constexpr const char* kMd4Oid = "1.2.840.113549.2.4";
inline constexpr const char* kMd5Oid = "1.2.840.113549.2.5";
// The identifier the SHA-1 component carries, as the tax server knows it.
inline constexpr const char* kSha1ComponentOid = "1.2.840.113549.2.7";

// Base of the digest components: the result of the last digest is kept.
class TDigest : public TCryptoComponent {
 public:
  int DigestSize() const { return FDigestSize; }
  virtual void ComputeDigest(std::span<const std::uint8_t> data) = 0;
  virtual std::vector<std::uint8_t> DigestBytes() const { return FResult; }

  TNotifyEvent OnBeforeCalcDigest, OnAfterCalcDigest;

 protected:
  explicit TDigest(int size) : FDigestSize(size) {}
  std::vector<std::uint8_t> FResult;

 private:
  int FDigestSize;
};

enum class TMDXVersion { dgMD2, dgMD4, dgMD5 };

// MD2, MD4 or MD5, chosen by the object identifier.
class TDigestMDX : public TDigest {
 public:
  TDigestMDX();
  TMDXVersion Version() const;
  void SetVersion(TMDXVersion version);
  void ComputeDigest(std::span<const std::uint8_t> data) override;
};

class TDigestSHA1 : public TDigest {
 public:
  TDigestSHA1();
  void ComputeDigest(std::span<const std::uint8_t> data) override;
};

void CalcDigest(TDigest& digest, std::span<const std::uint8_t> data);
// The digest of the 8-bit text's bytes, as upper-case hexadecimal.
std::string DigestHexOfString(TDigest& digest, std::string_view text);
std::string DigestHex(const TDigest& digest);
// Null for an identifier that names no digest component.
std::unique_ptr<TDigest> CreateDigestByOID(const std::string& oid);

}  // namespace card_common
