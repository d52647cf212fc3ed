#include "token/pkcs11/nss_params.h"

namespace token::pkcs11 {

std::string TPKCS11NSSParams::ParameterText() const {
  std::string text = !CustomText.empty()
                         ? CustomText
                         : "configDir='" + ConfigFolder + "' certPrefix='" + CertificatePrefix + "' keyPrefix='" +
                               KeyPrefix + "' secmod='" + SecurityModuleDatabase + "' flags=" + Flags;
  text.push_back('\0');
  return text;
}

}  // namespace token::pkcs11
