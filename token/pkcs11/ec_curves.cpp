/*
 * Keeps the named elliptic curves with their OIDs and sizes, and serves two needs of EC keys: the
 * bits that belong to an OID, and a curve's OID in DER form. A constant text table is turned once
 * into FCurves, and lookups then only compare bytes. The DER helper does not consult the table, so
 * it also takes curves that the table lacks.
 */
#include "token/pkcs11/ec_curves.h"

#include <algorithm>

#include "token/asn1/oid.h"

namespace token::pkcs11 {
namespace {

struct TCurveRow {
  const char* Name;
  const char* Oid;
  // Not always a multiple of 8: 521 bits need 66 bytes, so code that wants a length must round up.
  int Bits;
};

// SEC 2, ANSI X9.62 and RFC 5639 named curves.
constexpr TCurveRow kCurves[] = {
    {"secp112r1", "1.3.132.0.6", 112},
    {"secp112r2", "1.3.132.0.7", 112},
    {"secp128r1", "1.3.132.0.28", 128},
    {"secp128r2", "1.3.132.0.29", 128},
    {"secp160k1", "1.3.132.0.9", 160},
    {"secp160r1", "1.3.132.0.8", 160},
    {"secp160r2", "1.3.132.0.30", 160},
    {"secp192k1", "1.3.132.0.31", 192},
    {"secp224k1", "1.3.132.0.32", 224},
    {"secp224r1", "1.3.132.0.33", 224},
    {"secp256k1", "1.3.132.0.10", 256},
    {"secp384r1", "1.3.132.0.34", 384},
    {"secp521r1", "1.3.132.0.35", 521},
    {"X9_62_prime192v1", "1.2.840.10045.3.1.1", 192},
    {"X9_62_prime192v2", "1.2.840.10045.3.1.2", 192},
    {"X9_62_prime192v3", "1.2.840.10045.3.1.3", 192},
    {"X9_62_prime239v1", "1.2.840.10045.3.1.4", 239},
    {"X9_62_prime239v2", "1.2.840.10045.3.1.5", 239},
    {"X9_62_prime239v3", "1.2.840.10045.3.1.6", 239},
    {"X9_62_prime256v1", "1.2.840.10045.3.1.7", 256},
    {"sect113r1", "1.3.132.0.4", 113},
    {"sect113r2", "1.3.132.0.5", 113},
    {"sect131r1", "1.3.132.0.22", 131},
    {"sect131r2", "1.3.132.0.23", 131},
    {"sect163k1", "1.3.132.0.1", 163},
    {"sect163r1", "1.3.132.0.2", 163},
    {"sect163r2", "1.3.132.0.15", 163},
    {"sect193r1", "1.3.132.0.24", 193},
    {"sect193r2", "1.3.132.0.25", 193},
    {"sect233k1", "1.3.132.0.26", 233},
    {"sect233r1", "1.3.132.0.27", 233},
    {"sect239k1", "1.3.132.0.3", 239},
    {"sect283k1", "1.3.132.0.16", 283},
    {"sect283r1", "1.3.132.0.17", 283},
    {"sect409k1", "1.3.132.0.36", 409},
    {"sect409r1", "1.3.132.0.37", 409},
    {"sect571k1", "1.3.132.0.38", 571},
    {"sect571r1", "1.3.132.0.39", 571},
    {"X9_62_c2pnb163v1", "1.2.840.10045.3.0.1", 163},
    {"X9_62_c2pnb163v2", "1.2.840.10045.3.0.2", 163},
    {"X9_62_c2pnb163v3", "1.2.840.10045.3.0.3", 163},
    {"X9_62_c2pnb176v1", "1.2.840.10045.3.0.4", 176},
    {"X9_62_c2tnb191v1", "1.2.840.10045.3.0.5", 191},
    {"X9_62_c2tnb191v2", "1.2.840.10045.3.0.6", 191},
    {"X9_62_c2tnb191v3", "1.2.840.10045.3.0.7", 191},
    {"X9_62_c2pnb208w1", "1.2.840.10045.3.0.10", 208},
    {"X9_62_c2tnb239v1", "1.2.840.10045.3.0.11", 239},
    {"X9_62_c2tnb239v2", "1.2.840.10045.3.0.12", 239},
    {"X9_62_c2tnb239v3", "1.2.840.10045.3.0.13", 239},
    {"X9_62_c2pnb272w1", "1.2.840.10045.3.0.16", 272},
    {"X9_62_c2pnb304w1", "1.2.840.10045.3.0.17", 304},
    {"X9_62_c2tnb359v1", "1.2.840.10045.3.0.18", 359},
    {"X9_62_c2pnb368w1", "1.2.840.10045.3.0.19", 368},
    {"X9_62_c2tnb431r1", "1.2.840.10045.3.0.20", 431},
    {"brainpoolP160r1", "1.3.36.3.3.2.8.1.1.1", 160},
    {"brainpoolP160t1", "1.3.36.3.3.2.8.1.1.2", 160},
    {"brainpoolP192r1", "1.3.36.3.3.2.8.1.1.3", 192},
    {"brainpoolP192t1", "1.3.36.3.3.2.8.1.1.4", 192},
    {"brainpoolP224r1", "1.3.36.3.3.2.8.1.1.5", 224},
    {"brainpoolP224t1", "1.3.36.3.3.2.8.1.1.6", 224},
    {"brainpoolP256r1", "1.3.36.3.3.2.8.1.1.7", 256},
    {"brainpoolP256t1", "1.3.36.3.3.2.8.1.1.8", 256},
    {"brainpoolP320r1", "1.3.36.3.3.2.8.1.1.9", 320},
    {"brainpoolP320t1", "1.3.36.3.3.2.8.1.1.10", 320},
    {"brainpoolP384r1", "1.3.36.3.3.2.8.1.1.11", 384},
    {"brainpoolP384t1", "1.3.36.3.3.2.8.1.1.12", 384},
    {"brainpoolP512r1", "1.3.36.3.3.2.8.1.1.13", 512},
    {"brainpoolP512t1", "1.3.36.3.3.2.8.1.1.14", 512},
};

}  // namespace

TPKCS11ECParamsDirectory::TPKCS11ECParamsDirectory() {
  // Converting the dotted text here spares each lookup that work. The row order is kept, but it
  // does not affect results, since no OID occurs twice.
  for (const TCurveRow& row : kCurves) FCurves.push_back({row.Name, asn1::OidFromText(row.Oid), row.Bits});
}

int TPKCS11ECParamsDirectory::BitsOf(std::span<const std::uint8_t> oid) const {
  for (const TPKCS11KnownECCurveInfo& curve : FCurves)
    if (std::equal(curve.Oid.begin(), curve.Oid.end(), oid.begin(), oid.end())) return curve.Bits;
  // 0 fits the "size not known" convention of SignatureFromToken, which then splits an EC answer
  // of any length.
  return 0;
}

const TPKCS11ECParamsDirectory& ECParamsDirectory() {
  // Built on the first call, once even if several threads arrive together, and constant
  // afterwards, so the reference can be kept and shared.
  static const TPKCS11ECParamsDirectory directory;
  return directory;
}

std::vector<std::uint8_t> CurveAsDerOid(std::span<const std::uint8_t> curve) {
  // Input that already has tag and length is copied as it is: 06 05 2B 81 04 00 22 for secp384r1
  // has 7 bytes, which is 5 + 2. The size test comes first so that both header bytes exist.
  if (curve.size() >= 2 && curve[0] == 0x06 && curve.size() == static_cast<std::size_t>(curve[1]) + 2)
    return {curve.begin(), curve.end()};
  // Bare contents 2B 81 04 00 22 become 06 05 2B 81 04 00 22. A single length byte serves contents
  // of up to 127 bytes; the longest in the table have 9.
  std::vector<std::uint8_t> der{0x06, static_cast<std::uint8_t>(curve.size())};
  der.insert(der.end(), curve.begin(), curve.end());
  return der;
}

}  // namespace token::pkcs11
