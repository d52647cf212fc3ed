#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace token::pkcs11 {

struct TPKCS11KnownECCurveInfo {
  std::string Name;
  std::vector<std::uint8_t> Oid;  // content bytes
  int Bits;
};

// The named curves whose size a token EC key can report.
class TPKCS11ECParamsDirectory {
 public:
  TPKCS11ECParamsDirectory();
  // The bit length of the first curve with that OID, 0 for an unknown one.
  int BitsOf(std::span<const std::uint8_t> oid) const;
  const std::vector<TPKCS11KnownECCurveInfo>& Curves() const { return FCurves; }

 private:
  std::vector<TPKCS11KnownECCurveInfo> FCurves;
};

// The one directory of the process, made on first use and never written after.
const TPKCS11ECParamsDirectory& ECParamsDirectory();

// A curve as a DER OID for CKA_EC_PARAMS: kept when it already is one,
// otherwise the content bytes get their tag and length.
std::vector<std::uint8_t> CurveAsDerOid(std::span<const std::uint8_t> curve);

}  // namespace token::pkcs11
