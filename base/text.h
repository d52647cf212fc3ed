#pragma once

#include <string_view>
#include <vector>

namespace base {

// Without the blanks and control characters (code 32 or less) at both ends.
// Bytes of GBK or UTF-8 sequences are never removed.
std::string_view TrimBlanks(std::string_view text);

// Equal when the texts differ at most in the case of ASCII letters.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// The lines of a text, split at CR LF, LF or CR; a final line break ends the
// last line and adds no empty one.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace base
