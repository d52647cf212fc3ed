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

// The buffering shared by the Merkle-Damgard digests: feeds whole blocks of
// N bytes to compress, keeps the rest for the next call.
template <std::size_t N, typename Compress>
void FeedBlocks(std::span<const std::uint8_t> data, std::array<std::uint8_t, N>& buffer, std::size_t& buffered,
                std::uint64_t& length, Compress compress) {
  length += data.size();
  std::size_t offset = 0;
  if (buffered > 0) {
    const std::size_t take = std::min<std::size_t>(N - buffered, data.size());
    std::memcpy(buffer.data() + buffered, data.data(), take);
    buffered += take;
    offset = take;
    if (buffered < N) return;
    compress(buffer.data());
    buffered = 0;
  }
  for (; data.size() - offset >= N; offset += N) compress(data.data() + offset);
  std::memcpy(buffer.data(), data.data() + offset, data.size() - offset);
  buffered = data.size() - offset;
}

// The final padding: a 1 bit, zeros, then the bit length in the last N/8
// bytes, big- or little-endian. Lengths fit 64 bits, so a 16-byte length
// field (SHA-384, SHA-512) has a zero upper half.
template <std::size_t N, typename Compress>
void FinishBlocks(std::array<std::uint8_t, N>& buffer, std::size_t buffered, std::uint64_t length, bool bigEndian,
                  Compress compress) {
  constexpr std::size_t LengthAt = N - N / 8;
  const std::uint64_t bits = length * 8;
  buffer[buffered++] = 0x80;
  if (buffered > LengthAt) {
    std::memset(buffer.data() + buffered, 0, N - buffered);
    compress(buffer.data());
    buffered = 0;
  }
  std::memset(buffer.data() + buffered, 0, N - buffered);
  for (int i = 0; i < 8; ++i) buffer[N - 8 + i] = static_cast<std::uint8_t>(bits >> (bigEndian ? 56 - 8 * i : 8 * i));
  compress(buffer.data());
}

inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

inline std::uint32_t LoadBE32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

}  // namespace crypto::detail
