#include "token/pkcs11/token_rsa.h"

#include <algorithm>

#include "token/pkcs11/error.h"
#include "token/asn1/tag_tree.h"

namespace token::pkcs11 {

std::size_t RsaModulusLength(std::span<const std::uint8_t> publicKey) {
  // RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }
  asn1::TASN1ConstrainedTag root;
  if (root.ReadFirstElement(publicKey) <= 0) return 0;
  const asn1::TASN1ConstrainedTag* key = root.GetConstrained(0);
  const asn1::TASN1SimpleTag* modulus =
      key && key->TagByte == 0x30 && key->GetCount() == 2 ? key->GetSimple(0) : nullptr;
  if (!modulus || modulus->TagByte != 0x02) return 0;
  std::span<const std::uint8_t> digits = modulus->GetContent();
  while (!digits.empty() && digits[0] == 0) digits = digits.subspan(1);
  return digits.size();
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
