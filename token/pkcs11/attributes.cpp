/*
 * Reads attributes of token objects through the module and turns their bytes into C++ values.
 * GetAttribute does the calls and raises on module errors. The typed readers wrap it, pass the
 * bytes to the matching FromBytes function and answer the caller's fallback when anything derived
 * from std::exception is thrown. The FromBytes functions need no token, so bytes obtained
 * elsewhere can be read by the same rules.
 */
#include "token/pkcs11/attributes.h"

#include "token/asn1/algorithm_codes.h"
#include "token/pkcs11/error.h"
#include "token/pkcs11/module.h"

namespace token::pkcs11::TPKCS11Utils {

namespace alg = asn1::alg;

TBytes GetAttribute(const TPKCS11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                    CK_ATTRIBUTE_TYPE type) {
  // With a null pValue the first call only reports the length. The same structure then carries
  // that length into the second call as the size of the buffer.
  CK_ATTRIBUTE query{type, nullptr, 0};
  RaisePKCS11Error(fnGetAttributeValue,
                   module.Call<FnAttributeValue>(fnGetAttributeValue, session, object, &query, CK_ULONG{1}));
  // A module answers CK_UNAVAILABLE_INFORMATION (all bits set) for a value it
  // will not give; that is no length to allocate.
  if (query.ulValueLen == 0 || query.ulValueLen == static_cast<CK_ULONG>(-1)) return {};
  TBytes value(query.ulValueLen);
  query.pValue = value.data();
  RaisePKCS11Error(fnGetAttributeValue,
                   module.Call<FnAttributeValue>(fnGetAttributeValue, session, object, &query, CK_ULONG{1}));
  // The module may report fewer bytes the second time; the unused tail is cut off so that it isn't
  // taken for data.
  if (query.ulValueLen < value.size()) value.resize(query.ulValueLen);
  return value;
}

TBytes GetAttributeDef(const TPKCS11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                       CK_ATTRIBUTE_TYPE type, const TBytes& fallback) {
  try {
    return GetAttribute(module, session, object, type);
  } catch (const std::exception&) {
    return fallback;
  }
}

// Just the first byte counts, and only 1 is true; a 2 reads as false. The fallback is used for an
// empty value alone.
bool BoolFromBytes(const TBytes& value, bool fallback) { return value.empty() ? fallback : value[0] == 1; }

CK_ULONG ULongFromBytes(const TBytes& value, CK_ULONG fallback) {
  // Four bytes are enough whatever the width of CK_ULONG, and further bytes are ignored. 01 02 00
  // 00 reads as 1 + 2 * 256 = 513.
  if (value.size() < 4) return fallback;
  return static_cast<CK_ULONG>(value[0]) | static_cast<CK_ULONG>(value[1]) << 8 |
         static_cast<CK_ULONG>(value[2]) << 16 | static_cast<CK_ULONG>(value[3]) << 24;
}

TPKCS11Date DateFromBytes(const TBytes& value, TPKCS11Date fallback) {
  // A date is eight ASCII digits: four for the year, two each for month and day. Any other length,
  // a non-digit, or a month or day out of range gives the fallback as a whole, never a partly
  // filled date.
  if (value.size() != sizeof(CK_DATE)) return fallback;
  int digits[sizeof(CK_DATE)];
  for (std::size_t i = 0; i < sizeof(CK_DATE); ++i) {
    if (value[i] < '0' || value[i] > '9') return fallback;
    digits[i] = value[i] - '0';
  }
  // The digits 1, 2, 3, 4 make the year 1000 + 200 + 30 + 4 = 1234.
  TPKCS11Date date{digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3], digits[4] * 10 + digits[5],
                   digits[6] * 10 + digits[7]};
  if (date.Month < 1 || date.Month > 12 || date.Day < 1 || date.Day > 31) return fallback;
  return date;
}

bool GetBoolAttribute(const TPKCS11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                      CK_ATTRIBUTE_TYPE type, bool fallback) {
  try {
    return BoolFromBytes(GetAttribute(module, session, object, type), fallback);
  } catch (const std::exception&) {
    return fallback;
  }
}

CK_ULONG GetULongAttribute(const TPKCS11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                           CK_ATTRIBUTE_TYPE type, CK_ULONG fallback) {
  try {
    return ULongFromBytes(GetAttribute(module, session, object, type), fallback);
  } catch (const std::exception&) {
    return fallback;
  }
}

TPKCS11Date GetDateAttribute(const TPKCS11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                             CK_ATTRIBUTE_TYPE type, TPKCS11Date fallback) {
  try {
    return DateFromBytes(GetAttribute(module, session, object, type), fallback);
  } catch (const std::exception&) {
    return fallback;
  }
}

// Several key types lose detail here: both Diffie-Hellman types give DH, EC gives the ECDSA code
// rather than EC, and AES gives the AES128 code whatever the key length.
int KeyTypeToAlgorithm(CK_KEY_TYPE keyType) {
  switch (keyType) {
    case CKK_RSA:
      return alg::RSA;
    case CKK_DSA:
      return alg::DSA;
    case CKK_DH:
    case CKK_X9_42_DH:
      return alg::DH;
    case CKK_EC:
      return alg::ECDSA;
    case CKK_GENERIC_SECRET:
      return alg::GenericSecret;
    case CKK_RC2:
      return alg::RC2;
    case CKK_RC4:
      return alg::RC4;
    case CKK_DES:
      return alg::DES;
    case CKK_DES3:
      return alg::TripleDES;
    case CKK_CAST128:
      return alg::CAST128;
    case CKK_IDEA:
      return alg::IDEA;
    case CKK_AES:
      return alg::AES128;
    case CKK_BLOWFISH:
      return alg::Blowfish;
    case CKK_TWOFISH:
      return alg::Twofish;
    default:
      return alg::Unknown;
  }
}

}  // namespace token::pkcs11::TPKCS11Utils
