#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace card_common {

class EZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TZipMethod { Stored, Deflated };

// A zip archive in memory that holds one entry.
std::vector<std::uint8_t> ZipSingleEntry(std::string_view name, std::span<const std::uint8_t> content,
                                         TZipMethod method = TZipMethod::Deflated);

// The content of the named entry, found through the central directory.
// Stored and deflated entries are read, also those written as a stream with
// a data descriptor; sizes, bounds and the CRC are checked. Raises EZipError
// for a damaged archive or a missing entry.
std::vector<std::uint8_t> UnzipEntry(std::span<const std::uint8_t> archive, std::string_view name);

}  // namespace card_common
