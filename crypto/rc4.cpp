/*
 * Draws the RC4 key stream from a 256-entry permutation shuffled by the key and XORs it onto data.
 */
#include "crypto/rc4.h"

#include <stdexcept>
#include <utility>

namespace crypto {

TRc4::TRc4(std::span<const std::uint8_t> key) {
  // An empty key would make the modulo below divide by zero, and bytes past 256 would go unread.
  if (key.empty() || key.size() > 256) throw std::invalid_argument("RC4 key must be 1 to 256 bytes");
  for (int i = 0; i < 256; ++i) FS[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    j = static_cast<std::uint8_t>(j + FS[i] + key[i % key.size()]);
    std::swap(FS[i], FS[j]);
  }
}

std::uint8_t TRc4::NextByte() {
  FI = static_cast<std::uint8_t>(FI + 1);
  FJ = static_cast<std::uint8_t>(FJ + FS[FI]);
  std::swap(FS[FI], FS[FJ]);
  return FS[static_cast<std::uint8_t>(FS[FI] + FS[FJ])];
}

void TRc4::Apply(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  if (out.size() < in.size()) throw std::invalid_argument("RC4 output is shorter than its input");
  for (std::size_t k = 0; k < in.size(); ++k) out[k] = in[k] ^ NextByte();
}

// Leaves the stream where an Apply over count bytes would.
void TRc4::Skip(std::size_t count) {
  while (count--) NextByte();
}

}  // namespace crypto
