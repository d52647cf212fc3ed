#include "token/pkcs11/sealmoor/message_decryption.h"

#include "token/pkcs11/token_rsa.h"
#include "token/pki/message_decryptor.h"

namespace token::sealmoor {
namespace {

const pkcs11::TBytes kOidRsaEncryption = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};

}  // namespace

int DecryptWithTokenKeys(pkcs11::TPKCS11CertStorage& storage, const pkcs11::TBytes& message, pkcs11::TBytes* output,
                         std::size_t& size) {
  pki::TMessageDecryptor decryptor;
  decryptor.CertStorage = &storage;
  decryptor.UnwrapKey = [&](const pki::TX509Certificate& certificate,
                            const pki::TPKCS7Recipient& recipient) -> std::optional<pkcs11::TBytes> {
    // Only PKCS#1 v1.5 key transport runs on the token; other schemes are
    // refused rather than run as it.
    if (recipient.KeyEncryptionAlgorithm != kOidRsaEncryption || !certificate.IsRsaKey()) return std::nullopt;
    const std::optional<pki::TTokenKeyLink>& link = certificate.KeyLink();
    if (!link || !link->IsPrivate) return std::nullopt;
    pkcs11::TBytes key =
        pkcs11::TokenRsaDecrypt(storage.Module(), link->SessionHandle, link->KeyHandle, recipient.EncryptedKey,
                                pkcs11::RsaModulusLength(certificate.PublicKey()));
    if (key.empty()) return std::nullopt;
    return key;
  };
  std::size_t room = output ? output->size() : 0;
  int status = decryptor.Decrypt(message, output ? output->data() : nullptr, room);
  size = room;
  return status;
}

}  // namespace token::sealmoor
