#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "token/crypto/crypto_key.h"

namespace token::crypto {

// The object identifiers a cipher class answers to, each fixing a key size
// (0: any length the class allows).
struct TCipherIdentifier {
  TBytes Oid;
  std::int32_t KeySize;
};

// Which modes a constructor by identifier takes: 0 or CBC (the object runs
// CBC), only 0 (stream ciphers), or any.
enum class TIdentifierModes { CBCOnly, StreamOnly, Any };

// The mode for a constructor by identifier; raises "Unsupported algorithm
// (%s)" for an identifier outside the rows and "Invalid cipher mode of
// operation" for a mode the class doesn't take that way.
std::int32_t IdentifierMode(std::span<const std::uint8_t> oid, const std::vector<TCipherIdentifier>& rows,
                            TIdentifierModes modes, std::int32_t mode);
std::int32_t IdentifierKeySize(std::span<const std::uint8_t> oid, const std::vector<TCipherIdentifier>& rows);
// Dotted text of an identifier; the hexadecimal bytes when it doesn't parse.
std::string IdentifierText(std::span<const std::uint8_t> oid);

}  // namespace token::crypto
