#pragma once

#include <cstdint>
#include <vector>

#include "token/pkcs11/cryptoki.h"

namespace token::pkcs11 {

class TPKCS11Module;

using TBytes = std::vector<std::uint8_t>;

// A CK_DATE; all zero when absent or unreadable.
struct TPKCS11Date {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  bool operator==(const TPKCS11Date&) const = default;
};

// Reading single attributes of a token object.
namespace TPKCS11Utils {

// The value after a size query; module errors raise (C_GetAttributeValue).
TBytes GetAttribute(const TPKCS11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                    CK_ATTRIBUTE_TYPE type);
// The forms below answer their default on any error.
TBytes GetAttributeDef(const TPKCS11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                       CK_ATTRIBUTE_TYPE type, const TBytes& fallback = {});
bool GetBoolAttribute(const TPKCS11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                      CK_ATTRIBUTE_TYPE type, bool fallback = false);
CK_ULONG GetULongAttribute(const TPKCS11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                           CK_ATTRIBUTE_TYPE type, CK_ULONG fallback = 0);
TPKCS11Date GetDateAttribute(const TPKCS11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                             CK_ATTRIBUTE_TYPE type, TPKCS11Date fallback = {});

// The value interpretations, shared with the object cache. A value shorter
// than its type reads as the default.
bool BoolFromBytes(const TBytes& value, bool fallback);
CK_ULONG ULongFromBytes(const TBytes& value, CK_ULONG fallback);
TPKCS11Date DateFromBytes(const TBytes& value, TPKCS11Date fallback);

// The algorithm code of a CKK_ key type, 0x7FFF for an unknown one.
int KeyTypeToAlgorithm(CK_KEY_TYPE keyType);

}  // namespace TPKCS11Utils

}  // namespace token::pkcs11
