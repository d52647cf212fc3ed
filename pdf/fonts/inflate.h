#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "pdf/reader/filters.h"

namespace pdf::fonts {

// Inflates a zlib stream of the built-in data (CMaps, tables, the dingbats font).
inline std::string InflateData(std::span<const std::uint8_t> compressed) {
  return reader::FlateDecompressText({reinterpret_cast<const char*>(compressed.data()), compressed.size()});
}

}  // namespace pdf::fonts
