#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pdf::paint {

// Whole-buffer zlib streams for PNG data and profiles.
std::vector<std::uint8_t> FlateCompress(std::span<const std::uint8_t> data);
// Inflates as much as the data allows; damaged data gives what came before
// the damage. The output is capped at `limit` bytes.
std::vector<std::uint8_t> FlateDecompress(std::span<const std::uint8_t> data, std::size_t limit);

}  // namespace pdf::paint
