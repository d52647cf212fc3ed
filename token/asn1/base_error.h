#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace token::asn1 {

// Root of the token library's exceptions. Created with a code, the message
// carries it: "<text> (error code is <code>)".
class EBaseError : public std::runtime_error {
 public:
  explicit EBaseError(const std::string& message) : std::runtime_error(message) {}
  EBaseError(const std::string& message, std::int32_t code)
      : std::runtime_error(message + " (error code is " + std::to_string(code) + ")"), FCode(code) {}
  std::int32_t Code() const { return FCode; }

 private:
  std::int32_t FCode = 0;
};

class EASN1Error : public EBaseError {
 public:
  using EBaseError::EBaseError;
};

class EASN1ReadError : public EBaseError {
 public:
  using EBaseError::EBaseError;
};

class EAlgorithmIdentifierError : public EBaseError {
 public:
  using EBaseError::EBaseError;
};

// A value that can't be converted or assigned ("Can not assign %s to %s").
class EConvertError : public EBaseError {
 public:
  using EBaseError::EBaseError;
};

// An index outside a list: "List index out of bounds (%d)".
class EListIndexError : public EBaseError {
 public:
  explicit EListIndexError(std::int64_t index)
      : EBaseError("List index out of bounds (" + std::to_string(index) + ")") {}
};

}  // namespace token::asn1
