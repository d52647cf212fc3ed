#pragma once

#include <cstddef>

#include "token/pkcs11/cert_storage.h"

namespace token::sealmoor {

// The CMS decryption of DecryptHexStr: the storage's certificates are the
// candidates and each content key is unwrapped on the token with the key the
// certificate is linked to. The two-step contract of TMessageDecrypt.
int DecryptWithTokenKeys(pkcs11::TPKCS11CertStorage& storage, const pkcs11::TBytes& message, pkcs11::TBytes* output,
                         std::size_t& size);

}  // namespace token::sealmoor
