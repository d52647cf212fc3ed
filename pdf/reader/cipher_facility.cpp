#include "pdf/reader/cipher_facility.h"

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "crypto/aes.h"
#include "crypto/md5.h"
#include "crypto/rc4.h"
#include "crypto/sha256.h"
#include "crypto/sha512.h"

namespace pdf::reader {
namespace {

constexpr std::size_t kBlock = crypto::AesBlockSize;

std::span<const std::uint8_t> Span(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

template <std::size_t N>
std::string Text(const std::array<std::uint8_t, N>& digest) {
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::array<std::uint8_t, kBlock> Vector(std::string_view iv) {
  std::array<std::uint8_t, kBlock> vector{};
  for (std::size_t i = 0; i < kBlock && i < iv.size(); ++i) vector[i] = static_cast<std::uint8_t>(iv[i]);
  return vector;
}

// CBC over whole blocks; empty for a key or data of the wrong size.
std::string Cbc(std::string_view key, std::string_view iv, std::string_view data, bool encrypt) {
  if (iv.size() != kBlock || data.size() % kBlock) return {};
  try {
    crypto::TAes aes(Span(key));
    std::string out(data);
    auto vector = Vector(iv);
    std::span<std::uint8_t> blocks(reinterpret_cast<std::uint8_t*>(out.data()), out.size());
    if (encrypt)
      aes.CbcEncrypt(vector, blocks);
    else
      aes.CbcDecrypt(vector, blocks);
    return out;
  } catch (const std::invalid_argument&) {
    return {};
  }
}

}  // namespace

std::string Md5(std::string_view data) { return Text(crypto::Md5(Span(data))); }
std::string Sha256(std::string_view data) { return Text(crypto::Sha256(Span(data))); }
std::string Sha384(std::string_view data) { return Text(crypto::Sha384(Span(data))); }
std::string Sha512(std::string_view data) { return Text(crypto::Sha512(Span(data))); }

std::string Rc4(std::string_view key, std::string_view data) {
  if (key.empty() || key.size() > 256) return {};
  crypto::TRc4 cipher(Span(key));
  std::string out(data.size(), '\0');
  cipher.Apply(Span(data), {reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
  return out;
}

std::string Aes128CbcEncrypt(std::string_view key, std::string_view iv, std::string_view data) {
  if (key.size() != 16) return {};
  return Cbc(key, iv, data, true);
}

std::string Aes256CbcDecrypt(std::string_view key, std::string_view iv, std::string_view data) {
  if (key.size() != 32) return {};
  return Cbc(key, iv, data, false);
}

std::string AesCbcDecryptWithIv(std::string_view key, std::string_view data) {
  if (data.size() < 2 * kBlock || data.size() % kBlock) return {};
  if (key.size() != 16 && key.size() != 32) return {};
  std::string plain = Cbc(key, data.substr(0, kBlock), data.substr(kBlock), false);
  if (plain.empty()) return {};
  const std::size_t pad = static_cast<unsigned char>(plain.back());
  if (pad == 0 || pad > kBlock || pad > plain.size()) return {};
  const std::size_t kept = plain.size() - pad;
  for (std::size_t i = kept; i < plain.size(); ++i)
    if (static_cast<unsigned char>(plain[i]) != pad) return {};
  return plain.substr(0, kept);
}

}  // namespace pdf::reader
