#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace token::crypto {

// The size rules of an operation that fills a caller's buffer: no buffer,
// or a size of 0, only asks for the size; a smaller size raises TError with
// the text given; otherwise the bytes are copied. Either way size ends as
// the length of the bytes.
template <typename TError>
void CopySizedOutput(std::span<const std::uint8_t> bytes, std::uint8_t* buffer, std::int32_t& size,
                     const char* tooSmall) {
  const auto needed = static_cast<std::int32_t>(bytes.size());
  if (buffer && size != 0) {
    if (size < needed) throw TError(tooSmall);
    std::copy(bytes.begin(), bytes.end(), buffer);
  }
  size = needed;
}

}  // namespace token::crypto
