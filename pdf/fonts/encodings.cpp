/*
 * Translates between character codes, glyph names, Unicode values and widths for the Latin, Symbol
 * and Dingbats standard fonts. The data comes from embedded tables that are decoded on first use
 * and then shared by the lookups. An encoding starts as 256 glyph names from one of the Build
 * functions, which overwrite the whole array, so ApplyDifferences has to come after them. The
 * finished names are then turned into Unicode values, WinAnsi bytes or widths. Most failures show
 * as a neutral result, such as 0, -1 or an empty string, not as an exception.
 */
#include "pdf/fonts/encodings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "base/byte_reader.h"
#include "embedded/font_dingbats.h"
#include "embedded/font_glyph_list.h"
#include "embedded/font_standard_metrics.h"
#include "pdf/fonts/inflate.h"

namespace pdf::fonts {
namespace {

// Standard fonts are numbered from 1: 1 to 12 are Latin, 13 is Symbol and 14 is Dingbats. Per-font
// arrays are therefore read at k - 1.
constexpr int kLatinFonts = 12;
constexpr int kSymbolFont = 13;
constexpr int kDingbatsFont = 14;
// GetStandardWidths gives this to a Latin or Symbol code whose glyph is not in the table;
// StandardGlyphWidth returns no value in that case.
constexpr double kUnknownWidth = 750;

struct TLatinGlyph {
  std::string Name;
  std::uint16_t Unicode;
  // The position is the encoding kind 0 to 3 that BuildEncodingNames and LatinGlyphAtCode take, so
  // the order must match theirs.
  std::array<std::int16_t, 4> Codes;  // Standard, MacRoman, WinAnsi, PDFDoc; -1 where absent
  std::array<std::uint16_t, kLatinFonts> Widths;
};

struct TSymbolGlyph {
  std::string Name;
  std::uint16_t Code, Unicode, Width;
};

struct TMetricsTables {
  std::vector<TLatinGlyph> Latin;
  std::vector<TSymbolGlyph> Symbol;
  // One width for each code from 32 to 254, read at code - 32.
  std::array<std::uint16_t, 223> Dingbats{};
  std::array<TStandardFontMetrics, 14> Fonts{};
  // The indexes hold positions, not pointers, so they survive the vectors growing during the load.
  // The transparent comparison lets a string_view be looked up without building a string.
  std::map<std::string, int, std::less<>> LatinIndex;
  std::map<std::string, int, std::less<>> SymbolIndex;
};

// standard-metrics.bin, written by tools/make-font-data.
const TMetricsTables& Tables() {
  // A static local, so the decoding runs once, on the first call, even when several threads arrive
  // together.
  static const TMetricsTables tables = [] {
    TMetricsTables t;
    base::TByteReader in(embedded::font_standard_metrics());
    // The reads carry no field tags, so their order and widths are the file format: a change here
    // needs the same change in the tool that writes the data.
    for (int i = 0, n = in.U16(); i < n; ++i) {
      TLatinGlyph glyph;
      glyph.Name = in.Text(in.U8());
      glyph.Unicode = in.U16();
      for (auto& code : glyph.Codes) code = in.S16();
      for (auto& width : glyph.Widths) width = in.U16();
      // Must come before the push_back: the size is still the position this glyph will get, and
      // its name has not been moved away yet. A repeated name keeps its first position.
      t.LatinIndex.emplace(glyph.Name, static_cast<int>(t.Latin.size()));
      t.Latin.push_back(std::move(glyph));
    }
    for (int i = 0, n = in.U16(); i < n; ++i) {
      TSymbolGlyph glyph;
      glyph.Name = in.Text(in.U8());
      glyph.Code = in.U16();
      glyph.Unicode = in.U16();
      glyph.Width = in.U16();
      t.SymbolIndex.emplace(glyph.Name, static_cast<int>(t.Symbol.size()));
      t.Symbol.push_back(std::move(glyph));
    }
    for (auto& width : t.Dingbats) width = in.U16();
    for (auto& font : t.Fonts) {
      font.Ascent = in.S16();
      font.Descent = in.S16();
      font.Left = in.S16();
      font.Bottom = in.S16();
      font.Right = in.S16();
      font.Top = in.S16();
    }
    return t;
  }();
  return tables;
}

const std::string& GlyphList() {
  // Inflated once and kept, since GlyphNameToUnicode reads it on nearly every call.
  static const std::string list = InflateData(embedded::font_glyph_list());
  return list;
}

struct TExpertGlyph {
  const char* Name;
  int Code;
};

// The MacExpertEncoding glyphs that the Latin fonts' small caps and figures use.
constexpr TExpertGlyph kMacExpert[] = {
    {"AEsmall", 190},
    {"Aacutesmall", 135},
    {"Acircumflexsmall", 137},
    {"Acutesmall", 39},
    {"Adieresissmall", 138},
    {"Agravesmall", 136},
    {"Aringsmall", 140},
    {"Asmall", 97},
    {"Atildesmall", 139},
    {"Brevesmall", 243},
    {"Bsmall", 98},
    {"Caronsmall", 174},
    {"Ccedillasmall", 141},
    {"Cedillasmall", 201},
    {"Circumflexsmall", 94},
    {"Csmall", 99},
    {"Dieresissmall", 172},
    {"Dotaccentsmall", 250},
    {"Dsmall", 100},
    {"Eacutesmall", 142},
    {"Ecircumflexsmall", 144},
    {"Edieresissmall", 145},
    {"Egravesmall", 143},
    {"Esmall", 101},
    {"Ethsmall", 68},
    {"Fsmall", 102},
    {"Gravesmall", 96},
    {"Gsmall", 103},
    {"Hsmall", 104},
    {"Hungarumlautsmall", 34},
    {"Iacutesmall", 146},
    {"Icircumflexsmall", 148},
    {"Idieresissmall", 149},
    {"Igravesmall", 147},
    {"Ismall", 105},
    {"Jsmall", 106},
    {"Ksmall", 107},
    {"Lslashsmall", 194},
    {"Lsmall", 108},
    {"Macronsmall", 244},
    {"Msmall", 109},
    {"Nsmall", 110},
    {"Ntildesmall", 150},
    {"OEsmall", 207},
    {"Oacutesmall", 151},
    {"Ocircumflexsmall", 153},
    {"Odieresissmall", 154},
    {"Ogoneksmall", 242},
    {"Ogravesmall", 152},
    {"Oslashsmall", 191},
    {"Osmall", 111},
    {"Otildesmall", 155},
    {"Psmall", 112},
    {"Qsmall", 113},
    {"Ringsmall", 251},
    {"Rsmall", 114},
    {"Scaronsmall", 167},
    {"Ssmall", 115},
    {"Thornsmall", 185},
    {"Tildesmall", 126},
    {"Tsmall", 116},
    {"Uacutesmall", 156},
    {"Ucircumflexsmall", 158},
    {"Udieresissmall", 159},
    {"Ugravesmall", 157},
    {"Usmall", 117},
    {"Vsmall", 118},
    {"Wsmall", 119},
    {"Xsmall", 120},
    {"Yacutesmall", 180},
    {"seveninferior", 166},
    {"sevenoldstyle", 55},
    {"sevensuperior", 224},
    {"sixinferior", 164},
    {"sixoldstyle", 54},
    {"sixsuperior", 223},
    {"space", 32},
    {"ssuperior", 234},
    {"threeeighths", 75},
    {"threeinferior", 163},
    {"threeoldstyle", 51},
    {"threequarters", 73},
    {"threequartersemdash", 61},
    {"threesuperior", 220},
    {"tsuperior", 230},
    {"twodotenleader", 42},
    {"twoinferior", 170},
    {"twooldstyle", 50},
    {"twosuperior", 219},
    {"twothirds", 79},
    {"zeroinferior", 188},
    {"zerooldstyle", 48},
    {"zerosuperior", 226},
};

// Codes 0x80 to 0x9E in order, 31 entries; PDFDocToUnicode indexes it without a further check, so
// the range there and the length here must agree.
constexpr std::uint16_t kPDFDocHigh[] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
                                         0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,
                                         0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
                                         0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};
// Codes 0x18 to 0x1F in order, eight entries, under the same rule.
constexpr std::uint16_t kPDFDocAccents[] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};

// The glyph names of the ZapfDingbats font's own encoding, codes 32 to 254
// (empty where it has none): the names that /Differences use for its glyphs.
constexpr std::array<const char*, 223> kDingbatNames = {
    "space", "a1",   "a2",   "a202", "a3",   "a4",   "a5",   "a119", "a118", "a117", "a11",  "a12",  "a13",  "a14",
    "a15",   "a16",  "a105", "a17",  "a18",  "a19",  "a20",  "a21",  "a22",  "a23",  "a24",  "a25",  "a26",  "a27",
    "a28",   "a6",   "a7",   "a8",   "a9",   "a10",  "a29",  "a30",  "a31",  "a32",  "a33",  "a34",  "a35",  "a36",
    "a37",   "a38",  "a39",  "a40",  "a41",  "a42",  "a43",  "a44",  "a45",  "a46",  "a47",  "a48",  "a49",  "a50",
    "a51",   "a52",  "a53",  "a54",  "a55",  "a56",  "a57",  "a58",  "a59",  "a60",  "a61",  "a62",  "a63",  "a64",
    "a65",   "a66",  "a67",  "a68",  "a69",  "a70",  "a71",  "a72",  "a73",  "a74",  "a203", "a75",  "a204", "a76",
    "a77",   "a78",  "a79",  "a81",  "a82",  "a83",  "a84",  "a97",  "a98",  "a99",  "a100", "",     "a89",  "a90",
    "a93",   "a94",  "a91",  "a92",  "a205", "a85",  "a206", "a86",  "a87",  "a88",  "a95",  "a96",  "",     "",
    "",      "",     "",     "",     "",     "",     "",     "",     "",     "",     "",     "",     "",     "",
    "",      "",     "",     "a101", "a102", "a103", "a104", "a106", "a107", "a108", "a112", "a111", "a110", "a109",
    "a120",  "a121", "a122", "a123", "a124", "a125", "a126", "a127", "a128", "a129", "a130", "a131", "a132", "a133",
    "a134",  "a135", "a136", "a137", "a138", "a139", "a140", "a141", "a142", "a143", "a144", "a145", "a146", "a147",
    "a148",  "a149", "a150", "a151", "a152", "a153", "a154", "a155", "a156", "a157", "a158", "a159", "a160", "a161",
    "a163",  "a164", "a196", "a165", "a192", "a166", "a167", "a168", "a169", "a170", "a171", "a172", "a173", "a162",
    "a174",  "a175", "a176", "a177", "a178", "a179", "a193", "a180", "a199", "a181", "a200", "a182", "",     "a201",
    "a183",  "a184", "a197", "a185", "a194", "a198", "a186", "a195", "a187", "a188", "a189", "a190", "a191",
};

}  // namespace

// Finds a name through an index by first letter, then a linear scan. The list opens with 58
// three-byte offsets, one for each character from 'A' to 'z', low byte first. Each entry after
// them is a length byte, the name, and a two-byte Unicode value, also low byte first. For "space",
// 's' is 50 places after 'A', so its offset is read at byte 150. Returns 0 for a name that is not
// listed, and at once for one such as ".notdef" that starts outside that range.
std::uint16_t GlyphNameToUnicode(std::string_view name) {
  if (name.empty() || name[0] < 'A' || name[0] > 'z') return 0;
  const std::string& list = GlyphList();
  constexpr std::size_t kIndexSize = 58 * 3;
  const std::size_t slot = static_cast<std::size_t>(name[0] - 'A') * 3;
  std::size_t at = static_cast<std::uint8_t>(list[slot]) | static_cast<std::uint8_t>(list[slot + 1]) << 8 |
                   static_cast<std::size_t>(static_cast<std::uint8_t>(list[slot + 2])) << 16;
  // Offsets are stored one too high, which leaves 0 free to mean that no name starts with this
  // letter; the loop takes the one off again.
  if (at == 0) return 0;
  for (--at; at >= kIndexSize && at < list.size();) {
    const std::size_t length = static_cast<std::uint8_t>(list[at]);
    // Ends the scan at an entry that would run past the list or at the first one with another
    // initial, so names sharing an initial must lie together.
    if (at + 1 + length + 2 > list.size() || length == 0 || list[at + 1] != name[0]) break;
    if (std::string_view(list.data() + at + 1, length) == name)
      return static_cast<std::uint16_t>(static_cast<std::uint8_t>(list[at + 1 + length]) |
                                        static_cast<std::uint8_t>(list[at + 2 + length]) << 8);
    at += 1 + length + 2;
  }
  return 0;
}

// Reads names that spell out their value: "uni" with four hex digits, or "u" with four to six.
// "uni0041" gives 0x41, while "union" fails at its 'n' and gives 0. Only capital hex digits count,
// so "uni00e9" gives 0 as well.
std::uint16_t SpelledGlyphNameToUnicode(std::string_view name) {
  std::string_view digits;
  if (name.size() == 7 && name.starts_with("uni"))
    digits = name.substr(3);
  else if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u')
    digits = name.substr(1);
  else
    return 0;
  std::uint32_t value = 0;
  for (char c : digits) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return 0;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  // The result is a single 16-bit unit, so "u1F600" gives 0, and so does half of a surrogate pair.
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  return value <= 0xFFFF && !surrogate ? static_cast<std::uint16_t>(value) : 0;
}

// Falls back on part of a name: the suffix from the first '.' is cut, then everything from the
// first '_'. "f_i.alt" is looked up as "f", and "uni0041.sc" is read as "uni0041".
std::uint16_t GlyphNameComponentToUnicode(std::string_view name) {
  if (const std::uint16_t spelled = SpelledGlyphNameToUnicode(name)) return spelled;
  std::string_view component = name.substr(0, name.find('.'));
  component = component.substr(0, component.find('_'));
  // A name with nothing to cut ends here without a list lookup, so callers should try
  // GlyphNameToUnicode on the full name themselves. ".notdef" leaves an empty component and ends
  // here too.
  if (component.empty() || component == name) return 0;
  if (const std::uint16_t listed = GlyphNameToUnicode(component)) return listed;
  return SpelledGlyphNameToUnicode(component);
}

// Kinds 0 to 3 are the Latin encodings in the order of TLatinGlyph's Codes, 4 is MacExpert and 5
// is Symbol. Any other kind leaves every name as ".notdef".
void BuildEncodingNames(int kind, TGlyphNames& names) {
  const TMetricsTables& t = Tables();
  names.fill(".notdef");
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
      // The test for ".notdef" lets the first glyph in table order keep a code that several glyphs
      // claim.
      for (const TLatinGlyph& glyph : t.Latin)
        if (const int code = glyph.Codes[kind]; code >= 0 && code < 256 && names[code] == ".notdef")
          names[code] = glyph.Name;
      // WinAnsi leaves no code from 33 up without a glyph: 160 becomes a space, 173 a hyphen and
      // other gaps a bullet.
      if (kind == 2) {
        for (int code = 33; code < 256; ++code)
          if (names[code] == ".notdef") names[code] = code == 160 ? "space" : code == 173 ? "hyphen" : "bullet";
      }
      if (kind == 1 && names[202] == ".notdef") names[202] = "space";
      break;
    case 4:
      for (const TExpertGlyph& glyph : kMacExpert) names[glyph.Code] = glyph.Name;
      break;
    case 5:
      // Symbol marks its unused codes with an empty name, not with ".notdef".
      names.fill("");
      for (const TSymbolGlyph& glyph : t.Symbol)
        if (glyph.Code < 256) names[glyph.Code] = glyph.Name;
      break;
    default:
      break;
  }
}

void BuildSymbolUnicodeNames(int kind, TGlyphNames& names) {
  names.fill("");
  if (kind != 5) return;
  for (const TSymbolGlyph& glyph : Tables().Symbol) {
    if (glyph.Code >= 256) continue;
    char text[8];
    // Four hex digits make exactly six characters, the form GetStandardWidths recognises; with the
    // terminator that is seven of the eight bytes.
    std::snprintf(text, sizeof text, "U+%04X", glyph.Unicode);
    names[glyph.Code] = text;
  }
}

// A number sets the current code, and each name takes that code and moves on by one. The items 65,
// A, B, 200, C name codes 65, 66 and 200.
void ApplyDifferences(TGlyphNames& names, const std::vector<TDifferenceItem>& differences) {
  std::int64_t code = 0;
  for (const TDifferenceItem& item : differences) {
    if (const auto* number = std::get_if<std::int64_t>(&item)) {
      code = *number;
      continue;
    }
    if (code >= 0 && code < 256) names[static_cast<std::size_t>(code)] = std::get<std::string>(item);
    // Names outside 0 to 255 are dropped. The count stops at 256, so a huge starting number cannot
    // overflow.
    if (code < 256) ++code;
  }
}

void GlyphNamesToUnicode(const TGlyphNames& names, std::array<std::uint16_t, 256>& characters) {
  for (std::size_t i = 0; i < 256; ++i) characters[i] = GlyphNameToUnicode(names[i]);
}

void GlyphNamesToWinAnsi(const TGlyphNames& names, std::array<std::uint8_t, 256>& bytes) {
  for (std::size_t i = 0; i < 256; ++i) {
    bytes[i] = UnicodeToWinAnsi(GlyphNameToUnicode(names[i]));
    // A name such as "CID:65" is not in the glyph list; its number is taken as a Unicode value
    // instead, here giving the byte for 'A'.
    if (bytes[i] == 0 && names[i].starts_with("CID:")) {
      const long value = std::strtol(names[i].c_str() + 4, nullptr, 10);
      bytes[i] = UnicodeToWinAnsi(static_cast<std::uint16_t>(value));
    }
  }
}

// Latin glyphs are searched before Symbol ones, and the name keeps its old content when neither
// table has the value.
void UnicodeToGlyphName(std::uint16_t value, std::string& name) {
  for (const TLatinGlyph& glyph : Tables().Latin)
    if (glyph.Unicode == value) {
      name = glyph.Name;
      return;
    }
  for (const TSymbolGlyph& glyph : Tables().Symbol)
    if (glyph.Unicode == value) {
      name = glyph.Name;
      return;
    }
}

std::uint8_t UnicodeToWinAnsi(std::uint16_t value) {
  if (value == 0) return 0;
  // The first glyph with this value decides, even if it has no WinAnsi code; 0 then means that no
  // byte exists.
  for (const TLatinGlyph& glyph : Tables().Latin)
    if (glyph.Unicode == value) return glyph.Codes[2] > 0 ? static_cast<std::uint8_t>(glyph.Codes[2]) : 0;
  return 0;
}

// The result counts from 1, so that 0 can mean an unknown name; MacRomanCodeOfLatinGlyph takes the
// same numbering.
int LatinGlyphIndex(std::string_view name) {
  const auto& index = Tables().LatinIndex;
  auto it = index.find(name);
  return it == index.end() ? 0 : it->second + 1;
}

int MacRomanCodeOfLatinGlyph(int latinIndex) {
  const auto& latin = Tables().Latin;
  // Gives -1 both for an index out of range, including the 0 of an unknown name, and for a glyph
  // that MacRoman lacks.
  return latinIndex >= 1 && static_cast<std::size_t>(latinIndex) <= latin.size() ? latin[latinIndex - 1].Codes[1] : -1;
}

// The widths follow the names, so differences must already be applied. For a k outside 1 to 14 the
// array is left as it was.
void GetStandardWidths(int k, const TGlyphNames& names, TWidths& widths) {
  const TMetricsTables& t = Tables();
  if (k >= 1 && k <= kLatinFonts) {
    for (std::size_t code = 0; code < 256; ++code) {
      auto it = t.LatinIndex.find(names[code]);
      widths[code] = it == t.LatinIndex.end() ? kUnknownWidth : t.Latin[it->second].Widths[k - 1];
    }
  } else if (k == kSymbolFont) {
    // The loader names Symbol's glyphs "U+XXXX"; those find their glyph by value.
    for (std::size_t code = 0; code < 256; ++code) {
      const std::string& name = names[code];
      widths[code] = kUnknownWidth;
      // The glyph's own name is tried first, since /Differences may have put one in place of the
      // "U+" form.
      if (auto it = t.SymbolIndex.find(name); it != t.SymbolIndex.end()) {
        widths[code] = t.Symbol[it->second].Width;
      } else if (name.size() == 6 && name.starts_with("U+")) {
        // "U+03B1" is read from its third character as 0x03B1, and the first Symbol glyph with
        // that value gives the width.
        const auto value = static_cast<std::uint16_t>(std::strtoul(name.c_str() + 2, nullptr, 16));
        for (const TSymbolGlyph& glyph : t.Symbol)
          if (glyph.Unicode == value) {
            widths[code] = glyph.Width;
            break;
          }
      }
    }
  } else if (k == kDingbatsFont) {
    // Codes 0 to 31 and 255 have no table entry and keep the caller's value unless the name lookup
    // below finds a dingbat.
    for (std::size_t code = 32; code <= 254; ++code) widths[code] = t.Dingbats[code - 32];
    // A code that /Differences gave a dingbat's own name takes that dingbat's width.
    for (std::size_t code = 0; code < 256; ++code)
      if (const int own = DingbatCodeOfName(names[code]); own >= 0) widths[code] = t.Dingbats[own - 32];
  }
}

int DingbatCodeOfName(std::string_view name) {
  // The gaps in the name table are empty strings, so an empty name would otherwise match the first
  // of them and return 127.
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < kDingbatNames.size(); ++i)
    if (name == kDingbatNames[i]) return static_cast<int>(i) + 32;
  return -1;
}

void BuildDingbatNames(TGlyphNames& names) {
  names.fill(".notdef");
  for (std::size_t i = 0; i < kDingbatNames.size(); ++i)
    if (*kDingbatNames[i]) names[i + 32] = kDingbatNames[i];
}

std::string LatinGlyphAtCode(int kind, int code) {
  if (kind < 0 || kind > 3) return {};
  for (const TLatinGlyph& glyph : Tables().Latin)
    if (glyph.Codes[kind] == code) return glyph.Name;
  return {};
}

// Unlike GetStandardWidths, reports a missing glyph as no value. Dingbats always ends that way, as
// its widths are found by code.
std::optional<int> StandardGlyphWidth(int k, std::string_view name) {
  const TMetricsTables& t = Tables();
  if (k >= 1 && k <= kLatinFonts) {
    if (auto it = t.LatinIndex.find(name); it != t.LatinIndex.end()) return t.Latin[it->second].Widths[k - 1];
  } else if (k == kSymbolFont) {
    if (auto it = t.SymbolIndex.find(name); it != t.SymbolIndex.end()) return t.Symbol[it->second].Width;
  }
  return std::nullopt;
}

// Pairs of code and Unicode value in table order.
std::vector<std::pair<int, std::uint16_t>> SymbolCodes() {
  std::vector<std::pair<int, std::uint16_t>> codes;
  for (const TSymbolGlyph& glyph : Tables().Symbol) codes.emplace_back(glyph.Code, glyph.Unicode);
  return codes;
}

int SymbolWidthAtCode(int code) {
  for (const TSymbolGlyph& glyph : Tables().Symbol)
    if (glyph.Code == code) return glyph.Width;
  return 0;
}

int DingbatsWidthAtCode(int code) { return code >= 32 && code <= 254 ? Tables().Dingbats[code - 32] : 0; }

// A font number outside 1 to 14 gives a value-initialised record, not an error.
TStandardFontMetrics StandardFontMetrics(int k) {
  return k >= 1 && k <= 14 ? Tables().Fonts[k - 1] : TStandardFontMetrics{};
}

std::uint16_t PDFDocToUnicode(std::uint8_t code) {
  if (code == 0x16) return 0x17;
  if (code >= 0x18 && code <= 0x1F) return kPDFDocAccents[code - 0x18];
  // These three codes have no character in PDFDocEncoding and become the replacement character.
  if (code == 0x7F || code == 0x9F || code == 0xAD) return 0xFFFD;
  // 0x84 reads entry 4, the em dash 0x2014.
  if (code >= 0x80 && code <= 0x9E) return kPDFDocHigh[code - 0x80];
  if (code == 0xA0) return 0x20AC;
  // The remaining codes equal their Unicode values.
  return code;
}

// Inflates afresh on each call and keeps no copy, so a caller that needs the font repeatedly
// should hold on to the result.
std::string GetDingbatsFontData() { return InflateData(embedded::font_dingbats()); }

}  // namespace pdf::fonts
