#include "card_common/digest.h"

#include "card_common/hex_helpers.h"
#include "crypto/md2.h"
#include "crypto/md4.h"
#include "crypto/md5.h"
#include "crypto/sha1.h"

namespace card_common {
namespace {

template <std::size_t N>
std::vector<std::uint8_t> ToVector(const std::array<std::uint8_t, N>& digest) {
  return std::vector<std::uint8_t>(digest.begin(), digest.end());
}

}  // namespace

TDigestMDX::TDigestMDX() : TDigest(16) { SetObjectID(kMd5Oid); }

TMDXVersion TDigestMDX::Version() const {
  if (ObjectID() == kMd2Oid) return TMDXVersion::dgMD2;
  if (ObjectID() == kMd4Oid) return TMDXVersion::dgMD4;
  return TMDXVersion::dgMD5;
}

void TDigestMDX::SetVersion(TMDXVersion version) {
  switch (version) {
    case TMDXVersion::dgMD2:
      SetObjectID(kMd2Oid);
      break;
    case TMDXVersion::dgMD4:
      SetObjectID(kMd4Oid);
      break;
    case TMDXVersion::dgMD5:
      SetObjectID(kMd5Oid);
      break;
  }
}

void TDigestMDX::ComputeDigest(std::span<const std::uint8_t> data) {
  switch (Version()) {
    case TMDXVersion::dgMD2:
      FResult = ToVector(crypto::Md2(data));
      break;
    case TMDXVersion::dgMD4:
      FResult = ToVector(crypto::Md4(data));
      break;
    case TMDXVersion::dgMD5:
      FResult = ToVector(crypto::Md5(data));
      break;
  }
}

TDigestSHA1::TDigestSHA1() : TDigest(20) { SetObjectID(kSha1ComponentOid); }

void TDigestSHA1::ComputeDigest(std::span<const std::uint8_t> data) {
  const auto result = crypto::Sha1(data);
  FResult.assign(result.begin(), result.end());
}

void CalcDigest(TDigest& digest, std::span<const std::uint8_t> data) {
  if (digest.OnBeforeCalcDigest) digest.OnBeforeCalcDigest(digest);
  digest.ComputeDigest(data);
  if (digest.OnAfterCalcDigest) digest.OnAfterCalcDigest(digest);
}

std::string DigestHexOfString(TDigest& digest, std::string_view text) {
  CalcDigest(digest, TextBytes(text));
  return DigestHex(digest);
}

std::string DigestHex(const TDigest& digest) { return BytesToHex(digest.DigestBytes()); }

std::unique_ptr<TDigest> CreateDigestByOID(const std::string& oid) {
  std::unique_ptr<TDigest> digest;
  if (oid == kMd2Oid || oid == kMd4Oid || oid == kMd5Oid)
    digest = std::make_unique<TDigestMDX>();
  else if (oid == kSha1ComponentOid)
    digest = std::make_unique<TDigestSHA1>();
  if (digest) digest->SetObjectID(oid);
  return digest;
}

}  // namespace card_common
