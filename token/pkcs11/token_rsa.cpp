#include "token/pkcs11/token_rsa.h"

#include <algorithm>

#include "token/pkcs11/error.h"
#include "token/pki/der_element.h"

namespace token::pkcs11 {

std::size_t RsaModulusLength(std::span<const std::uint8_t> publicKey) {
  try {
    pki::TDerElement key = pki::FirstDerElement(publicKey);
    if (!key.Is(pki::kTagSequence)) return 0;
    std::vector<pki::TDerElement> parts = key.Children();
    if (parts.size() != 2 || !parts[0].Is(pki::kTagInteger)) return 0;
    std::span<const std::uint8_t> modulus = parts[0].Content;
    while (!modulus.empty() && modulus[0] == 0) modulus = modulus.subspan(1);
    return modulus.size();
  } catch (const std::exception&) {
    return 0;
  }
}

TBytes TokenRsaDecrypt(const TPKCS11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE key,
                       const TBytes& block, std::size_t modulusLength) {
  TBytes input = block;
  if (input.size() < modulusLength) input.insert(input.begin(), modulusLength - input.size(), 0);
  CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
  RaisePKCS11Error(fnDecryptInit, module.Call<FnOperationInit>(fnDecryptInit, session, &mechanism, key));
  // The content key is never longer than the modulus, so one call with that
  // much room does it; a token that still wants more says so and is asked
  // again, its operation still active.
  TBytes output(std::max<std::size_t>(input.size(), 1));
  CK_ULONG size = static_cast<CK_ULONG>(output.size());
  CK_RV rv = module.Call<FnOneShot>(fnDecrypt, session, input.data(), static_cast<CK_ULONG>(input.size()),
                                    output.data(), &size);
  if (rv == CKR_BUFFER_TOO_SMALL && size > output.size()) {
    output.resize(size);
    rv = module.Call<FnOneShot>(fnDecrypt, session, input.data(), static_cast<CK_ULONG>(input.size()), output.data(),
                                &size);
  }
  RaisePKCS11Error(fnDecrypt, rv);
  output.resize(std::min<std::size_t>(size, output.size()));
  return output;
}

}  // namespace token::pkcs11
