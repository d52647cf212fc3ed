/*
 * Loads an sfnt font from memory and answers questions about its code maps, glyph names, metrics
 * and outlines. LoadFromText copies the bytes and ReadTables filters the table directory, then
 * hands the known tables to their readers, which fill the fields that the lookups work from.
 * Outlines are left for later: loading keeps only the glyph offsets, and GetGlyph decodes one
 * glyph from the kept bytes at each call. A table reader that runs off its bytes throws
 * EOutOfData, which is caught table by table, so one damaged table does not cost the others. A
 * failed lookup gives a plain value such as -1, null or an empty glyph.
 */
#include "pdf/fonts/truetype_parser.h"

#include <algorithm>
#include <utility>

#include "base/byte_reader.h"
#include "base/error.h"

namespace pdf::fonts {
namespace {

// The 258 standard Macintosh glyph names of the post table.
const char* const kMacGlyphNames[258] = {
    ".notdef",
    ".null",
    "nonmarkingreturn",
    "space",
    "exclam",
    "quotedbl",
    "numbersign",
    "dollar",
    "percent",
    "ampersand",
    "quotesingle",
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
    "grave",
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
    "Adieresis",
    "Aring",
    "Ccedilla",
    "Eacute",
    "Ntilde",
    "Odieresis",
    "Udieresis",
    "aacute",
    "agrave",
    "acircumflex",
    "adieresis",
    "atilde",
    "aring",
    "ccedilla",
    "eacute",
    "egrave",
    "ecircumflex",
    "edieresis",
    "iacute",
    "igrave",
    "icircumflex",
    "idieresis",
    "ntilde",
    "oacute",
    "ograve",
    "ocircumflex",
    "odieresis",
    "otilde",
    "uacute",
    "ugrave",
    "ucircumflex",
    "udieresis",
    "dagger",
    "degree",
    "cent",
    "sterling",
    "section",
    "bullet",
    "paragraph",
    "germandbls",
    "registered",
    "copyright",
    "trademark",
    "acute",
    "dieresis",
    "notequal",
    "AE",
    "Oslash",
    "infinity",
    "plusminus",
    "lessequal",
    "greaterequal",
    "yen",
    "mu",
    "partialdiff",
    "summation",
    "product",
    "pi",
    "integral",
    "ordfeminine",
    "ordmasculine",
    "Omega",
    "ae",
    "oslash",
    "questiondown",
    "exclamdown",
    "logicalnot",
    "radical",
    "florin",
    "approxequal",
    "Delta",
    "guillemotleft",
    "guillemotright",
    "ellipsis",
    "nonbreakingspace",
    "Agrave",
    "Atilde",
    "Otilde",
    "OE",
    "oe",
    "endash",
    "emdash",
    "quotedblleft",
    "quotedblright",
    "quoteleft",
    "quoteright",
    "divide",
    "lozenge",
    "ydieresis",
    "Ydieresis",
    "fraction",
    "currency",
    "guilsinglleft",
    "guilsinglright",
    "fi",
    "fl",
    "daggerdbl",
    "periodcentered",
    "quotesinglbase",
    "quotedblbase",
    "perthousand",
    "Acircumflex",
    "Ecircumflex",
    "Aacute",
    "Edieresis",
    "Egrave",
    "Iacute",
    "Icircumflex",
    "Idieresis",
    "Igrave",
    "Oacute",
    "Ocircumflex",
    "apple",
    "Ograve",
    "Uacute",
    "Ucircumflex",
    "Ugrave",
    "dotlessi",
    "circumflex",
    "tilde",
    "macron",
    "breve",
    "dotaccent",
    "ring",
    "cedilla",
    "hungarumlaut",
    "ogonek",
    "caron",
    "Lslash",
    "lslash",
    "Scaron",
    "scaron",
    "Zcaron",
    "zcaron",
    "brokenbar",
    "Eth",
    "eth",
    "Yacute",
    "yacute",
    "Thorn",
    "thorn",
    "minus",
    "multiply",
    "onesuperior",
    "twosuperior",
    "threesuperior",
    "onehalf",
    "onequarter",
    "threequarters",
    "franc",
    "Gbreve",
    "gbreve",
    "Idotaccent",
    "Scedilla",
    "scedilla",
    "Cacute",
    "cacute",
    "Ccaron",
    "ccaron",
    "dcroat",
};

// Bits of an outline point's flag byte. The Same bits have two meanings: with the Short bit set
// they give the sign of a one-byte delta, without it they say that the coordinate does not change
// and has no bytes.
constexpr std::uint8_t kXShort = 2, kYShort = 4, kRepeat = 8, kXSame = 16, kYSame = 32;
// Bits of a composite component's flag word; they decide how many bytes follow it.
constexpr int kArgsAreWords = 1, kHaveScale = 8, kMoreComponents = 32, kHaveXYScale = 64, kHaveTwoByTwo = 128;
constexpr int kMaxComponents = 1024;
// Codes that all subtables of a cmap may expand to together: sixteen full
// planes of 16-bit codes, far above real fonts, which carry a few; more
// records (a damaged directory may repeat one thousands of times) stay empty.
constexpr std::size_t kMaxCmapEntries = 16 * 65536;

// Signed 16.16 fixed point: 0x00018000 gives 1.5. The signed cast must come before the division,
// or negative values would turn into large positive ones.
double Fixed(std::uint32_t value) { return static_cast<std::int32_t>(value) / 65536.0; }
// Signed 2.14 fixed point, from -2 to just under 2: 0x4000 gives 1.0 and 0xC000 gives -1.0.
double F2Dot14(std::uint16_t value) { return static_cast<std::int16_t>(value) / 16384.0; }

// Packs a four-character tag big-endian, as U32 reads it from the file: "true" gives 0x74727565.
// The cast to an unsigned byte keeps a char above 127 from spreading its sign over the higher
// bits.
std::uint32_t TagValue(const std::string& tag) {
  std::uint32_t value = 0;
  for (char c : tag) value = value << 8 | static_cast<std::uint8_t>(c);
  return value;
}

}  // namespace

// Searches through a map built on the first call, so Codes and GlyphIds must be complete and of
// equal length by then; later changes to them are not seen. The const method writes FIndex on that
// call.
int TPDFTTEncodingRecord::GlyphOfCode(std::uint32_t code) const {
  if (!FIndex) {
    FIndex = std::make_unique<std::map<std::uint16_t, std::uint16_t>>();
    // emplace leaves an existing key alone, which is what makes the first entry of a repeated code
    // win.
    for (std::size_t i = 0; i < Codes.size(); ++i) FIndex->emplace(Codes[i], GlyphIds[i]);
  }
  // The cast drops high bits, so 0x10041 would find the entry of 0x41; the range test in the
  // return turns such a hit into -1.
  auto it = FIndex->find(static_cast<std::uint16_t>(code));
  return code <= 0xFFFF && it != FIndex->end() ? it->second : -1;
}

// Replaces all state of an earlier load, so spans and pointers handed out before become invalid.
// The reset comes before the copy, hence bytes must not be a view of this parser's own buffer.
void TPDFTrueTypeParser::LoadFromText(std::span<const std::uint8_t> bytes, std::uint32_t collectionBias) {
  *this = TPDFTrueTypeParser();
  FBytes.assign(bytes.begin(), bytes.end());
  // Must be set before ReadTables, which subtracts it from the directory's offsets.
  FBias = collectionBias;
  if (FBytes.empty()) return;
  try {
    ReadTables();
  } catch (const base::EOutOfData&) {
    // A truncated font keeps what was read before the end.
  }
}

void TPDFTrueTypeParser::ReadTables() {
  base::TByteReader in(FBytes);
  std::uint32_t version = in.U32();
  // A collection serves through its first font, whose directory lies at the
  // first offset; its tables' offsets count from the start of the file.
  if (version == TagValue("ttcf")) {
    in.Skip(4);  // version
    if (in.U32() == 0) return;
    // The reader now stands at the first font's own header, so its version is read anew and the
    // rest runs as for a single font.
    in.Seek(in.U32());
    version = in.U32();
  }
  if (version != 0x00010000 && version != TagValue("true") && version != TagValue("typ1") &&
      version != TagValue("OTTO"))
    return;
  // Set once the version is accepted; a return before this point leaves a parser that IsUsable
  // rejects.
  FSfnt = true;
  const std::uint16_t numTables = in.U16();
  in.Skip(6);
  for (std::uint16_t i = 0; i < numTables; ++i) {
    TPDFTTDirectoryEntry entry;
    entry.Tag = in.U32();
    // Takes the bytes from high to low and keeps all four, trailing spaces included, which is why
    // the CFF table is looked up as "CFF " with a space.
    for (int shift = 24; shift >= 0; shift -= 8) entry.TagText.push_back(static_cast<char>(entry.Tag >> shift));
    entry.Checksum = in.U32();
    // For a font cut out of a collection whose offsets still count from the collection's start:
    // with a bias of 1000, offset 1200 becomes 200. An offset below the bias wraps to a huge
    // unsigned value, which the range check below normally drops.
    entry.Offset = in.U32() - FBias;
    entry.Length = in.U32();
    // A table must lie within the file; one that does not is absent.
    if (entry.Offset > FBytes.size() || entry.Length > FBytes.size() - entry.Offset) continue;
    FDirectory.push_back(entry);
  }
  // Runs one table reader and swallows only the end-of-data error; whatever the reader stored
  // before it stays.
  auto guarded = [](auto read) {
    try {
      read();
    } catch (const base::EOutOfData&) {
      // A damaged table is left at what it read; the others still load.
    }
  };
  // The order from here on matters. head gives the loca format and the units per em that hhea and
  // hmtx scale by; maxp gives the glyph count that loca, post and hmtx need; hhea gives the number
  // of full metrics in hmtx.
  if (auto head = TableData("head")) guarded([&] { ReadHead(*head); });
  if (auto maxp = TableData("maxp")) {
    base::TByteReader m(*maxp);
    guarded([&] {
      m.Skip(4);
      FNumGlyphs = m.U16();
    });
  }
  if (const int glyf = FindTable("glyf"); glyf >= 0) {
    FGlyfOffset = FDirectory[glyf].Offset;
    FGlyfLength = FDirectory[glyf].Length;
  }
  // Needs no guard, as ReadLoca catches the end of data itself in order to go on and build
  // FSortedLoca from what it has.
  if (auto loca = TableData("loca")) ReadLoca(*loca);
  if (auto post = TableData("post")) guarded([&] { ReadPost(*post); });
  if (auto cmap = TableData("cmap")) guarded([&] { ReadCmap(*cmap); });
  if (auto hhea = TableData("hhea")) guarded([&] { ReadHhea(*hhea); });
  if (auto hmtx = TableData("hmtx")) guarded([&] { ReadHmtx(*hmtx); });
}

// The span points into FBytes and holds until the next load. subspan needs no check here because
// ReadTables admits only entries that lie within the file. A table of length zero gives an empty
// span, not nullopt.
std::optional<std::span<const std::uint8_t>> TPDFTrueTypeParser::TableData(const std::string& tag) const {
  const int index = FindTable(tag);
  if (index < 0) return std::nullopt;
  return std::span<const std::uint8_t>(FBytes).subspan(FDirectory[index].Offset, FDirectory[index].Length);
}

bool TPDFTrueTypeParser::IsUsable() const {
  if (!FSfnt || !FHeadValid) return false;
  if (FindTable("CFF ") >= 0) return true;
  // FLoca has one entry more than there are glyphs, so a size of 1 means a font without glyphs.
  return FNumGlyphs > 0 && FindTable("glyf") >= 0 && FLoca.size() > 1;
}

void TPDFTrueTypeParser::ReadHead(std::span<const std::uint8_t> table) {
  base::TByteReader in(table);
  FHead.Version = Fixed(in.U32());
  FHead.FontRevision = Fixed(in.U32());
  in.Skip(4);                          // checkSumAdjustment
  // UnitsPerEm then keeps its default of 2048, and FHeadValid stays false.
  if (in.U32() != 0x5F0F3CF5) return;  // not a head table: its values are not taken
  FHead.Flags = in.U16();
  FHead.UnitsPerEm = in.U16();
  in.Skip(16);  // created, modified
  FHead.XMin = in.S16();
  FHead.YMin = in.S16();
  FHead.XMax = in.S16();
  FHead.YMax = in.S16();
  FHead.MacStyle = in.S16();
  in.Skip(4);  // lowestRecPPEM, fontDirectionHint
  FHead.IndexToLocFormat = in.S16();
  FHead.GlyphDataFormat = in.S16();
  // Set last, so a head table that ends early does not count as valid, though the values read up
  // to there remain.
  FHeadValid = true;
}

void TPDFTrueTypeParser::ReadLoca(std::span<const std::uint8_t> table) {
  base::TByteReader in(table);
  // The extra entry closes the last glyph: glyph i runs from FLoca[i] to FLoca[i + 1].
  FLoca.assign(static_cast<std::size_t>(FNumGlyphs) + 1, 0);
  const int format = FHead.IndexToLocFormat;
  try {
    for (auto& entry : FLoca) {
      // The short format stores half offsets, so 50 means byte 100. The value 256, which is 1 with
      // its two bytes swapped, is read as the long format. With another format nothing is read and
      // the offsets stay 0.
      if (format == 0)
        entry = static_cast<std::uint32_t>(in.U16()) * 2;
      else if (format == 1 || format == 256)
        entry = in.U32();
    }
  } catch (const base::EOutOfData&) {
    // Missing entries stay 0: their glyphs are empty.
  }
  // A sorted copy without duplicates lets GetGlyph find the next glyph start above a given one by
  // binary search.
  FSortedLoca = FLoca;
  std::sort(FSortedLoca.begin(), FSortedLoca.end());
  FSortedLoca.erase(std::unique(FSortedLoca.begin(), FSortedLoca.end()), FSortedLoca.end());
}

void TPDFTrueTypeParser::ReadPost(std::span<const std::uint8_t> table) {
  base::TByteReader in(table);
  const std::uint32_t format = in.U32();
  in.Skip(28);
  // One empty name per glyph to begin with; a glyph that gets none keeps the empty string and is
  // left out of FNameIndex.
  FGlyphNames.assign(static_cast<std::size_t>(FNumGlyphs), "");
  if (format == 0x00010000) {
    for (int i = 0; i < std::min(FNumGlyphs, 258); ++i) FGlyphNames[i] = kMacGlyphNames[i];
  } else if (format == 0x00020000) {
    const std::uint16_t count = in.U16();
    std::vector<std::uint16_t> indexes(count);
    int custom = 0;
    for (auto& index : indexes) {
      // If the table ends within this list, the exception leaves ReadPost before a name is
      // assigned or indexed.
      index = in.U16();
      // The number of custom names needed to reach the highest index: index 260 needs three names,
      // for 258, 259 and 260.
      if (index >= 258) custom = std::max(custom, index - 257);
    }
    std::vector<std::string> names;
    try {
      while (static_cast<int>(names.size()) < custom && !in.AtEnd()) names.push_back(in.Text(in.U8()));
    } catch (const base::EOutOfData&) {
      // A name cut off by the table's end ends the names.
    }
    // Indexes below 258 pick a standard name and the rest count into the table's own strings, so
    // 260 is names[2]. An index whose string was cut off leaves the glyph unnamed.
    for (int i = 0; i < std::min<int>(count, FNumGlyphs); ++i) {
      const int index = indexes[i];
      if (index < 258)
        FGlyphNames[i] = kMacGlyphNames[index];
      else if (index - 258 < static_cast<int>(names.size()))
        FGlyphNames[i] = names[index - 258];
    }
  } else if (format == 0x00025000) {
    const int count = std::min<int>(in.U16(), FNumGlyphs);
    for (int i = 0; i < count; ++i) {
      // The table holds signed distances from the glyph's own number: glyph 40 with -4 takes
      // standard name 36, "A".
      const int at = i + in.S8();
      if (at >= 1 && at <= 257) FGlyphNames[i] = kMacGlyphNames[at];
    }
  } else if (format == 0x00030000) {
    // This format carries no names, so GetGlyphNameCount reports 0 rather than the glyph count.
    FGlyphNames.clear();
  }
  for (int i = 0; i < static_cast<int>(FGlyphNames.size()); ++i)
    if (!FGlyphNames[i].empty()) FNameIndex[FGlyphNames[i]] = i;  // the last glyph of a name wins
}

namespace {

// The codes of a subtable that are still free: each code maps once, to the
// glyph of the first segment that covers it, so that overlapping segments
// cost no more than the 65,536 codes, in work as in entries.
class TFreeCodes {
 public:
  // A disjoint-set forest over the codes: a code that points to itself is free, a taken one points
  // onward. The extra slot 0x10000 is never taken and so ends each search.
  TFreeCodes() : FNext(0x10001) {
    for (std::uint32_t c = 0; c < FNext.size(); ++c) FNext[c] = c;
  }
  // The first free code at or after code (0x10000 when none is left).
  std::uint32_t Next(std::uint32_t code) {
    // The first loop finds the free code, the second points each code passed on the way straight
    // at it. This shortening keeps repeated searches over long taken runs cheap.
    std::uint32_t root = code;
    while (FNext[root] != root) root = FNext[root];
    while (FNext[code] != root) code = std::exchange(FNext[code], root);
    return root;
  }
  // Expects a code up to 0xFFFF. After codes 5 and 6 are taken, Next(5) follows 5 to 6 to 7.
  void Take(std::uint32_t code) { FNext[code] = code + 1; }

 private:
  std::vector<std::uint32_t> FNext;
};

// Groups of consecutive codes (format 12). Codes and glyphs are held in 16
// bits, so codes beyond the Basic Multilingual Plane and glyph ids that don't
// fit are left out; the groups' total stays bounded by the 65536 codes.
void ReadSegmentedCoverage(base::TByteReader& sub, TPDFTTEncodingRecord& record) {
  sub.Skip(6);
  record.Language = static_cast<std::uint16_t>(sub.U32());
  const std::uint32_t groups = sub.U32();
  TFreeCodes free;
  for (std::uint32_t g = 0; g < groups && sub.Remaining() >= 12; ++g) {
    // Three separate declarators, so the reads happen in file order. The end is capped at 0xFFFF,
    // which keeps Next and Take within their range; a group that starts above it is skipped by the
    // next test.
    const std::uint32_t start = sub.U32(), end = std::min<std::uint32_t>(sub.U32(), 0xFFFF), glyph = sub.U32();
    if (start > end) continue;
    for (std::uint32_t code = free.Next(start); code <= end; code = free.Next(code)) {
      // Counts from the group's start, not from the first free code, so codes taken earlier do not
      // shift the glyphs of the others.
      const std::uint32_t id = glyph + (code - start);
      // Ids rise with the code, so after the first that is too large or wraps past 32 bits no
      // later one of the group is wanted.
      if (id > 0xFFFF || id < glyph) break;
      free.Take(code);
      record.Codes.push_back(static_cast<std::uint16_t>(code));
      record.GlyphIds.push_back(static_cast<std::uint16_t>(id));
    }
  }
}

}  // namespace

// Reads the whole directory first and the subtables after it. If the directory itself is cut
// short, the exception leaves before a subtable is read, and the records found so far have no
// codes.
void TPDFTrueTypeParser::ReadCmap(std::span<const std::uint8_t> table) {
  base::TByteReader in(table);
  in.Skip(2);
  const std::uint16_t count = in.U16();
  for (std::uint16_t i = 0; i < count; ++i) {
    TPDFTTEncodingRecord record;
    record.PlatformID = in.U16();
    record.EncodingID = in.U16();
    record.Offset = in.U32();
    // Moved because the record owns a unique_ptr and cannot be copied.
    FEncodings.push_back(std::move(record));
  }
  std::size_t entries = 0;
  for (TPDFTTEncodingRecord& record : FEncodings) {
    // Tested between subtables, so the last one admitted may carry the total past the limit by up
    // to its own size.
    if (entries >= kMaxCmapEntries) break;
    try {
      // A fresh reader over the whole table, since subtable offsets count from the start of cmap.
      base::TByteReader sub(table);
      sub.Seek(record.Offset);
      record.Format = sub.U16();
      if (record.Format == 0) {
        sub.Skip(2);
        record.Language = sub.U16();
        for (int code = 0; code < 256; ++code) {
          record.Codes.push_back(static_cast<std::uint16_t>(code));
          record.GlyphIds.push_back(sub.U8());
        }
      } else if (record.Format == 4) {
        sub.Skip(2);  // length: see the glyph ids below
        record.Language = sub.U16();
        // The file stores twice the number of segments.
        const int segCount = sub.U16() / 2;
        sub.Skip(6);
        std::vector<std::uint16_t> ends(segCount), starts(segCount), offsets(segCount);
        std::vector<std::int16_t> deltas(segCount);
        for (auto& v : ends) v = sub.U16();
        sub.Skip(2);
        for (auto& v : starts) v = sub.U16();
        for (auto& v : deltas) v = sub.S16();
        for (auto& v : offsets) v = sub.U16();
        // The glyph ids reach to the end of the cmap table, whatever the
        // subtable's length says: large fonts' lengths wrap at 16 bits, some
        // writers give less, and other readers read on.
        const std::span<const std::uint8_t> glyphIds = sub.Rest();
        auto glyphIdAt = [&](long at) -> std::uint16_t {
          if (at < 0 || static_cast<std::size_t>(at) >= glyphIds.size() / 2) return 0;
          return static_cast<std::uint16_t>(glyphIds[2 * at] << 8 | glyphIds[2 * at + 1]);
        };
        TFreeCodes free;
        for (int s = 0; s < segCount; ++s) {
          // Skips the segment that closes the list at 0xFFFF, along with reversed ones.
          if (ends[s] == 0xFFFF || starts[s] > ends[s]) continue;
          for (std::uint32_t code = free.Next(starts[s]); code <= ends[s]; code = free.Next(code)) {
            // Taken even if the glyph turns out to be 0, so a later segment cannot supply another;
            // GlyphOfCode then gives 0, not -1.
            free.Take(code);
            std::uint16_t glyph = 0;
            if (offsets[s] == 0) {
              // The cast makes the sum wrap at 16 bits as the format requires: code 65 with delta
              // -29 gives glyph 36.
              glyph = static_cast<std::uint16_t>(code + deltas[s]);
            } else {
              // The offset counts bytes from its own place in the offsets array; subtracting the
              // segCount - s words left in that array makes it an index into glyphIds. With 3
              // segments, segment 1 and offset 4, the first code gets 2 + 0 + 1 - 3 = 0.
              const long at = offsets[s] / 2 + static_cast<long>(code - starts[s]) + s - segCount;
              // The delta applies only to a nonzero id; 0 means no glyph and must stay 0.
              if (const std::uint16_t id = glyphIdAt(at); id != 0) glyph = static_cast<std::uint16_t>(id + deltas[s]);
            }
            record.Codes.push_back(static_cast<std::uint16_t>(code));
            record.GlyphIds.push_back(glyph);
          }
        }
      } else if (record.Format == 6) {
        sub.Skip(2);
        record.Language = sub.U16();
        // This entries is the subtable's own count and hides the running total of the outer scope.
        const std::uint16_t first = sub.U16(), entries = sub.U16();
        for (std::uint32_t k = 0; k < entries; ++k) {
          record.GlyphIds.push_back(sub.U16());
          record.Codes.push_back(static_cast<std::uint16_t>(first + k));
        }
      } else if (record.Format == 12) {
        ReadSegmentedCoverage(sub, record);
      }
    } catch (const base::EOutOfData&) {
      // The end of data may strike between the two pushes of one entry, as in format 0, where the
      // code goes in first. Cutting both lists to the shorter length keeps them parallel for
      // GlyphOfCode.
      record.Codes.resize(std::min(record.Codes.size(), record.GlyphIds.size()));
      record.GlyphIds.resize(record.Codes.size());
    }
    entries += record.Codes.size();
  }
}

void TPDFTrueTypeParser::ReadHhea(std::span<const std::uint8_t> table) {
  base::TByteReader in(table);
  // With another version FNumberOfHMetrics stays 0, so ReadHmtx stores no widths.
  if (in.U32() != 0x00010000) return;
  // Scaled to 1000 units per em with the fraction dropped: 1900 in a font of 2048 units gives 927.
  // UnitsPerEm never returns 0, so the division is defined.
  FAscender = in.S16() * 1000 / UnitsPerEm();
  FDescender = in.S16() * 1000 / UnitsPerEm();
  in.Skip(26);
  FNumberOfHMetrics = in.U16();
}

void TPDFTrueTypeParser::ReadHmtx(std::span<const std::uint8_t> table) {
  base::TByteReader in(table);
  for (int i = 0; i < FNumberOfHMetrics; ++i) {
    // Widths are scaled to 1000 units per em, while bearings stay in font units; the two cannot be
    // mixed without conversion.
    FAdvanceWidths.push_back(static_cast<std::uint16_t>(in.U16() * 1000 / UnitsPerEm()));
    FLeftSideBearings.push_back(in.S16());
  }
  // Glyphs past the full metrics have only a bearing in the file; their width is the last one
  // stored, which GetAdvanceWidth supplies.
  for (int i = FNumberOfHMetrics; i < FNumGlyphs && in.Remaining() >= 2; ++i) FLeftSideBearings.push_back(in.S16());
}

// The first entry wins if a tag occurs twice.
int TPDFTrueTypeParser::FindTable(const std::string& tag) const {
  for (std::size_t i = 0; i < FDirectory.size(); ++i)
    if (FDirectory[i].TagText == tag) return static_cast<int>(i);
  return -1;
}

// The offset is within Bytes(), with the bias already taken off; 0 stands for a font without the
// table.
std::uint32_t TPDFTrueTypeParser::GetCFFOffset() const {
  const int index = FindTable("CFF ");
  return index < 0 ? 0 : FDirectory[index].Offset;
}

int TPDFTrueTypeParser::FindSubtable(std::uint16_t platformID, std::uint16_t encodingID) const {
  // Of several, the later one; but a table for one language (Macintosh fonts
  // carry one for each script variant) yields to a language-independent one.
  int found = -1;
  // With languages 5 and 0, or 5 and 7, the second is taken; with 0 and 5 the first stays.
  for (std::size_t i = 0; i < FEncodings.size(); ++i)
    if (FEncodings[i].PlatformID == platformID && FEncodings[i].EncodingID == encodingID &&
        (found < 0 || FEncodings[i].Language == 0 || FEncodings[found].Language != 0))
      found = static_cast<int>(i);
  return found;
}

int TPDFTrueTypeParser::FindUnicodeSubtable() const {
  // Taken even if it holds no codes, whereas a subtable of platform 0 must hold some. That test
  // passes over formats ReadCmap does not expand, such as 14.
  if (const int windows = FindSubtable(3, 1); windows >= 0) return windows;
  for (std::size_t i = 0; i < FEncodings.size(); ++i)
    if (FEncodings[i].PlatformID == 0 && !FEncodings[i].Codes.empty()) return static_cast<int>(i);
  return -1;
}

// Accepts the -1 of the Find methods and answers null. The pointer leads into FEncodings and holds
// until the next load.
const TPDFTTEncodingRecord* TPDFTrueTypeParser::Subtable(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < FEncodings.size() ? &FEncodings[index] : nullptr;
}

int TPDFTrueTypeParser::FindGlyphByName(const std::string& name) const {
  auto it = FNameIndex.find(name);
  return it == FNameIndex.end() ? -1 : it->second;
}

int TPDFTrueTypeParser::GetAdvanceWidth(int glyphIndex) const {
  // Without widths each index gives 750; otherwise an index out of range, even a negative one,
  // gets the last width.
  if (FAdvanceWidths.empty()) return 750;
  if (glyphIndex < 0 || static_cast<std::size_t>(glyphIndex) >= FAdvanceWidths.size()) return FAdvanceWidths.back();
  return FAdvanceWidths[glyphIndex];
}

std::optional<int> TPDFTrueTypeParser::GetLeftSideBearing(int glyphIndex) const {
  if (glyphIndex < 0 || static_cast<std::size_t>(glyphIndex) >= FLeftSideBearings.size()) return std::nullopt;
  return FLeftSideBearings[glyphIndex];
}

TPDFTTglyfTable TPDFTrueTypeParser::GetGlyph(int glyphIndex) const {
  TPDFTTglyfTable glyph;
  if (glyphIndex < 0 || glyphIndex >= FNumGlyphs || static_cast<std::size_t>(glyphIndex) + 1 >= FLoca.size())
    return glyph;
  const std::uint32_t start = FLoca[glyphIndex];
  std::uint32_t end = FLoca[glyphIndex + 1];
  // Glyph data stored out of glyph order: the glyph ends where the next
  // glyph in the table starts, or with the table.
  if (end < start) {
    // Finds the first distinct offset above the start: for start 500, end 200 and offsets 0, 200,
    // 500, 800 the glyph ends at 800.
    const auto next = std::upper_bound(FSortedLoca.begin(), FSortedLoca.end(), start);
    end = next == FSortedLoca.end() ? FGlyfLength : *next;
  }
  // Offsets are checked against the glyf table and the file, never cut short.
  if (end <= start || end > FGlyfLength) return glyph;
  // Added in 64 bits so that the sum of two 32-bit offsets cannot wrap and slip past the file
  // check.
  const std::uint64_t at = static_cast<std::uint64_t>(FGlyfOffset) + start;
  if (at + (end - start) > FBytes.size()) return glyph;
  try {
    DecodeGlyph(std::span<const std::uint8_t>(FBytes).subspan(static_cast<std::size_t>(at), end - start), glyph);
  } catch (const base::EOutOfData&) {
    // A glyph that breaks off keeps its bounding box alone; half-read points, flags or components
    // never reach the caller.
    const std::int32_t box[4] = {glyph.XMin, glyph.YMin, glyph.XMax, glyph.YMax};
    glyph = {};
    glyph.XMin = box[0], glyph.YMin = box[1], glyph.XMax = box[2], glyph.YMax = box[3];
  }
  return glyph;
}

// Fills glyph step by step and throws EOutOfData on damage, leaving partial contents for GetGlyph
// to clear. Component glyphs are only listed, not decoded: a caller that follows them through
// GetGlyph has to bound its own recursion.
void TPDFTrueTypeParser::DecodeGlyph(std::span<const std::uint8_t> data, TPDFTTglyfTable& glyph) const {
  base::TByteReader in(data);
  const std::int16_t contours = in.S16();
  glyph.XMin = in.S16();
  glyph.YMin = in.S16();
  glyph.XMax = in.S16();
  glyph.YMax = in.S16();
  // A header without a body leaves just the box.
  if (in.AtEnd()) return;
  if (contours >= 1) {
    for (int i = 0; i < contours; ++i) glyph.EndPtsOfContours.push_back(in.U16());
    in.Skip(in.U16());  // instructions
    // The last contour's end is the highest point number, so ends 3 and 7 mean 8 points.
    const std::size_t n = static_cast<std::size_t>(glyph.EndPtsOfContours.back()) + 1;
    // Every point needs at least one flag byte; more points than bytes is damage.
    if (n > data.size()) throw base::EOutOfData("glyph claims more points than it has bytes");
    // A repeat byte adds that many further copies of the flag: flag, then 3, covers four points.
    // Copies beyond the n points are dropped.
    while (glyph.Flags.size() < n) {
      const std::uint8_t flag = in.U8();
      glyph.Flags.push_back(flag);
      if (flag & kRepeat)
        for (int repeat = in.U8(); repeat > 0 && glyph.Flags.size() < n; --repeat) glyph.Flags.push_back(flag);
    }
    glyph.Points.resize(n);
    // The file holds differences, and value is their running sum. All x values come before the
    // first y, hence two passes over the same flags. From 100, a short delta byte of 10 leads to
    // 110 with the Same bit and to 90 without it.
    std::int32_t value = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t flag = glyph.Flags[i];
      if (flag & kXShort)
        value += (flag & kXSame) ? in.U8() : -in.U8();
      else if (!(flag & kXSame))
        value += in.S16();
      glyph.Points[i].first = value;
    }
    // The y sum starts again from 0, not from the last x.
    value = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t flag = glyph.Flags[i];
      if (flag & kYShort)
        value += (flag & kYSame) ? in.U8() : -in.U8();
      else if (!(flag & kYSame))
        value += in.S16();
      glyph.Points[i].second = value;
    }
    // Contour ends must rise and stay within the points.
    std::uint16_t previous = 0;
    // The first end is compared with nothing, as 0 is valid there: a contour of a single point.
    for (std::size_t i = 0; i < glyph.EndPtsOfContours.size(); ++i) {
      if (glyph.EndPtsOfContours[i] >= n || (i > 0 && glyph.EndPtsOfContours[i] <= previous))
        throw base::EOutOfData("contour ends out of order");
      previous = glyph.EndPtsOfContours[i];
    }
    glyph.NumberOfContours = contours;
    return;
  }
  // Reached for negative contour counts and for 0. Starting with the bit set lets the first
  // component be read before any flag word is known.
  int flags = kMoreComponents;
  while ((flags & kMoreComponents) && glyph.Components.size() < kMaxComponents) {
    TPDFTTComponent component;
    // The loop variable takes the same word, so this component's flags decide whether another
    // follows.
    component.Flags = flags = in.U16();
    component.GlyphIndex = in.U16();
    if (flags & kArgsAreWords) {
      component.Argument1 = in.S16();
      component.Argument2 = in.S16();
    } else {
      // Two signed bytes.
      const int first = in.U8(), second = in.U8();
      component.Argument1 = first >= 128 ? first - 256 : first;
      component.Argument2 = second >= 128 ? second - 256 : second;
    }
    // At most one form of scale is read, the simplest first; with none of the bits set the
    // component keeps its identity defaults.
    if (flags & kHaveScale) {
      component.XScale = component.YScale = F2Dot14(in.U16());
    } else if (flags & kHaveXYScale) {
      component.XScale = F2Dot14(in.U16());
      component.YScale = F2Dot14(in.U16());
    } else if (flags & kHaveTwoByTwo) {
      component.XScale = F2Dot14(in.U16());
      component.Scale01 = F2Dot14(in.U16());
      component.Scale10 = F2Dot14(in.U16());
      component.YScale = F2Dot14(in.U16());
    }
    glyph.Components.push_back(component);
  }
}

}  // namespace pdf::fonts
