#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pdf/reader/string_list.h"

namespace pdf::fonts {

// The 165 predefined CMaps that ship inside the library.
std::span<const std::string_view> PredefinedCMapNames();
// The CMap text of a predefined name (exact, case-sensitive), or nothing.
std::optional<std::string> PredefinedCMapText(std::string_view name);

// (CID, Unicode) pairs sorted by CID of the character collection that a
// Windows code page selects: 932 Japan1, 936 GB1, 949 Korea1, 950 CNS1.
// Built on first use and kept. Raises std::invalid_argument for other pages.
using reader::TPDFWordPairList;
const TPDFWordPairList& GetCIDToUnicodeTable(int codePage);
// The value of a pair list for a key, 0 when absent (binary search).
std::uint16_t LookupWordPair(const TPDFWordPairList& list, std::uint32_t key);

}  // namespace pdf::fonts
