#include "card_common/base64_coding.h"

#include <algorithm>
#include <string>

#include "base/base64.h"
#include "base/checked.h"

namespace card_common {
namespace {

bool Skipped(std::uint8_t c) { return c <= 32; }

// The length of the text before its trailing run of padding (skipped
// characters aside).
std::size_t EndBeforePadding(std::span<const std::uint8_t> text) {
  std::size_t end = text.size();
  while (end > 0 && (Skipped(text[end - 1]) || text[end - 1] == '=')) --end;
  return end;
}

}  // namespace

void TCoding::Encode(std::span<const std::uint8_t> data) {
  Notify(OnBeforeEncode);
  EncodedData.assign(EncodedSize(data.size()), 0);
  std::size_t written = 0;
  EncodeBuffer(data, written, EncodedData);
  EncodedData.resize(written);
  Notify(OnAfterEncode);
}

void TCoding::Decode(std::span<const std::uint8_t> text) {
  Notify(OnBeforeDecode);
  DecodedData.assign(DecodedSize(text), 0);
  std::size_t written = 0;
  try {
    DecodeBuffer(text, written, DecodedData);
  } catch (...) {
    DecodedData.resize(written);
    throw;
  }
  DecodedData.resize(written);
  Notify(OnAfterDecode);
}

bool TBase64Coding::EncodeBuffer(std::span<const std::uint8_t> source, std::size_t& written,
                                 std::span<std::uint8_t> destination) {
  written = 0;
  if (destination.size() < EncodedSize(source.size())) return false;
  const std::string text = base::Base64Encode(source);
  std::copy(text.begin(), text.end(), destination.begin());
  written = text.size();
  return true;
}

std::size_t TBase64Coding::DecodedSize(std::span<const std::uint8_t> text) const {
  const std::size_t end = EndBeforePadding(text);
  std::size_t count = 0;
  for (std::size_t i = 0; i < end; ++i)
    if (!Skipped(text[i])) ++count;
  return base::CheckedMul<std::size_t>(count / 4, 3) + count % 4 * 6 / 8;
}

bool TBase64Coding::DecodeBuffer(std::span<const std::uint8_t> source, std::size_t& written,
                                 std::span<std::uint8_t> destination) {
  written = 0;
  if (destination.size() < DecodedSize(source)) return false;
  const std::size_t end = EndBeforePadding(source);
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < end; ++i) {
    const std::uint8_t c = source[i];
    if (Skipped(c)) continue;
    const int sextet = base::Base64SextetValue(static_cast<char>(c));
    if (sextet < 0) throw ErrorBase64(FormatMessage("Invalid base64 character code: 0x%.2x", {std::to_string(c)}));
    bits = bits << 6 | static_cast<std::uint32_t>(sextet);
    count += 6;
    if (count >= 8) {
      count -= 8;
      destination[written++] = static_cast<std::uint8_t>(bits >> count);
      bits &= (1u << count) - 1;
    }
  }
  return true;
}

}  // namespace card_common
