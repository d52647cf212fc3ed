#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf::fonts {

// One ToUnicode mapping: codes First..Last to Destination, whose last unit
// moves with the code. A destination value is one UTF-16 unit.
struct TPDFCMapEntry {
  std::uint16_t First = 0, Last = 0;
  std::vector<std::int32_t> Destination;
};
using TPDFCMap = std::vector<TPDFCMapEntry>;
using TUnicodeTexts = std::array<std::u16string, 256>;

// The scanner of /ToUnicode streams; it looks only at the code-space, bf and
// cid sections and their hexadecimal strings.
TPDFCMap ParseToUnicodeRanges(std::string_view text, bool& oneByte);
// The 256 texts with every code that an entry covers replaced (the last
// covering entry wins).
TUnicodeTexts ApplyToUnicodeRanges(const TPDFCMap& entries, const TUnicodeTexts& texts);
// The text of a code by one entry that covers it.
std::u16string ToUnicodeEntryText(const TPDFCMapEntry& entry, std::uint32_t code);
// The text of a code by the first covering entry; empty when none covers it.
std::u16string ToUnicodeText(const TPDFCMap& entries, std::uint32_t code);

}  // namespace pdf::fonts
