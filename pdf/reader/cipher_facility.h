#pragma once
#include <string>
#include <string_view>

namespace pdf::reader {

// The hashes and ciphers that the standard security handler needs, on byte
// strings. Keys of a wrong length give empty results.
std::string Md5(std::string_view data);
std::string Sha256(std::string_view data);
std::string Sha384(std::string_view data);
std::string Sha512(std::string_view data);
std::string Rc4(std::string_view key, std::string_view data);
// AES-128-CBC encryption without padding (data a multiple of 16 bytes).
std::string Aes128CbcEncrypt(std::string_view key, std::string_view iv, std::string_view data);
// AES-256-CBC decryption without padding.
std::string Aes256CbcDecrypt(std::string_view key, std::string_view iv, std::string_view data);
// AES-CBC (128 or 256 by key length) of data whose first 16 bytes are the IV;
// the PKCS#5 padding is removed, and an invalid padding gives empty.
std::string AesCbcDecryptWithIv(std::string_view key, std::string_view data);

}  // namespace pdf::reader
