#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace crypto::detail {

constexpr std::uint32_t Rotl(std::uint32_t value, unsigned count) {
  return count == 0 ? value : (value << count) | (value >> (32 - count));
}

// The buffering shared by the Merkle-Damgard digests of 64-byte blocks: feeds
// whole blocks to compress, keeps the rest for the next call.
template <typename Compress>
void FeedBlocks(std::span<const std::uint8_t> data, std::array<std::uint8_t, 64>& buffer, std::size_t& buffered,
                std::uint64_t& length, Compress compress) {
  length += data.size();
  std::size_t offset = 0;
  if (buffered > 0) {
    const std::size_t take = std::min<std::size_t>(64 - buffered, data.size());
    std::memcpy(buffer.data() + buffered, data.data(), take);
    buffered += take;
    offset = take;
    if (buffered < 64) return;
    compress(buffer.data());
    buffered = 0;
  }
  for (; data.size() - offset >= 64; offset += 64) compress(data.data() + offset);
  std::memcpy(buffer.data(), data.data() + offset, data.size() - offset);
  buffered = data.size() - offset;
}

// The final padding: a 1 bit, zeros, then the bit length in 8 bytes, big- or
// little-endian.
template <typename Compress>
void FinishBlocks(std::array<std::uint8_t, 64>& buffer, std::size_t buffered, std::uint64_t length, bool bigEndian,
                  Compress compress) {
  const std::uint64_t bits = length * 8;
  buffer[buffered++] = 0x80;
  if (buffered > 56) {
    std::memset(buffer.data() + buffered, 0, 64 - buffered);
    compress(buffer.data());
    buffered = 0;
  }
  std::memset(buffer.data() + buffered, 0, 56 - buffered);
  for (int i = 0; i < 8; ++i) buffer[56 + i] = static_cast<std::uint8_t>(bits >> (bigEndian ? 56 - 8 * i : 8 * i));
  compress(buffer.data());
}

inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

inline std::uint32_t LoadBE32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

}  // namespace crypto::detail
