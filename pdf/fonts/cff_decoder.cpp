/*
 * Reads Compact Font Format data, bare or inside an sfnt file, into the state of TPDFType1Decoder.
 * LoadCFF finds the CFF bytes and ReadCFFFont walks the header and the leading INDEX structures in
 * file order. The last Top DICT with charstrings then goes to ReadCFFTopDict, which fills
 * charstrings, glyph names, encoding, subroutines and widths, and for CID-keyed fonts calls
 * ReadCFFFontDicts. ReadIndex and ParseDict do the low-level decoding, and DICT entries give the
 * offsets that ReaderAt turns into new readers. Offsets outside the data raise base::EOutOfData,
 * which ends the load but leaves the members already filled.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "base/byte_reader.h"
#include "base/error.h"
#include "pdf/fonts/truetype_parser.h"
#include "pdf/fonts/type1_decoder.h"

namespace pdf::fonts {
namespace {

// The 391 standard strings of the Compact Font Format.
const char* const kStandardStrings[391] = {
    ".notdef",
    "space",
    "exclam",
    "quotedbl",
    "numbersign",
    "dollar",
    "percent",
    "ampersand",
    "quoteright",
    "parenleft",
    "parenright",
    "asterisk",
    "plus",
    "comma",
    "hyphen",
    "period",
    "slash",
    "zero",
    "one",
    "two",
    "three",
    "four",
    "five",
    "six",
    "seven",
    "eight",
    "nine",
    "colon",
    "semicolon",
    "less",
    "equal",
    "greater",
    "question",
    "at",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "bracketleft",
    "backslash",
    "bracketright",
    "asciicircum",
    "underscore",
    "quoteleft",
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",
    "x",
    "y",
    "z",
    "braceleft",
    "bar",
    "braceright",
    "asciitilde",
    "exclamdown",
    "cent",
    "sterling",
    "fraction",
    "yen",
    "florin",
    "section",
    "currency",
    "quotesingle",
    "quotedblleft",
    "guillemotleft",
    "guilsinglleft",
    "guilsinglright",
    "fi",
    "fl",
    "endash",
    "dagger",
    "daggerdbl",
    "periodcentered",
    "paragraph",
    "bullet",
    "quotesinglbase",
    "quotedblbase",
    "quotedblright",
    "guillemotright",
    "ellipsis",
    "perthousand",
    "questiondown",
    "grave",
    "acute",
    "circumflex",
    "tilde",
    "macron",
    "breve",
    "dotaccent",
    "dieresis",
    "ring",
    "cedilla",
    "hungarumlaut",
    "ogonek",
    "caron",
    "emdash",
    "AE",
    "ordfeminine",
    "Lslash",
    "Oslash",
    "OE",
    "ordmasculine",
    "ae",
    "dotlessi",
    "lslash",
    "oslash",
    "oe",
    "germandbls",
    "onesuperior",
    "logicalnot",
    "mu",
    "trademark",
    "Eth",
    "onehalf",
    "plusminus",
    "Thorn",
    "onequarter",
    "divide",
    "brokenbar",
    "degree",
    "thorn",
    "threequarters",
    "twosuperior",
    "registered",
    "minus",
    "eth",
    "multiply",
    "threesuperior",
    "copyright",
    "Aacute",
    "Acircumflex",
    "Adieresis",
    "Agrave",
    "Aring",
    "Atilde",
    "Ccedilla",
    "Eacute",
    "Ecircumflex",
    "Edieresis",
    "Egrave",
    "Iacute",
    "Icircumflex",
    "Idieresis",
    "Igrave",
    "Ntilde",
    "Oacute",
    "Ocircumflex",
    "Odieresis",
    "Ograve",
    "Otilde",
    "Scaron",
    "Uacute",
    "Ucircumflex",
    "Udieresis",
    "Ugrave",
    "Yacute",
    "Ydieresis",
    "Zcaron",
    "aacute",
    "acircumflex",
    "adieresis",
    "agrave",
    "aring",
    "atilde",
    "ccedilla",
    "eacute",
    "ecircumflex",
    "edieresis",
    "egrave",
    "iacute",
    "icircumflex",
    "idieresis",
    "igrave",
    "ntilde",
    "oacute",
    "ocircumflex",
    "odieresis",
    "ograve",
    "otilde",
    "scaron",
    "uacute",
    "ucircumflex",
    "udieresis",
    "ugrave",
    "yacute",
    "ydieresis",
    "zcaron",
    "exclamsmall",
    "Hungarumlautsmall",
    "dollaroldstyle",
    "dollarsuperior",
    "ampersandsmall",
    "Acutesmall",
    "parenleftsuperior",
    "parenrightsuperior",
    "twodotenleader",
    "onedotenleader",
    "zerooldstyle",
    "oneoldstyle",
    "twooldstyle",
    "threeoldstyle",
    "fouroldstyle",
    "fiveoldstyle",
    "sixoldstyle",
    "sevenoldstyle",
    "eightoldstyle",
    "nineoldstyle",
    "commasuperior",
    "threequartersemdash",
    "periodsuperior",
    "questionsmall",
    "asuperior",
    "bsuperior",
    "centsuperior",
    "dsuperior",
    "esuperior",
    "isuperior",
    "lsuperior",
    "msuperior",
    "nsuperior",
    "osuperior",
    "rsuperior",
    "ssuperior",
    "tsuperior",
    "ff",
    "ffi",
    "ffl",
    "parenleftinferior",
    "parenrightinferior",
    "Circumflexsmall",
    "hyphensuperior",
    "Gravesmall",
    "Asmall",
    "Bsmall",
    "Csmall",
    "Dsmall",
    "Esmall",
    "Fsmall",
    "Gsmall",
    "Hsmall",
    "Ismall",
    "Jsmall",
    "Ksmall",
    "Lsmall",
    "Msmall",
    "Nsmall",
    "Osmall",
    "Psmall",
    "Qsmall",
    "Rsmall",
    "Ssmall",
    "Tsmall",
    "Usmall",
    "Vsmall",
    "Wsmall",
    "Xsmall",
    "Ysmall",
    "Zsmall",
    "colonmonetary",
    "onefitted",
    "rupiah",
    "Tildesmall",
    "exclamdownsmall",
    "centoldstyle",
    "Lslashsmall",
    "Scaronsmall",
    "Zcaronsmall",
    "Dieresissmall",
    "Brevesmall",
    "Caronsmall",
    "Dotaccentsmall",
    "Macronsmall",
    "figuredash",
    "hypheninferior",
    "Ogoneksmall",
    "Ringsmall",
    "Cedillasmall",
    "questiondownsmall",
    "oneeighth",
    "threeeighths",
    "fiveeighths",
    "seveneighths",
    "onethird",
    "twothirds",
    "zerosuperior",
    "foursuperior",
    "fivesuperior",
    "sixsuperior",
    "sevensuperior",
    "eightsuperior",
    "ninesuperior",
    "zeroinferior",
    "oneinferior",
    "twoinferior",
    "threeinferior",
    "fourinferior",
    "fiveinferior",
    "sixinferior",
    "seveninferior",
    "eightinferior",
    "nineinferior",
    "centinferior",
    "dollarinferior",
    "periodinferior",
    "commainferior",
    "Agravesmall",
    "Aacutesmall",
    "Acircumflexsmall",
    "Atildesmall",
    "Adieresissmall",
    "Aringsmall",
    "AEsmall",
    "Ccedillasmall",
    "Egravesmall",
    "Eacutesmall",
    "Ecircumflexsmall",
    "Edieresissmall",
    "Igravesmall",
    "Iacutesmall",
    "Icircumflexsmall",
    "Idieresissmall",
    "Ethsmall",
    "Ntildesmall",
    "Ogravesmall",
    "Oacutesmall",
    "Ocircumflexsmall",
    "Otildesmall",
    "Odieresissmall",
    "OEsmall",
    "Oslashsmall",
    "Ugravesmall",
    "Uacutesmall",
    "Ucircumflexsmall",
    "Udieresissmall",
    "Yacutesmall",
    "Thornsmall",
    "Ydieresissmall",
    "001.000",
    "001.001",
    "001.002",
    "001.003",
    "Black",
    "Bold",
    "Book",
    "Light",
    "Medium",
    "Regular",
    "Roman",
    "Semibold",
};

// One-byte operators stop at 21, so the two kinds cannot collide in one map: the byte pair 12, 7
// becomes key 1207, while a plain 7 stays 7.
constexpr int kOp12 = 1200;  // two-byte DICT operators are stored as 1200 + the second byte

using TDict = std::map<int, std::vector<double>>;

// Reads one INDEX: a 16-bit count, an offset size, count + 1 offsets, then the data. The reader
// ends just past the INDEX, so calls in a row read neighbouring ones. The items are views into the
// font bytes and must not outlive them.
std::vector<std::string_view> ReadIndex(base::TByteReader& in) {
  std::vector<std::string_view> items;
  const std::uint16_t count = in.U16();
  // An empty INDEX is the count alone, with no offset size or offsets after it; reading on would
  // eat the next structure.
  if (count == 0) return items;
  const std::uint8_t offSize = in.U8();
  // The one extra offset marks the end of the last item, so an item's length is the difference of
  // two neighbouring offsets.
  std::vector<std::uint32_t> offsets(static_cast<std::size_t>(count) + 1);
  for (auto& offset : offsets) {
    std::uint32_t value = 0;
    for (int i = 0; i < offSize; ++i) value = value << 8 | in.U8();
    // An offset size outside 1 to 4 still consumes its bytes but stores 0, which turns the items
    // into empty ones below.
    offset = offSize >= 1 && offSize <= 4 ? value : 0;
  }
  const auto data = in.Rest();
  for (std::size_t i = 0; i < count; ++i) {
    // Offsets count from 1. With offsets 1, 4, 6 the first item is data bytes 0 to 2 and the
    // second bytes 3 to 4. An offset of 0 wraps around to a huge unsigned value, which the next
    // test rejects.
    const std::uint32_t from = offsets[i] - 1, to = offsets[i + 1] - 1;
    // Offsets that run backwards or past the data give empty items.
    if (offsets[i] == 0 || to < from || to > data.size()) {
      // The empty item keeps its place, since position is meaning here: glyph numbers, subroutine
      // numbers and string identifiers all index these lists.
      items.emplace_back();
      continue;
    }
    items.emplace_back(reinterpret_cast<const char*>(data.data()) + from, to - from);
  }
  // The final offset tells where the data ends, even if some items were rejected. The skip is cut
  // to the bytes that are left.
  const std::uint32_t last = offsets[count] == 0 ? 0 : offsets[count] - 1;
  in.Skip(std::min<std::size_t>(last, data.size()));
  return items;
}

// Decodes a packed decimal number, two nibbles a byte with the high one first, by spelling it out
// as text for strtod. Bytes 0x0A 0x5F give the nibbles 0, A, 5, F and so the text "0.5".
double ReadReal(base::TByteReader& in) {
  std::string text;
  for (bool done = false; !done;) {
    const std::uint8_t b = in.U8();
    for (const int nibble : {b >> 4, b & 0xF}) {
      if (nibble <= 9)
        text.push_back(static_cast<char>('0' + nibble));
      else if (nibble == 0xA)
        text.push_back('.');
      else if (nibble == 0xB)
        text.push_back('E');
      else if (nibble == 0xC)
        text += "E-";
      else if (nibble == 0xE)
        text.push_back('-');
      else if (nibble == 0xF) {
        // An end mark in the high nibble also drops the low nibble of that byte; the break leaves
        // the nibble loop and the flag ends the outer one.
        done = true;
        break;
      }
    }
  }
  return std::strtod(text.c_str(), nullptr);
}

// Turns DICT bytes into a map from operator to operands. Operands come before their operator, so
// numbers collect until an operator takes them all. A repeated operator replaces the earlier
// entry.
TDict ParseDict(std::string_view bytes) {
  TDict dict;
  base::TByteReader in(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  std::vector<double> operands;
  try {
    while (!in.AtEnd()) {
      const int b = in.U8();
      if (b <= 21) {
        // Byte 12 is an escape: the real operator is in the byte after it.
        const int op = b == 12 ? kOp12 + in.U8() : b;
        // An operator with no numbers before it is stored with an empty list, so contains() can be
        // true where DictNumber returns false.
        dict[op] = operands;
        operands.clear();
      } else if (b == 28) {
        operands.push_back(in.S16());
      } else if (b == 29) {
        operands.push_back(in.S32());
      } else if (b == 30) {
        operands.push_back(ReadReal(in));
      } else if (b >= 32 && b <= 246) {
        // One byte covers -107 to 107; byte 139 is 0.
        operands.push_back(b - 139);
      } else if (b >= 247 && b <= 250) {
        // Two bytes cover 108 to 1131: 247, 0 gives 108 and 250, 255 gives 3 * 256 + 255 + 108 =
        // 1131. The next branch mirrors this for -108 to -1131.
        operands.push_back((b - 247) * 256 + in.U8() + 108);
      } else if (b >= 251 && b <= 254) {
        operands.push_back(-(b - 251) * 256 - in.U8() - 108);
      }
      // Drops the oldest operand beyond 48, so a long run of numbers without an operator cannot
      // grow the list. Bytes that match no branch above are passed over.
      if (operands.size() > 48) operands.erase(operands.begin());
    }
  } catch (const base::EOutOfData&) {
    // A DICT cut short keeps the entries read so far.
  }
  return dict;
}

// Gives the last operand of an operator. On false, value is left untouched, which lets callers set
// a default first and ignore the result.
bool DictNumber(const TDict& dict, int op, double& value) {
  auto it = dict.find(op);
  if (it == dict.end() || it->second.empty()) return false;
  value = it->second.back();
  return true;
}

// The glyph matrix, in thousandths, of a CID-keyed font's Font DICT under
// the Top DICT's matrix `top` (also in thousandths). Producers split the two
// in two ways: a Font DICT of unit scale that the Top DICT's scale (usually
// 0.001) completes, or a Font DICT that holds the glyph scale itself (0.001,
// 1/2048, ...) under a Top DICT of the default scale or of unit scale. In
// the second case only the Top DICT's shape and offset apply, not its scale.
TPDFMatrix FontDictMatrix(const std::vector<double>& values, const TPDFMatrix& top) {
  const std::optional<TPDFMatrix> own = ThousandthsMatrix(values);
  if (!own) return top;
  // The six elements are indexed only after ThousandthsMatrix has accepted the list.
  const TPDFMatrix raw{values[0], values[1], values[2], values[3], values[4], values[5]};
  // The root of the determinant is the matrix's mean scale. A Font DICT of unit scale gives 1 and
  // is completed by the Top DICT; one of 0.001 or 1/2048 falls well below 0.1 and goes on to the
  // second case.
  if (std::sqrt(std::fabs(raw.a * raw.d - raw.b * raw.c)) >= 0.1) return MultiplyMatrix(raw, top);
  const double scale = std::sqrt(std::fabs(top.a * top.d - top.b * top.c));
  // A Top DICT matrix that is singular or not finite cannot be normalized, so the Font DICT's
  // matrix stands alone. Writing the test as !(scale > 0) also catches NaN.
  if (!(scale > 0) || !std::isfinite(scale)) return *own;
  // Dividing by the scale leaves rotation, slant and proportions. With a Font DICT of 1/2048 under
  // a unit Top DICT, own.a is about 0.488 and top.a is 1000; the result is 0.488 instead of 488.
  // The offset is not divided.
  return MultiplyMatrix(*own, {top.a / scale, top.b / scale, top.c / scale, top.d / scale, top.e, top.f});
}

// A reader at an offset that a DICT gives; an offset outside the data
// counts as damaged data.
base::TByteReader ReaderAt(std::span<const std::uint8_t> cff, double offset) {
  base::TByteReader r(cff);
  // The range is tested while the offset is still a double, because converting a negative or huge
  // double to size_t is undefined. An offset equal to the size is refused too, as no byte could be
  // read there.
  if (offset < 0 || offset >= static_cast<double>(cff.size())) throw base::EOutOfData("CFF offset out of range");
  r.Seek(static_cast<std::size_t>(offset));
  return r;
}

// The text of a string identifier: a standard string or one of the font's.
std::string SidName(int sid, const std::vector<std::string_view>& strings) {
  if (sid >= 0 && sid < 391) return kStandardStrings[sid];
  // The font's own strings are numbered on from the standard ones, so identifier 393 is
  // strings[2]. Unknown identifiers give an empty name.
  if (sid >= 391 && static_cast<std::size_t>(sid - 391) < strings.size()) return std::string(strings[sid - 391]);
  return {};
}

// The local subroutines and the widths of the Private DICT that a Top or
// Font DICT points to.
void ReadPrivateDict(std::span<const std::uint8_t> cff, const TDict& dict, std::vector<std::string>& subrs,
                     double& defaultWidth, double& nominalWidth) {
  // The outputs are reset before anything can return, so a DICT without a usable Private entry
  // means no local subroutines and zero widths rather than leftovers.
  subrs.clear();
  defaultWidth = nominalWidth = 0;
  auto it = dict.find(18);
  if (it == dict.end() || it->second.size() < 2 || it->second[0] <= 0) return;
  // Operator 18 holds the size first and the offset second.
  const double size = it->second[0], offset = it->second[1];
  if (offset < 0 || offset + size > static_cast<double>(cff.size())) return;
  const TDict privateDict = ParseDict(std::string_view(
      reinterpret_cast<const char*>(cff.data()) + static_cast<std::size_t>(offset), static_cast<std::size_t>(size)));
  DictNumber(privateDict, 20, defaultWidth);
  DictNumber(privateDict, 21, nominalWidth);
  double subrsOffset;
  if (!DictNumber(privateDict, 19, subrsOffset)) return;
  // The subroutine offset counts from the start of the Private DICT, not of the CFF data: a
  // Private DICT at 5000 with a value of 60 puts the INDEX at 5060.
  auto r = ReaderAt(cff, offset + subrsOffset);
  for (auto subr : ReadIndex(r)) subrs.emplace_back(subr);
}

// The string identifier (or CID) of every glyph; offsets 0 to 2 are the
// predefined charsets, read as glyph numbers.
std::vector<int> ReadCharset(std::span<const std::uint8_t> cff, double offset, std::size_t glyphs) {
  // Glyph 0 is .notdef and is not listed in the charset, so its entry stays 0 and reading starts
  // at glyph 1. An unknown format leaves zeros throughout.
  std::vector<int> sids(glyphs, 0);
  if (offset < 3) {
    for (std::size_t glyph = 1; glyph < glyphs; ++glyph) sids[glyph] = static_cast<int>(glyph);
    return sids;
  }
  auto c = ReaderAt(cff, offset);
  const std::uint8_t format = c.U8();
  std::size_t glyph = 1;
  if (format == 0) {
    for (; glyph < glyphs; ++glyph) sids[glyph] = c.U16();
  } else if (format == 1 || format == 2) {
    while (glyph < glyphs) {
      const int first = c.U16();
      // The count excludes the first glyph: first 34 with left 2 names three glyphs 34, 35 and 36.
      // Formats 1 and 2 differ only in the width of this count.
      const int left = format == 1 ? c.U8() : c.U16();
      for (int k = 0; k <= left && glyph < glyphs; ++k) sids[glyph++] = first + k;
    }
  }
  return sids;
}

// A custom encoding (offset 2 and above) over codes of .notdef; the
// supplement lists further codes of glyphs named by their SID.
void ReadEncoding(std::span<const std::uint8_t> cff, double offset, const std::vector<std::string>& glyphNames,
                  const std::vector<std::string_view>& strings, TGlyphNames& encoding) {
  encoding.fill(".notdef");
  const std::size_t glyphs = glyphNames.size();
  auto e = ReaderAt(cff, offset);
  const std::uint8_t format = e.U8();
  // The low seven bits choose the format; the top bit only says that a supplement follows, so it
  // is masked off here and tested afterwards.
  if ((format & 0x7F) == 0) {
    const int count = e.U8();
    for (int glyph = 1; glyph <= count; ++glyph) {
      const int code = e.U8();
      // The code is read even for a glyph the font lacks, so that the reader still arrives at the
      // supplement.
      if (static_cast<std::size_t>(glyph) < glyphs) encoding[code] = glyphNames[glyph];
    }
  } else if ((format & 0x7F) == 1) {
    std::size_t glyph = 1;
    for (int ranges = e.U8(); ranges > 0; --ranges) {
      const int first = e.U8(), left = e.U8();
      for (int k = 0; k <= left && first + k < 256; ++k, ++glyph)
        if (glyph < glyphs) encoding[first + k] = glyphNames[glyph];
    }
  }
  if (format & 0x80) {
    for (int count = e.U8(); count > 0; --count) {
      const int code = e.U8();
      // Runs after the main table, so a supplement entry wins over an earlier one for the same
      // code.
      encoding[code] = SidName(e.U16(), strings);
    }
  }
}

// The Font DICT of every glyph of a CID-keyed font, into fdSelect (sized to
// the glyphs, all 0): format 0 one byte a glyph, format 3 ranges.
void ReadFDSelect(std::span<const std::uint8_t> cff, double offset, std::vector<std::uint8_t>& fdSelect) {
  auto s = ReaderAt(cff, offset);
  const std::uint8_t format = s.U8();
  if (format == 0) {
    for (auto& fd : fdSelect) fd = s.U8();
  } else if (format == 3) {
    const int glyphs = static_cast<int>(fdSelect.size());
    const int ranges = s.U16();
    // Each range ends where the next begins, and a closing glyph number ends the last one. The
    // numbers 0, fd 1, 5, fd 0, 9 give glyphs 0 to 4 Font DICT 1 and glyphs 5 to 8 Font DICT 0.
    int first = s.U16();
    for (int k = 0; k < ranges; ++k) {
      const std::uint8_t fd = s.U8();
      const int next = s.U16();
      for (int glyph = first; glyph < next && glyph < glyphs; ++glyph)
        if (glyph >= 0) fdSelect[glyph] = fd;
      first = next;
    }
  }
}

}  // namespace

// Returns false only for an sfnt file with no CFF table. Damaged CFF data still returns true, with
// whatever was read before the exception.
bool TPDFType1Decoder::LoadCFF(std::span<const std::uint8_t> data) {
  const auto starts = [&](std::string_view tag) {
    return data.size() >= 4 && std::equal(tag.begin(), tag.end(), data.begin());
  };
  using namespace std::string_view_literals;
  // The sv suffix keeps all four bytes of the last tag; as a plain C string it would end at its
  // leading zero byte, and an empty tag matches any data.
  if (starts("OTTO") || starts("ttcf") || starts("true") || starts("\x00\x01\x00\x00"sv)) {
    TPDFTrueTypeParser sfnt;
    // The parser lives only in this block. The table's position is therefore applied to the
    // caller's span below, so that data does not refer to memory of the parser.
    sfnt.LoadFromText(data);
    // An OpenType file without a CFF table is a font without glyphs.
    const auto table = sfnt.TableData("CFF ");
    if (!table || table->empty()) return false;
    // The CFF data's offsets count from the start of its table.
    data = data.subspan(static_cast<std::size_t>(table->data() - sfnt.Bytes().data()));
  }
  try {
    ReadCFFFont(data);
  } catch (const base::EOutOfData&) {
    // Damaged CFF data keeps what was read: glyphs read so far still draw.
  } catch (const base::EOverflow&) {
  }
  return true;
}

void TPDFType1Decoder::ReadCFFFont(std::span<const std::uint8_t> cff) {
  // Sets up the encoding first, because a font with a predefined encoding, or a load that stops
  // early, never reaches ReadEncoding.
  BuildEncodingNames(0, FBuiltInEncoding);
  base::TByteReader in(cff);
  in.Skip(2);
  const std::uint8_t headerSize = in.U8();
  // The header states its own length, so longer headers are skipped whole; the minimum of 4 covers
  // the fixed fields.
  in.Seek(std::max<std::size_t>(headerSize, 4));
  // The result is dropped, but the call is needed to move the reader to the Top DICTs.
  ReadIndex(in);  // names
  const auto topDicts = ReadIndex(in);
  const auto strings = ReadIndex(in);
  FGlobalSubrs.clear();
  // Global subroutines are copied into strings, since the views would depend on the caller's bytes
  // after loading.
  for (auto subr : ReadIndex(in)) FGlobalSubrs.emplace_back(subr);
  FCharStringKind = 2;
  // A font set's later fonts replace the earlier ones, so only the last
  // font with charstrings is read: a set of thousands of Top DICTs sharing
  // one large CharStrings INDEX must not be read thousands of times.
  for (auto it = topDicts.rbegin(); it != topDicts.rend(); ++it) {
    TDict top = ParseDict(*it);
    if (!top.contains(17)) continue;
    ReadCFFTopDict(cff, top, strings);
    return;
  }
}

void TPDFType1Decoder::ReadCFFTopDict(std::span<const std::uint8_t> cff, const TCFFDict& top,
                                      const std::vector<std::string_view>& strings) {
  // Operator 12 30 is present only in CID-keyed fonts. The flag decides below how glyphs are named
  // and whether Font DICTs are read.
  FCIDKeyed = top.contains(kOp12 + 30);
  FFontMatrix = {};
  if (auto it = top.find(kOp12 + 7); it != top.end() && !it->second.empty()) {
    const double matrix = it->second[0];
    // The usual 0.001 becomes 1, and 1/2048 about 0.488. A zero first element counts as 1 so that
    // glyphs do not collapse.
    FScale = matrix * 1000 == 0 ? 1.0 : matrix * 1000;
    FFontMatrix = ThousandthsMatrix(it->second).value_or(TPDFMatrix{FScale, 0, 0, FScale, 0, 0});
  }
  if (auto it = top.find(5); it != top.end()) FFontBox = it->second;
  // These three are cleared together because they are filled in step: a glyph number indexes both
  // lists and is the value stored in FNameIndex.
  FCharStrings.clear();
  FGlyphNames.clear();
  FNameIndex.clear();
  double charStringsOffset;
  if (!DictNumber(top, 17, charStringsOffset)) return;
  auto r = ReaderAt(cff, charStringsOffset);
  const auto charStrings = ReadIndex(r);
  const std::size_t glyphs = charStrings.size();
  // 0 is the default when the Top DICT names no charset, and ReadCharset then returns the glyph
  // numbers themselves.
  double charset = 0;
  DictNumber(top, 15, charset);
  const std::vector<int> sids = ReadCharset(cff, charset, glyphs);
  for (std::size_t glyph = 0; glyph < glyphs; ++glyph) {
    std::string name =
        FCIDKeyed ? "CID:" + std::to_string(sids[glyph]) : (glyph == 0 ? ".notdef" : SidName(sids[glyph], strings));
    // The name is copied here before the next line moves it away; swapping the two would index an
    // empty name. In a CID-keyed font a glyph with CID 120 is found as "CID:120".
    FNameIndex.emplace(name, static_cast<int>(glyph));
    FGlyphNames.push_back(std::move(name));
    FCharStrings.emplace_back(charStrings[glyph]);
  }
  double encoding = 0;
  DictNumber(top, 16, encoding);
  // Encoding values 0 and 1 are predefined rather than offsets and keep the table built in
  // ReadCFFFont. The call needs FGlyphNames complete, since codes are mapped to names.
  if (encoding >= 2 && !FCIDKeyed) ReadEncoding(cff, encoding, FGlyphNames, strings, FBuiltInEncoding);
  ReadPrivateDict(cff, top, FLocalSubrs, FWidths.Default, FWidths.Nominal);
  // Must come after FFontMatrix is set, because the Font DICT matrices are combined with it.
  if (FCIDKeyed) ReadCFFFontDicts(cff, top, glyphs);
}

// The Font DICTs of a CID-keyed font, with their subroutines and matrices,
// and which glyph uses which.
void TPDFType1Decoder::ReadCFFFontDicts(std::span<const std::uint8_t> cff, const TCFFDict& top, std::size_t glyphs) {
  // These lists run in parallel, indexed by the Font DICT number that FFDSelect holds for a glyph.
  FFDSubrs.clear();
  FFDMatrices.clear();
  FFDWidths.clear();
  double fdArray, fdSelect;
  if (DictNumber(top, kOp12 + 36, fdArray)) {
    auto f = ReaderAt(cff, fdArray);
    for (std::string_view fontDict : ReadIndex(f)) {
      const TDict fd = ParseDict(fontDict);
      FFDSubrs.emplace_back();
      FFDWidths.emplace_back();
      ReadPrivateDict(cff, fd, FFDSubrs.back(), FFDWidths.back().Default, FFDWidths.back().Nominal);
      const auto matrix = fd.find(kOp12 + 7);
      // A Font DICT without a matrix is given 0.001, which takes FontDictMatrix's second path:
      // only the Top DICT's shape and offset apply, and its scale is not counted twice.
      FFDMatrices.push_back(FontDictMatrix(
          matrix == fd.end() ? std::vector<double>{0.001, 0, 0, 0.001, 0, 0} : matrix->second, FFontMatrix));
    }
  }
  // ReadFDSelect relies on this size and on the zeros: glyphs it does not reach, or a font without
  // operator 12 37, use Font DICT 0.
  FFDSelect.assign(glyphs, 0);
  if (DictNumber(top, kOp12 + 37, fdSelect)) ReadFDSelect(cff, fdSelect, FFDSelect);
}

}  // namespace pdf::fonts
