/*
 * Turns the font name, flags and CMap details of a PDF font into a request for an installed
 * family. SubstituteInstalledFont normalises a name, maps standard aliases through
 * StandardFontMatch and searches the installed list, falling back on the flags. The CJK functions
 * split the work: ChooseCMapCharset gives a charset, ChooseCJKFamily a wanted family, and
 * SelectCJKFont fits such a pair to what is installed. They share only constant tables, so no call
 * leaves state behind for the next.
 */
#include "pdf/fonts/font_substitution.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace pdf::fonts {
namespace {

// Every alias, the last one included, must end in a star, because StandardFontMatch searches for
// the name plus a star. Row order matters: positions 1 to 14 are the numbers callers use, and a
// later matching row wins. Substitute writes its style after a comma, the form
// SubstituteInstalledFont splits off.
constexpr TStandardFontRow kStandardFonts[14] = {
    {"Courier*CourierNew*CourierNewPSMT*CourierNewPS*", "CourierNew", 629, -157},
    {"Courier-Bold*Courier,Bold*CourierNew-Bold*CourierNew,Bold*CourierNewPS,BoldMT*CourierNewPS,Bold*"
     "CourierNewPS,BoldMT,Bold*",
     "CourierNew,Bold", 626, -142},
    {"Courier-BoldOblique*Courier,BoldItalic*CourierNew-BoldItalic*CourierNew,BoldItalic*CourierNewPS-BoldItalicMT*",
     "CourierNew,BoldItalic", 626, -142},
    {"Courier-Oblique*Courier,Italic*CourierNew-Italic*CourierNew,Italic*CourierNewPS-ItalicMT*"
     "CourierNewPS,ItalicMT,Italic*",
     "CourierNew,Italic", 629, -157},
    {"Helvetica*Arial*ArialMT*HelveticaNeue-Roman*HelveticaNeue-UltraLight*Arial,BoldMT,Bold*", "Arial", 718, -207},
    {"Helvetica-Bold*Helvetica,Bold*Arial-Bold*Arial,Bold*Arial-BoldMT*HelveticaNeue,Bold*", "Arial,Bold", 718, -207},
    {"Helvetica-BoldOblique*Helvetica-BoldItalic*Helvetica,BoldItalic*Arial-BoldItalic*Arial,BoldItalic*"
     "Arial-BoldItalicMT*",
     "Arial,BoldItalic", 718, -207},
    {"Helvetica-Oblique*Helvetica-Italic*Helvetica,Italic*Arial-Italic*Arial,Italic*Arial-ItalicMT*", "Arial,Italic",
     718, -207},
    {"Times-Roman*TimesNewRoman*TimesNewRomanPS*TimesNewRomanPSMT*", "TimesNewRoman", 683, -217},
    {"Times-Bold*TimesNewRoman-Bold*TimesNewRoman,Bold*TimesNewRomanPS-Bold*TimesNewRomanPS-BoldMT*"
     "TimesNewRomanPS,Bold*TimesNewRomanPS,BoldMT*",
     "TimesNewRoman,Bold", 676, -205},
    {"Times-Italic*TimesNewRoman-Italic*TimesNewRoman,Italic*TimesNewRomanPS-Italic*TimesNewRomanPS-ItalicMT*",
     "TimesNewRoman,Italic", 683, -205},
    {"Times-BoldItalic*TimesNewRoman-BoldItalic*TimesNewRoman,BoldItalic*TimesNewRomanPS-BoldItalic*"
     "TimesNewRomanPS-BoldItalicMT*",
     "TimesNewRoman,BoldItalic", 699, -205},
    {"Symbol*", "Symbol", 699, -205},
    {"ZapfDingbats*", "ZapfDingbats", 699, -205},
};

struct TNativeName {
  const char* English;
  const char* Native;  // code page 932 bytes, or GBK where marked
};

// Native names of the fixed CJK families as Japanese and Chinese systems list them.
constexpr TNativeName kNativeNames[] = {
    {"MS Mincho", "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9"},
    {"MS PMincho", "\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9"},
    {"MS Gothic", "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E"},
    {"MS PGothic", "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"},
    {"MingLiu", "\x8D\xD7\x96\xBE\xE9\x93"},
    {"PMingLiu", "\x90\x56\x8D\xD7\x96\xBE\xE9\x93"},
    {"DFKai-SB", "\x95\x57\x9E\xB2\xE9\x93"},
    {"SimSun", "\x91\x76\xE9\x93"},
    {"SimSun", "\xCB\xCE\xCC\xE5"},  // GBK: how Chinese Windows lists SimSun
    {"NSimSun", "\x90\x56\x91\x76\xE9\x93"},
};

struct TPrefixRow {
  const char* Prefix;
  const char* Family;
};

// Matched by prefix, first hit wins, so a name with a tail such as "KozMinPr6N-Regular" still
// finds its row. A shorter prefix must stand after any longer one that begins with it.
constexpr TPrefixRow kType1Table[] = {
    {"HeiseiKakuGo-W5", "MS Gothic"},    {"HYGoThic-Medium", "Dotum"},    {"STSongStd-Light-Acro", "MS Mincho"},
    {"AdobeMingStd-Light", "MS Mincho"}, {"KozMinPr6N", "MS PMincho"},    {"KozGoPr6N", "MS PGothic"},
    {"GothicBBB", "MS PGothic"},         {"Ryumin-Light", "MS Mincho"},   {"RodinPlus-DB", "MS PGothic"},
    {"MatissePlus-DB", "MS PMincho"},    {"MatissePlus-M", "MS PMincho"}, {"MatissePlus-B", "MS Mincho"},
};

// ChooseCJKFamily recognises this marker by pointer, not by text, so a row must use the constant
// itself; a separate literal need not share its address.
constexpr const char* kSoeiRow = "";  // family decided by the flags
constexpr TPrefixRow kTrueTypeTable[] = {
    {"HGPGothicE", "MS PGothic"},
    {"HGPSoeiKakugothicUB", kSoeiRow},
    {"HGSSoeiKakugothicUB", kSoeiRow},
    {"HGSSoeiKakupoptai", "MS PGothic"},
    {"SimSun", "SimSun"},
    {"HYSMyeongJo-Medium", "SimSun"},
    {"HGPSoeiKakupoptai", "MS PMincho"},
    {"YentiEGP-Medium-SJIS", "MS PGothic"},
    {"HGPSoeiPresenceEB", "MS PMincho"},
    {"MS-Mincho", "MS Mincho"},
    {"MS-PGothic", "MS PGothic"},
    {"MS-Gothic", "MS Gothic"},
    {"Century", "MS Gothic"},
    {"\x82\x6C\x82\x72\x82\x6F\x96\xBE\x92\xA9", "MS PMincho"},
    {"\x82\x6C\x82\x72\x96\xBE\x92\xA9", "MS Mincho"},
    {"\x82\x6C\x82\x72\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", "MS PGothic"},
    {"\x82\x6C\x82\x72\x83\x53\x83\x56\x83\x62\x83\x4E", "MS Gothic"},
    {"Meiryo", "MS PGothic"},
    {"\x8D\xD7\x96\xBE\xE9\x93", "MingLiu"},
    {"\x90\x56\x8D\xD7\x96\xBE\xE9\x93", "PMingLiu"},
    {"\x95\x57\x9E\xB2\xE9\x93", "DFKai-SB"},
    {"\x91\x76\xE9\x93", "SimSun"},
    {"\xCB\xCE\xCC\xE5", "SimSun"},  // 宋体 in GBK
    {"\x90\x56\x91\x76\xE9\x93", "NSimSun"},
    {"RodinPlus-DB", "MS PGothic"},
    {"MatissePlus-DB", "MS PGothic"},
    {"MatissePlus-M", "MS PGothic"},
    {"MatissePlus-B", "MS PGothic"},
    {"HGMaruGothicMPRO", "MS PMincho"},
    {"DFKaiShu-SB-Estd-BF", "DFKai-SB"},
    {"PMingLiU", "PMingLiU"},
};

// Searching resumes after the inserted text, so a replacement that contains the searched text is
// not matched again. The searched text must not be empty, or the loop would never end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool EndsWith(const std::string& text, std::string_view suffix) { return text.ends_with(suffix); }

std::string Compact(std::string name, bool withoutHyphens) {
  std::erase(name, ' ');
  if (withoutHyphens) std::erase(name, '-');
  return name;
}

// The size check must come first, since std::equal reads as many characters from b as a has. The
// casts matter for native names: std::tolower is undefined for negative char values, which bytes
// above 0x7F can be.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Clamps rather than fails: 0 gives row 1 and 20 gives row 14. A caller must therefore test for
// the 0 that StandardFontMatch returns for no match before asking for a row.
const TStandardFontRow& StandardFontRow(int k) { return kStandardFonts[std::clamp(k, 1, 14) - 1]; }

// Returns the row number from 1 to 14, or 0. The added star ties the name to the end of an alias,
// so "Arial" finds "Arial*" in row 5 but not "Arial-Bold*" in row 6. The start is not tied, and
// the last matching row wins.
int StandardFontMatch(const std::string& name) {
  int match = 0;
  const std::string needle = name + "*";
  for (int k = 1; k <= 14; ++k)
    if (std::string_view(kStandardFonts[k - 1].Pattern).find(needle) != std::string_view::npos) match = k;
  return match;
}

// Works in stages: strip the name, put its style in comma form, apply the standard aliases, split
// off the style, then search. For example, "ABCDEF+Arial-BoldMT" loses "MT" and the prefix,
// becomes "Arial,Bold", matches row 6, and ends as "Arial" with Bold set. The search then prefers
// an installed "Arial Bold" and next takes plain "Arial".
TInstalledFontRequest SubstituteInstalledFont(const std::string& fontName, int flags,
                                              const std::vector<std::string>& families) {
  std::string n = fontName;
  if (EndsWith(n, "MT")) n.resize(n.size() - 2);
  if (const std::size_t at = n.find("MT-"); at != std::string::npos) n.erase(at, 3);
  // A subset prefix is six capitals and a plus. Requiring more than 7 characters guarantees that
  // something is left after the erase.
  if (n.size() > 7 && n[6] == '+' && std::all_of(n.begin(), n.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
    n.erase(0, 7);
  if (const std::size_t plus = n.find('+'); plus != std::string::npos) n.resize(plus);
  ReplaceAll(n, "-BoldItalic", ",BoldItalic");
  // Must run before the "-Bold" replacement, which would turn "-BoldOblique" into ",BoldOblique",
  // a style no later step recognises.
  ReplaceAll(n, "-BoldOblique", ",BoldItalic");
  ReplaceAll(n, "-Bold", ",Bold");
  ReplaceAll(n, "-Medium", ",Bold");
  ReplaceAll(n, "-Italic", ",Italic");
  ReplaceAll(n, "-Oblique", ",Italic");
  // Collapses the doubled style that the steps above can create, as when "X,Bold-Medium" becomes
  // "X,Bold,Bold".
  ReplaceAll(n, ",Bold,Bold", ",Bold");
  // Leftover hyphens go because equalsName strips them from the installed names too: "Abc-Light"
  // becomes "AbcLight" and so matches "Abc Light".
  std::erase(n, '-');
  if (const int k = StandardFontMatch(n); k > 0) n = StandardFontRow(k).Substitute;
  TInstalledFontRequest result;
  struct TStyleSuffix {
    std::string_view Suffix;
    bool Bold, Italic;
  };
  // The comma in each suffix keeps ",Italic" from matching "X,BoldItalic", so at most one entry
  // applies.
  for (const TStyleSuffix& style : {TStyleSuffix{",BoldItalic", true, true}, TStyleSuffix{",Bold", true, false},
                                    TStyleSuffix{",Italic", false, true}}) {
    if (EndsWith(n, style.Suffix)) {
      n.resize(n.size() - style.Suffix.size());
      result.Bold = style.Bold;
      result.Italic = style.Italic;
      break;
    }
  }
  auto equalsName = [&](const std::string& family, const std::string& wanted) {
    return family == wanted || Compact(family, true) == wanted;
  };
  // First pass: a family that carries the style in its own name beats the plain one. For bold
  // italic, either "Bold" or "Italic" after the name is enough, and the first in list order wins.
  // Comparing first letters skips most families before any string is built.
  for (const std::string& family : families) {
    if (family.empty() || n.empty() || family[0] != n[0]) continue;
    if ((result.Bold && Compact(family, false) == n + "Bold") ||
        (result.Italic && Compact(family, false) == n + "Italic")) {
      result.Family = family;
      return result;
    }
  }
  for (const std::string& family : families) {
    if (family.empty() || n.empty() || family[0] != n[0]) continue;
    if (equalsName(family, n)) {
      result.Family = family;
      return result;
    }
    // Catches a style joined on without a comma: "AbcItalic" selects the installed "Abc" and sets
    // Italic, which the suffix loop could not have done.
    if (family + "Italic" == n) {
      result.Family = family;
      result.Italic = true;
      return result;
    }
  }
  if (EndsWith(n, "Regular")) {
    // 7 is the length of "Regular". A name that is only "Regular" leaves an empty stem, which the
    // loop skips.
    const std::string stem = n.substr(0, n.size() - 7);
    for (const std::string& family : families)
      if (!family.empty() && !stem.empty() && family[0] == stem[0] && equalsName(family, stem)) {
        result.Family = family;
        return result;
      }
  }
  // Nothing matched, so the styles read from the name are discarded and italic comes from the
  // flags instead. Serif is tested before fixed pitch, so a font with both flags gets Times New
  // Roman.
  result = {};
  result.Family = (flags & kSerif) ? "Times New Roman" : (flags & kFixedPitch) ? "Courier" : "Arial";
  result.Italic = (flags & kItalic) != 0;
  return result;
}

// Returns a Windows charset with its code page, such as 128 with 932 for Japanese, or {0, 0} if
// neither the CMap name nor the system info tells.
TCMapCharset ChooseCMapCharset(const std::string& cmapName, const std::string& cidSystemInfo) {
  auto has = [&](std::string_view part) { return cmapName.find(part) != std::string::npos; };
  if (has("JIS") || has("RKSJ")) return {128, 932};
  constexpr std::string_view kJapanese =
      "*H*V*78-H*78-V*EUC-H*EUC-V*78-EUC-H*78-EUC-V*Ext-H*Ext-V*NWP-H*NWP-V*Add-H*Add-V*Hankaku*Hiragana*"
      "Katakana*Roman*WP-Symbol*";
  // The stars on both sides force a whole-name match. "EUC-H" is Japanese, while "GBK-EUC-H" is
  // not found here and goes on to the GB test. An empty name becomes "**", which the list does not
  // contain.
  if (kJapanese.find("*" + cmapName + "*") != std::string_view::npos) return {128, 932};
  if (has("GB")) return {134, 936};
  if (has("KSC") || has("UniKS")) return {129, 949};
  if (has("B5") || has("CNS")) return {136, 950};
  // Identity CMaps say nothing about the script, so the character collection decides.
  if (cmapName.starts_with("Identity-")) {
    if (cidSystemInfo.starts_with("Adobe-Japan1-")) return {128, 932};
    if (cidSystemInfo.starts_with("Adobe-GB1-")) return {134, 936};
    if (cidSystemInfo.starts_with("Adobe-Korea1-")) return {129, 949};
    if (cidSystemInfo.starts_with("Adobe-CNS1-")) return {136, 950};
  }
  return {0, 0};
}

// Tries the name table first, then Panose, then the flags. The charSet argument is changed only by
// the "MS-Mincho" row of the TrueType table; otherwise the caller's value stays.
std::string ChooseCJKFamily(TCJKFamilyTable table, const std::string& baseName, const std::string& panose, int flags,
                            int& charSet) {
  const bool serif = flags & kSerif, symbolic = flags & kSymbolic, script = flags & kScript;
  // 14 is 2 + 4 + 8, the serif, symbolic and script bits of the PDF font flags.
  const bool allThree = (flags & 14) == 14;
  if (table == TCJKFamilyTable::Type1) {
    for (const TPrefixRow& row : kType1Table)
      if (baseName.starts_with(row.Prefix)) return row.Family;
  } else {
    for (const TPrefixRow& row : kTrueTypeTable) {
      if (!baseName.starts_with(row.Prefix)) continue;
      if (row.Family == kSoeiRow) return allThree ? "MS PMincho" : "MS PGothic";
      if (std::string_view(row.Prefix) == "MS-Mincho") charSet = 128;
      return row.Family;
    }
  }
  if (!panose.empty()) {
    // Bytes past the end read as 0, so a string holding only 2 and 11 passes the byte(3) == 0 test
    // and gives "MS Gothic". Any non-empty Panose returns from this block, so the flags below
    // count only when it is empty.
    auto byte = [&](std::size_t i) { return i < panose.size() ? static_cast<unsigned char>(panose[i]) : 0; };
    if (byte(0) == 2 && byte(1) == 11 && byte(3) == 9) return "MS PGothic";
    if (byte(0) == 2 && byte(1) == 11 && byte(3) == 0) return "MS Gothic";
    if (byte(0) == 2 && byte(1) == 2 && byte(3) == 9) return "MS PMincho";
    return "MS Mincho";
  }
  const bool fixed = flags & kFixedPitch;
  if (table == TCJKFamilyTable::Type1) {
    if (fixed) return serif ? "MS PMincho" : symbolic ? "MS PGothic" : script ? "MS PMincho" : "MS Mincho";
    return serif ? "MS Mincho" : symbolic ? "MS Gothic" : "MS Mincho";
  }
  if (fixed) return serif ? "MS Mincho" : symbolic ? "MS Gothic" : "MS Mincho";
  // Order decides when several flags are set: serif with symbolic gives "MS PMincho", not "MS
  // PGothic".
  if (allThree || serif) return "MS PMincho";
  if (symbolic) return "MS PGothic";
  if (script) return "MS PMincho";
  // With no deciding flag the font's own name becomes the wanted family, so the result is not
  // limited to the table families.
  return baseName.empty() ? "MS Mincho" : baseName;
}

// Tries the wanted family ignoring case, then its native names, then any installed font. The
// returned Family is spelled as the installed list has it, not as the caller asked.
TInstalledFontRequest SelectCJKFont(const std::string& loaderFontName, int charSet, const std::string& family,
                                    const std::vector<std::string>& installed) {
  TInstalledFontRequest font;
  font.CharSet = charSet;
  font.Bold = EndsWith(loaderFontName, ",Bold") || EndsWith(loaderFontName, ",BoldItalic");
  font.Italic = EndsWith(loaderFontName, ",Italic") || EndsWith(loaderFontName, ",BoldItalic");
  for (const std::string& name : installed)
    if (SameIgnoringCase(name, family)) {
      font.Family = name;
      return font;
    }
  for (const TNativeName& native : kNativeNames) {
    if (family != native.English) continue;
    // A miss moves on to the next row, which lets "SimSun" be tried in both of its byte spellings.
    if (std::find(installed.begin(), installed.end(), native.Native) != installed.end()) {
      font.Family = native.Native;
      return font;
    }
  }
  // Last resort is the first installed family, whatever its script. With an empty list, Family
  // keeps its initial value, while the charset and styles are still filled in.
  if (!installed.empty()) font.Family = installed.front();
  return font;
}

}  // namespace pdf::fonts
