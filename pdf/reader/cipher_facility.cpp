#include "pdf/reader/cipher_facility.h"

#include <gcrypt.h>

#include <mutex>

namespace pdf::reader {
namespace {

void EnsureLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

std::string Digest(int algorithm, std::string_view data) {
  EnsureLibrary();
  std::string out(gcry_md_get_algo_dlen(algorithm), '\0');
  gcry_md_hash_buffer(algorithm, out.data(), data.data(), data.size());
  return out;
}

class TCipher {
 public:
  TCipher(int algorithm, int mode) {
    EnsureLibrary();
    if (gcry_cipher_open(&FHandle, algorithm, mode, 0) != 0) FHandle = nullptr;
  }
  ~TCipher() {
    if (FHandle) gcry_cipher_close(FHandle);
  }
  TCipher(const TCipher&) = delete;
  TCipher& operator=(const TCipher&) = delete;
  // Runs the cipher over `data`; empty on any failure.
  std::string Run(std::string_view key, std::string_view iv, std::string_view data, bool encrypt) {
    if (!FHandle || gcry_cipher_setkey(FHandle, key.data(), key.size()) != 0) return {};
    if (!iv.empty() && gcry_cipher_setiv(FHandle, iv.data(), iv.size()) != 0) return {};
    std::string out(data.size(), '\0');
    if (data.empty()) return out;
    gcry_error_t error = encrypt ? gcry_cipher_encrypt(FHandle, out.data(), out.size(), data.data(), data.size())
                                 : gcry_cipher_decrypt(FHandle, out.data(), out.size(), data.data(), data.size());
    return error == 0 ? out : std::string();
  }

 private:
  gcry_cipher_hd_t FHandle = nullptr;
};

constexpr std::size_t kBlock = 16;

}  // namespace

std::string Md5(std::string_view data) { return Digest(GCRY_MD_MD5, data); }
std::string Sha256(std::string_view data) { return Digest(GCRY_MD_SHA256, data); }
std::string Sha384(std::string_view data) { return Digest(GCRY_MD_SHA384, data); }
std::string Sha512(std::string_view data) { return Digest(GCRY_MD_SHA512, data); }

std::string Rc4(std::string_view key, std::string_view data) {
  if (key.empty()) return {};
  TCipher cipher(GCRY_CIPHER_ARCFOUR, GCRY_CIPHER_MODE_STREAM);
  return cipher.Run(key, {}, data, true);
}

std::string Aes128CbcEncrypt(std::string_view key, std::string_view iv, std::string_view data) {
  if (key.size() != 16 || iv.size() != kBlock || data.size() % kBlock) return {};
  TCipher cipher(GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC);
  return cipher.Run(key, iv, data, true);
}

std::string Aes256CbcDecrypt(std::string_view key, std::string_view iv, std::string_view data) {
  if (key.size() != 32 || iv.size() != kBlock || data.size() % kBlock) return {};
  TCipher cipher(GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_CBC);
  return cipher.Run(key, iv, data, false);
}

std::string AesCbcDecryptWithIv(std::string_view key, std::string_view data) {
  if (data.size() < 2 * kBlock || data.size() % kBlock) return {};
  int algorithm = key.size() == 32 ? GCRY_CIPHER_AES256 : key.size() == 16 ? GCRY_CIPHER_AES128 : 0;
  if (!algorithm) return {};
  TCipher cipher(algorithm, GCRY_CIPHER_MODE_CBC);
  std::string plain = cipher.Run(key, data.substr(0, kBlock), data.substr(kBlock), false);
  if (plain.empty()) return {};
  unsigned char pad = static_cast<unsigned char>(plain.back());
  if (pad == 0 || pad > kBlock) return {};
  for (std::size_t i = plain.size() - pad; i < plain.size(); ++i)
    if (static_cast<unsigned char>(plain[i]) != pad) return {};
  plain.resize(plain.size() - pad);
  return plain;
}

}  // namespace pdf::reader
