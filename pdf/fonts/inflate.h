#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace pdf::fonts {

// Inflates a whole zlib stream of the built-in data; raises std::runtime_error
// when the data is damaged (built-in data never is).
std::string InflateData(std::span<const std::uint8_t> compressed);

}  // namespace pdf::fonts
