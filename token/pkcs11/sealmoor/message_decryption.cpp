#include "token/pkcs11/sealmoor/message_decryption.h"

#include "token/pki/message_decryptor.h"

namespace token::sealmoor {

int DecryptWithTokenKeys(pkcs11::TPKCS11CertStorage& storage, const pkcs11::TBytes& message, pkcs11::TBytes* output,
                         std::size_t& size) {
  // The storage's certificates carry key material of the session's token
  // provider, so the decryptor's key unwrapping runs on the token.
  pki::TMessageDecryptor decryptor;
  decryptor.CertStorage = &storage;
  std::size_t room = output ? output->size() : 0;
  int status = decryptor.Decrypt(message, output ? output->data() : nullptr, room);
  size = room;
  return status;
}

}  // namespace token::sealmoor
