/*
 * Encodes and decodes property values as bytes, looks entries up in a property list, and fills the
 * placeholder of a message pattern. The readers accept exactly the forms the writers produce, and
 * lookups compare whole identifiers byte for byte.
 */
#include "token/crypto/properties.h"

#include <algorithm>
#include <cstdio>

#include "token/crypto/crypto_errors.h"

namespace token::crypto {

TBytes IntegerValue(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
          static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

std::int32_t ReadInteger(std::span<const std::uint8_t> value, std::int32_t fallback) {
  if (value.size() != 4) return fallback;
  // The bytes are widened to unsigned before the shift, as FF shifted by 24 would not fit an int.
  // FF FF FF FE comes back as -2.
  return static_cast<std::int32_t>((std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) |
                                   (std::uint32_t{value[2]} << 8) | value[3]);
}

TBytes BooleanValue(bool value) { return {static_cast<std::uint8_t>(value ? 1 : 0)}; }

bool ReadBoolean(std::span<const std::uint8_t> value, bool fallback) {
  if (value.size() != 1 || value[0] > 1) return fallback;
  return value[0] == 1;
}

TBytes LastPropValue(const TPropertyList* list, std::span<const std::uint8_t> id, const TBytes& fallback) {
  if (!list) return fallback;
  for (std::int32_t i = list->GetCount() - 1; i >= 0; --i) {
    const TBytes& entry = list->GetOID(i);
    if (std::equal(entry.begin(), entry.end(), id.begin(), id.end())) return list->GetValue(i);
  }
  return fallback;
}

bool HasProp(const TPropertyList* list, std::span<const std::uint8_t> id) {
  if (!list) return false;
  for (std::int32_t i = 0; i < list->GetCount(); ++i) {
    const TBytes& entry = list->GetOID(i);
    if (std::equal(entry.begin(), entry.end(), id.begin(), id.end())) return true;
  }
  return false;
}

void AddProp(TPropertyList& list, std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) {
  list.Add(id, value, 0);
}

std::string FormatMessage(const std::string& pattern, long long value) {
  // Only the first placeholder is replaced, and a pattern without one comes back unchanged: "Size
  // %d" with 16 gives "Size 16".
  const auto at = pattern.find("%d");
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + std::to_string(value) + pattern.substr(at + 2);
}

std::string FormatMessage(const std::string& pattern, const std::string& value) {
  const auto at = pattern.find("%s");
  if (at == std::string::npos) return pattern;
  // The inserted text isn't searched again, so a "%s" inside value stays as it stands.
  return pattern.substr(0, at) + value + pattern.substr(at + 2);
}

}  // namespace token::crypto
