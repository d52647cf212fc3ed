#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "token/asn1/base_error.h"
#include "token/pkcs11/cryptoki.h"

namespace token::pkcs11 {

// A failure of the token layer, with an integer code: the PKCS#11 return
// value, the operating system's last error or 0, as each raiser states.
class EPKCS11Error : public asn1::EBaseError {
 public:
  EPKCS11Error(const std::string& message, std::int64_t code = 0) : asn1::EBaseError(message), FCode(code) {}
  std::int64_t Code() const { return FCode; }

 private:
  std::int64_t FCode;
};

// A module that cannot be loaded, bound or initialised, or an object that is
// used outside its session.
class EPKCS11ModuleError : public EPKCS11Error {
 public:
  using EPKCS11Error::EPKCS11Error;
};

// The standard's name of a function-list index, "UNKNOWN" outside 0..67.
std::string PKCS11FunctionName(int index);
// The standard's name of a return value, or "#" and the value in decimal.
std::string PKCS11ErrorName(CK_RV value);
// Nothing for CKR_OK; otherwise raises "PKCS#11 error <value> in function
// <function>" with the return value as the code.
void RaisePKCS11Error(int function, CK_RV value);
// A blank- or NUL-padded fixed-width text field, cut at its trailing padding.
std::string TrimPKCS11String(const CK_BYTE* field, std::size_t width);
// The operating system's last error, for the codes that carry it.
std::int64_t LastSystemError();

}  // namespace token::pkcs11
