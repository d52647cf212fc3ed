#pragma once

#include <span>

#include "token/pkcs11/attributes.h"
#include "token/pkcs11/module.h"

namespace token::pkcs11 {

// Decrypts an RSA PKCS#1 v1.5 block with a private key object of the token:
// one C_DecryptInit with CKM_RSA_PKCS and one C_Decrypt, so that the key never
// leaves the token. A block shorter than the
// modulus is padded in front with zero bytes. Module errors raise.
TBytes TokenRsaDecrypt(const TPKCS11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE key,
                       const TBytes& block, std::size_t modulusLength);

// The length in bytes of the modulus of a PKCS#1 RSAPublicKey; 0 when the
// bytes are no such key.
std::size_t RsaModulusLength(std::span<const std::uint8_t> publicKey);

}  // namespace token::pkcs11
