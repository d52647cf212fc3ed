#pragma once
#include <string>
#include <vector>

#include "pdf/fonts/installed_fonts.h"

namespace pdf::fonts {

enum TDescriptorFlags : int { kFixedPitch = 1, kSerif = 2, kSymbolic = 4, kScript = 8, kItalic = 64 };

struct TStandardFontRow {
  const char* Pattern;
  const char* Substitute;
  int Ascent, Descent;
};
// Row k (1 to 14) of the standard font table.
const TStandardFontRow& StandardFontRow(int k);
// The last row whose alias pattern contains name + "*"; 0 for none.
int StandardFontMatch(const std::string& name);

// The installed family and style that stand in for a Latin font name.
TInstalledFontRequest SubstituteInstalledFont(const std::string& fontName, int flags,
                                              const std::vector<std::string>& defaultFamilies);

// The Windows character set and CID-to-Unicode code page of an encoding CMap.
struct TCMapCharset {
  int CharSet = 0;
  int CodePage = 0;  // 0: no table
};
TCMapCharset ChooseCMapCharset(const std::string& cmapName, const std::string& cidSystemInfo);

enum class TCJKFamilyTable { Type1, TrueType };
// The CJK family for a CID font without a program: base-name table, Panose, flags.
std::string ChooseCJKFamily(TCJKFamilyTable table, const std::string& baseName, const std::string& panose, int flags,
                            int& charSet);
// The installed font that draws a CJK family for a character set.
TInstalledFontRequest SelectCJKFont(const std::string& loaderFontName, int charSet, const std::string& family,
                                    const std::vector<std::string>& installed);

}  // namespace pdf::fonts
