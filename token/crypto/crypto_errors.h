#pragma once

#include <string>

#include "token/asn1/base_error.h"

namespace token::crypto {

using asn1::EBaseError;

class ECryptoProviderError : public EBaseError {
 public:
  using EBaseError::EBaseError;
};
class ECryptoKeyError : public ECryptoProviderError {
 public:
  using ECryptoProviderError::ECryptoProviderError;
};
class ECryptoProviderManagerError : public ECryptoProviderError {
 public:
  using ECryptoProviderError::ECryptoProviderError;
};
// A provider's way of reporting a bad signature.
class ECryptoProviderInvalidSignatureError : public ECryptoProviderError {
 public:
  using ECryptoProviderError::ECryptoProviderError;
};
class EBuiltInCryptoProviderError : public ECryptoProviderError {
 public:
  using ECryptoProviderError::ECryptoProviderError;
};
// Faults of the symmetric front end.
class ESymmetricCryptoError : public EBaseError {
 public:
  using EBaseError::EBaseError;
};
// Faults of the built-in cipher classes.
class EBuiltInSymmetricCryptoError : public EBaseError {
 public:
  using EBaseError::EBaseError;
};
class EPublicKeyCryptoError : public EBaseError {
 public:
  using EBaseError::EBaseError;
};
// Raised by primitives outside the error tree ("Key must be 16-bytes!").
class EPrimitiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "<text> (<decimal>)" style messages with one placeholder.
std::string FormatMessage(const std::string& pattern, long long value);
std::string FormatMessage(const std::string& pattern, const std::string& value);

}  // namespace token::crypto
