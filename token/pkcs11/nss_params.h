#pragma once

#include <string>

namespace token::pkcs11 {

// The library-parameters text that NSS-style modules take at initialisation.
struct TPKCS11NSSParams {
  std::string ConfigFolder;
  std::string CertificatePrefix;
  std::string KeyPrefix;
  std::string SecurityModuleDatabase = "secmod.db";
  std::string Flags;
  bool UseNSSForm = false;
  std::string CustomText;

  // The custom text when set, else the standard parameter line; both end in
  // one NUL character, which the module reads as the end of the text.
  std::string ParameterText() const;
};

}  // namespace token::pkcs11
