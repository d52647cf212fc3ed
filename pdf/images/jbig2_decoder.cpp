/*
 * Decodes a JBIG2 stream, with optional globals, into one page bitmap of one byte per pixel.
 * ReadSegments hands each segment body to the procedure for its type in stream order. Dictionaries
 * and intermediate regions leave bitmaps in their TSegment, where later segments find them by
 * number; immediate regions are composed onto the page. The arithmetic decoder and its statistics
 * are shared members, so a procedure has to prepare them before it decodes. Generic, refinement
 * and text regions keep what they have when data runs out, while other errors make
 * TPDFJBIG2Decoder::Decode fail without pixels.
 */
#include "pdf/images/jbig2_decoder.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "base/error.h"
#include "pdf/images/jbig2_entropy.h"
#include "pdf/images/jbig2_regions.h"

namespace pdf::images {

namespace {

using namespace jbig2;

// Bounds counts that come from the data before vectors and loops are sized by them: input, new and
// exported symbols, and the patterns of one dictionary.
constexpr std::uint32_t kMaxSymbols = 1u << 20;
constexpr std::uint32_t kMaxInstances = 1u << 22;
// Work units of decoding one text instance's numbers, about as long as
// decoding a hundred pixels.
constexpr std::uint64_t kInstanceWork = 128;

// A decoded value that the segment's syntax requires; out of band is an error.
std::int64_t Need(std::optional<std::int32_t> value, const char* what) {
  if (!value) throw EJBIG2Error(std::string("JBIG2 ") + what + " value out of band");
  return *value;
}

// Bits needed to tell n values apart: 5 and 8 both give 3, while 0 and 1 give 0.
int CeilLog2(std::uint64_t n) {
  int bits = 0;
  while ((std::uint64_t{1} << bits) < n) ++bits;
  return bits;
}

// A segment's header (T.88 7.2); a Length of all ones means unknown.
struct TSegmentHeader {
  std::uint32_t Number = 0;
  int Type = 0;
  std::vector<std::uint32_t> Refs;
  std::uint32_t Page = 0;
  std::uint32_t Length = 0;
};

// What a segment leaves for later ones. Data points into the caller's buffer and the bitmap
// pointers own nothing, since the bitmaps are made by the decoder's factory. An exported input
// symbol is the same bitmap in both dictionaries, so it must not be changed after decoding.
struct TSegment : TSegmentHeader {
  std::span<const std::uint8_t> Data;
  // results
  std::vector<const TJBIG2Bitmap*> Symbols;
  std::vector<const TJBIG2Bitmap*> Patterns;
  const TJBIG2Bitmap* Region = nullptr;
  TArithmeticDecoderStats SavedGeneric, SavedRefinement;
  bool HasSaved = false;
  // page information
  TJBIG2Bitmap* PageBitmap = nullptr;
  bool Striped = false;
  int DefaultPixel = 0;
};

struct TRegionInfo {
  std::uint32_t Width, Height;
  std::int32_t X, Y;
  int Op;
};

// Parameters of the text region decoding procedure (T.88 6.4).
struct TTextParams {
  bool Huffman = false;
  bool Refine = false;
  // Equals 1 << LogStrips, so 1, 2, 4 or 8; the two fields must be set together.
  int Strips = 1;
  int LogStrips = 0;
  std::uint32_t Instances = 0;
  int DefaultPixel = 0;
  int Op = 0;
  bool Transposed = false;
  // The corner of a symbol that T refers to: 0 bottom left, 1 top left, 2 bottom right, 3 top
  // right.
  int RefCorner = 0;
  int DsOffset = 0;
  int RTemplate = 0;
  TAt RAt;
  int CodeLength = 0;
  const THuffmanTable* Fs = nullptr;
  const THuffmanTable* Ds = nullptr;
  const THuffmanTable* Dt = nullptr;
  const THuffmanTable* Rdw = nullptr;
  const THuffmanTable* Rdh = nullptr;
  const THuffmanTable* Rdx = nullptr;
  const THuffmanTable* Rdy = nullptr;
  const THuffmanTable* Rsize = nullptr;
  const THuffmanTable* SymbolIds = nullptr;  // Huffman: null means fixed-length codes
};

class TJBIG2StreamDecoder {
 public:
  // Globals go first, because the page's segments refer to them by number and Find sees only
  // segments that were already added. A file header is looked for in the page data alone.
  void Decode(std::span<const std::uint8_t> page, std::span<const std::uint8_t> globals) {
    if (!globals.empty()) ReadSegments(globals, false);
    ReadSegments(page, true);
  }

  // Prefers the page numbered 1, then the first page that has a bitmap; null when there is none.
  TJBIG2Bitmap* PageOne() const {
    const TSegment* first = nullptr;
    for (const auto& segment : FSegments) {
      if (segment->Type != 48 || segment->PageBitmap == nullptr) continue;
      if (segment->Page == 1) return segment->PageBitmap;
      if (first == nullptr) first = segment.get();
    }
    return first != nullptr ? first->PageBitmap : nullptr;
  }

  std::uint64_t WorkDone() const { return FFactory.WorkDone(); }
  void SetWorkBudget(std::uint64_t units) { FFactory.SetWorkBudget(units); }

 private:
  // Handles two layouts. In sequential order each header is followed by its body; in random access
  // order the headers all come first and the bodies follow in the same order, hence `pending`.
  // Without the file signature the layout is taken as sequential.
  void ReadSegments(std::span<const std::uint8_t> data, bool allowHeader) {
    TStreamReader reader(data);
    static constexpr std::uint8_t kSignature[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
    bool randomAccess = false;
    if (allowHeader && data.size() >= 9 && std::memcmp(data.data(), kSignature, 8) == 0) {
      reader.Seek(8);
      std::uint8_t flags = reader.U8();
      randomAccess = (flags & 1) == 0;
      if ((flags & 2) == 0) reader.U32();
    }
    std::vector<TSegment*> pending;
    while (reader.Remaining() > 0) {
      auto segment = std::make_unique<TSegment>();
      if (!ReadSegmentHeader(reader, *segment)) break;
      // The raw pointer outlives the move: the segment stays where it is on the heap while
      // FSegments grows, and `pending` as well as the results of Find and PageOf rely on that.
      TSegment* current = segment.get();
      FSegments.push_back(std::move(segment));
      bool end = current->Type == 51;
      if (randomAccess) {
        pending.push_back(current);
      } else {
        ReadBody(reader, *current);
      }
      if (end) break;
    }
    for (TSegment* segment : pending) ReadBody(reader, *segment);
  }

  bool ReadSegmentHeader(TStreamReader& reader, TSegmentHeader& segment) {
    if (reader.Remaining() < 6) return false;
    segment.Number = reader.U32();
    std::uint8_t flags = reader.U8();
    segment.Type = flags & 0x3F;
    bool longPage = (flags & 0x40) != 0;
    std::uint8_t refByte = reader.U8();
    std::uint32_t count = refByte >> 5;
    // Counts up to 4 fit in the top three bits. The value 7 announces the long form: a 29-bit
    // count over four bytes, then one retention bit for each reference and one for the segment
    // itself, in whole bytes. Ten references need 11 bits, and (10 + 8) / 8 = 2 bytes.
    if (count == 7) {
      count = (static_cast<std::uint32_t>(refByte & 0x1F) << 24) | static_cast<std::uint32_t>(reader.U8()) << 16;
      count |= reader.U16();
      std::uint64_t retention = (static_cast<std::uint64_t>(count) + 8) / 8;
      if (retention > reader.Remaining()) throw base::EOutOfData("JBIG2 segment header ends early");
      reader.Seek(reader.Position() + static_cast<std::size_t>(retention));
    } else if (count > 4) {
      throw EJBIG2Error("JBIG2 referred-to segment count is invalid");
    }
    // A segment refers to lower numbers than its own, so its number sets the width of the
    // references: 256 still uses one byte each, 257 needs two.
    int refSize = segment.Number <= 256 ? 1 : segment.Number <= 65536 ? 2 : 4;
    // Tested for all references at once, so that a large count in a short stream fails before the
    // vector grows.
    if (static_cast<std::uint64_t>(count) * refSize > reader.Remaining())
      throw base::EOutOfData("JBIG2 segment header ends early");
    for (std::uint32_t i = 0; i < count; ++i) {
      segment.Refs.push_back(refSize == 1 ? reader.U8() : refSize == 2 ? reader.U16() : reader.U32());
    }
    segment.Page = longPage ? reader.U32() : reader.U8();
    segment.Length = reader.U32();
    return true;
  }

  void ReadBody(TStreamReader& reader, TSegment& segment) {
    std::size_t start = reader.Position();
    bool unknown = segment.Length == 0xFFFFFFFF;
    // A stated length beyond the data is cut to what is left, so that a truncated last segment can
    // still be decoded in part.
    std::size_t length = unknown ? reader.Remaining() : std::min<std::size_t>(segment.Length, reader.Remaining());
    segment.Data = reader.Data().subspan(start, length);
    // The next segment starts at start + used, however much the procedure itself read from its own
    // reader. Only a generic region reports a length of its own.
    std::size_t used = length;
    switch (segment.Type) {
      case 0:
        SymbolDictionary(segment);
        break;
      case 4:
      case 6:
      case 7:
        TextRegion(segment, segment.Type != 4);
        break;
      case 16:
        PatternDictionary(segment);
        break;
      case 20:
      case 22:
      case 23:
        HalftoneRegion(segment, segment.Type != 20);
        break;
      case 36:
      case 38:
      case 39:
        used = GenericRegion(segment, segment.Type != 36, unknown);
        break;
      case 40:
      case 42:
      case 43:
        RefinementRegion(segment, segment.Type != 40);
        break;
      case 48:
        PageInformation(segment);
        break;
      default:
        break;  // end of page, stripe, file; profiles, tables, extensions
    }
    if (unknown && !(segment.Type >= 36 && segment.Type <= 39)) throw EJBIG2Error("JBIG2 segment of unknown length");
    reader.Seek(start + used);
  }

  // The first match wins, so a global segment is found before a page segment with the same number.
  // The scan is linear and therefore counted as work.
  TSegment* Find(std::uint32_t number) {
    FFactory.Work(FSegments.size());
    for (auto& segment : FSegments)
      if (segment->Number == number) return segment.get();
    return nullptr;
  }

  // A segment whose own page is not present goes to the first page that has a bitmap. With no page
  // at all the result is null: ToPage then draws nothing, while a refinement that needs the page
  // throws.
  TSegment* PageOf(const TSegment& segment) {
    TSegment* any = nullptr;
    for (auto& candidate : FSegments) {
      if (candidate->Type != 48 || candidate->PageBitmap == nullptr) continue;
      if (candidate->Page == segment.Page) return candidate.get();
      if (any == nullptr) any = candidate.get();
    }
    return any;
  }

  static TRegionInfo ReadRegionInfo(TStreamReader& reader) {
    TRegionInfo info;
    info.Width = reader.U32();
    info.Height = reader.U32();
    info.X = reader.S32();
    info.Y = reader.S32();
    info.Op = reader.U8() & 7;
    return info;
  }

  // Composes an immediate region onto its page, growing a striped page.
  void ToPage(const TSegment& segment, const TRegionInfo& info, const TJBIG2Bitmap& region) {
    TSegment* page = PageOf(segment);
    if (page == nullptr) return;
    GrowPage(*page, static_cast<std::int64_t>(info.Y) + region.Height());
    Compose(*page->PageBitmap, region, info.X, info.Y, info.Op);
  }

  // The whole source area counts as work, even where parts of it fall outside the target.
  void Compose(TJBIG2Bitmap& target, const TJBIG2Bitmap& source, std::int64_t x, std::int64_t y, int op) {
    FFactory.Work(AreaWork(source.Width(), source.Height()));
    target.Compose(source, x, y, op);
  }

  // The work of a decoding procedure that visits every row and pixel.
  TJBIG2Bitmap& Visit(TJBIG2Bitmap& bitmap) {
    FFactory.Work(AreaWork(bitmap.Width(), bitmap.Height()));
    return bitmap;
  }

  // Only a striped page grows; on any other page the call does nothing. The added area is charged
  // before the bitmap is enlarged: a page 50 wide that goes from 100 to 140 rows adds 40 * 50 =
  // 2000 pixels. The new rows take the page's default pixel.
  void GrowPage(TSegment& page, std::int64_t bottom) {
    if (!page.Striped || bottom <= page.PageBitmap->Height()) return;
    if (bottom > INT32_MAX) throw EJBIG2Error("JBIG2 page too tall");
    std::uint64_t added = static_cast<std::uint64_t>(bottom - page.PageBitmap->Height()) * page.PageBitmap->Width();
    FFactory.Charge(added);
    FFactory.Work(added);
    page.PageBitmap->GrowHeight(static_cast<int>(bottom), page.DefaultPixel);
  }

  void PageInformation(TSegment& segment) {
    TStreamReader reader(segment.Data);
    std::uint32_t width = reader.U32();
    std::uint32_t height = reader.U32();
    reader.U32();
    reader.U32();
    std::uint8_t flags = reader.U8();
    std::uint16_t striping = reader.U16();
    segment.DefaultPixel = (flags >> 2) & 1;
    // An unknown height makes the page striped. It starts with the maximum stripe size from the
    // low 15 bits, and GrowPage extends it as regions arrive.
    if (height == 0xFFFFFFFF) {
      segment.Striped = true;
      height = striping & 0x7FFF;
    }
    segment.PageBitmap = FFactory.Make(width, height);
    segment.PageBitmap->Fill(segment.DefaultPixel);
  }

  // Returns how many bytes of the segment were taken up, from which ReadBody finds the next
  // segment. With a known length that is the whole of Data.
  std::size_t GenericRegion(TSegment& segment, bool immediate, bool unknownLength) {
    TStreamReader reader(segment.Data);
    TRegionInfo info = ReadRegionInfo(reader);
    std::uint8_t flags = reader.U8();
    bool mmr = flags & 1;
    int gbTemplate = (flags >> 1) & 3;
    bool tpgdon = (flags >> 3) & 1;
    TAt at;
    // MMR data uses no template and so has no adaptive pixels; template 0 has four of them, the
    // others one.
    if (!mmr) at = ReadAt(reader, gbTemplate == 0 ? 4 : 1);
    std::size_t headerSize = reader.Position();
    std::span<const std::uint8_t> body = reader.Rest();
    std::size_t used = segment.Data.size();
    if (unknownLength) {
      // scan for the end marker, then the row count follows
      std::uint8_t first = mmr ? 0x00 : 0xFF;
      std::uint8_t second = mmr ? 0x00 : 0xAC;
      std::size_t i = 0;
      bool found = false;
      while (i + 1 < body.size()) {
        if (body[i] == first && body[i + 1] == second) {
          found = true;
          break;
        }
        ++i;
      }
      if (!found) throw EJBIG2Error("JBIG2 end marker not found");
      body = body.subspan(0, i);
      // Counts the header, the data before the marker, the two marker bytes and the four bytes of
      // the row count, but no more than the segment holds.
      used = std::min(segment.Data.size(), headerSize + i + 2 + 4);
    }
    TJBIG2Bitmap* bitmap = FFactory.Make(info.Width, info.Height);
    if (mmr) {
      DecodeGenericMmr(Visit(*bitmap), body);
    } else {
      PrepareStats(FGenericStats, GenericContexts(gbTemplate), nullptr);
      FArith.Start(body);
      try {
        DecodeGenericArith(Visit(*bitmap), FArith, FGenericStats, gbTemplate, tpgdon, at, nullptr);
      } catch (const EJBIG2DataExhausted&) {
        // short data: the rows decoded so far are kept
      }
    }
    // An immediate region is drawn now; an intermediate one stays on the segment, where a later
    // refinement region can refer to it.
    if (immediate) {
      ToPage(segment, info, *bitmap);
    } else {
      segment.Region = bitmap;
    }
    return used;
  }

  void RefinementRegion(TSegment& segment, bool immediate) {
    TStreamReader reader(segment.Data);
    TRegionInfo info = ReadRegionInfo(reader);
    std::uint8_t flags = reader.U8();
    int grTemplate = flags & 1;
    bool tpgron = (flags >> 1) & 1;
    TAt at;
    if (grTemplate == 0) at = ReadAt(reader, 2);
    if (segment.Refs.size() > 1) return;
    const TJBIG2Bitmap* reference = nullptr;
    TJBIG2Bitmap* cut = nullptr;
    if (segment.Refs.size() == 1) {
      TSegment* referred = Find(segment.Refs[0]);
      if (referred == nullptr || referred->Region == nullptr) throw EJBIG2Error("JBIG2 refinement reference missing");
      reference = referred->Region;
    } else {
      // Without a reference the region refines what the page already shows. The page is grown
      // first, so that the rectangle to be copied exists down to its last row. Order matters here:
      // a copy made before GrowPage would miss the new rows.
      TSegment* page = PageOf(segment);
      if (page == nullptr) throw EJBIG2Error("JBIG2 refinement without a page");
      GrowPage(*page, static_cast<std::int64_t>(info.Y) + info.Height);
      cut = &Visit(*FFactory.Make(info.Width, info.Height));
      // copy the page rectangle at the region's position
      for (std::uint32_t y = 0; y < info.Height; ++y)
        for (std::uint32_t x = 0; x < info.Width; ++x)
          cut->Row(static_cast<int>(y))[x] =
              static_cast<std::uint8_t>(page->PageBitmap->Get(static_cast<int>(info.X + static_cast<std::int64_t>(x)),
                                                              static_cast<int>(info.Y + static_cast<std::int64_t>(y))));
      reference = cut;
    }
    TJBIG2Bitmap* bitmap = FFactory.Make(info.Width, info.Height);
    PrepareStats(FRefinementStats, RefinementContexts(grTemplate), nullptr);
    FArith.Start(reader.Rest());
    try {
      DecodeRefinement(Visit(*bitmap), FArith, FRefinementStats, grTemplate, tpgron, at, *reference, 0, 0);
    } catch (const EJBIG2DataExhausted&) {
      // short data: the rows decoded so far are kept
    }
    if (immediate) {
      ToPage(segment, info, *bitmap);
    } else {
      segment.Region = bitmap;
    }
  }

  // Joins the symbols of the referred dictionaries in reference order. The index in this list is
  // the ID that the coded data uses, so the order must be kept. References to other segment types
  // are passed over. `lastDictionary` receives the last dictionary, whose saved statistics a new
  // one may continue.
  std::vector<const TJBIG2Bitmap*> InputSymbols(const TSegment& segment, TSegment** lastDictionary) {
    std::vector<const TJBIG2Bitmap*> symbols;
    for (std::uint32_t number : segment.Refs) {
      TSegment* referred = Find(number);
      if (referred == nullptr || referred->Type != 0) continue;
      if (symbols.size() + referred->Symbols.size() > kMaxSymbols) throw EJBIG2Error("JBIG2 too many input symbols");
      FFactory.Work(referred->Symbols.size());
      symbols.insert(symbols.end(), referred->Symbols.begin(), referred->Symbols.end());
      if (lastDictionary != nullptr) *lastDictionary = referred;
    }
    return symbols;
  }

  // The text region decoding procedure (T.88 6.4.5).
  void DecodeText(TJBIG2Bitmap& region, TStreamReader& reader, const TTextParams& p,
                  const std::vector<const TJBIG2Bitmap*>& symbols) {
    region.Fill(p.DefaultPixel);
    auto huffman = [&](const THuffmanTable* table) { return table->Decode(reader); };
    auto need = [](std::optional<std::int32_t> value) { return Need(value, "text region"); };
    // The first value is scaled by the negative strip size, then each strip adds its own step.
    // With Strips 4, a first value of 1 gives -4, and a step of 3 then moves to row 8.
    std::int64_t stripT = need(p.Huffman ? huffman(p.Dt) : FArith.DecodeInt(FInts.Iadt)) * -p.Strips;
    std::int64_t firstS = 0;
    std::uint32_t instances = 0;
    while (instances < p.Instances) {
      stripT += need(p.Huffman ? huffman(p.Dt) : FArith.DecodeInt(FInts.Iadt)) * p.Strips;
      bool first = true;
      std::int64_t curS = 0;
      for (;;) {
        if (first) {
          // firstS carries over between strips: the first symbol of a strip is placed relative to
          // the first symbol of the strip before.
          firstS += need(p.Huffman ? huffman(p.Fs) : FArith.DecodeInt(FInts.Iafs));
          curS = firstS;
          first = false;
        } else {
          std::optional<std::int32_t> ids = p.Huffman ? huffman(p.Ds) : FArith.DecodeInt(FInts.Iads);
          // Out of band is expected at this place and ends the strip; for the other values `need`
          // makes it an error.
          if (!ids) break;
          curS += *ids + p.DsOffset;
        }
        if (instances >= p.Instances) throw EJBIG2Error("JBIG2 text region has too many instances");
        std::int64_t curT = 0;
        if (p.Strips != 1) {
          curT = p.Huffman ? reader.Bits(p.LogStrips) : need(FArith.DecodeInt(FInts.Iait));
        }
        std::int64_t t = stripT + curT;
        std::uint32_t id;
        if (p.Huffman) {
          if (p.SymbolIds != nullptr) {
            id = static_cast<std::uint32_t>(need(p.SymbolIds->Decode(reader)));
          } else {
            id = reader.Bits(p.CodeLength);
          }
        } else {
          id = FArith.DecodeIaid(FInts.Iaid, p.CodeLength);
        }
        bool refine = false;
        if (p.Refine) refine = p.Huffman ? reader.Bit() != 0 : need(FArith.DecodeInt(FInts.Iari)) != 0;
        // An ID beyond the list is tolerated for a plain instance, which is counted but not drawn.
        // A refined instance throws instead, as there is nothing to refine.
        const TJBIG2Bitmap* symbol = id < symbols.size() ? symbols[id] : nullptr;
        if (refine) {
          std::int64_t rdw = need(p.Huffman ? huffman(p.Rdw) : FArith.DecodeInt(FInts.Iardw));
          std::int64_t rdh = need(p.Huffman ? huffman(p.Rdh) : FArith.DecodeInt(FInts.Iardh));
          std::int64_t rdx = need(p.Huffman ? huffman(p.Rdx) : FArith.DecodeInt(FInts.Iardx));
          std::int64_t rdy = need(p.Huffman ? huffman(p.Rdy) : FArith.DecodeInt(FInts.Iardy));
          std::size_t resume = 0;
          if (p.Huffman) {
            // With Huffman coding the refinement data is a byte-aligned arithmetic block of its
            // own. `resume` comes from the stated size, so the bit reader goes on behind the block
            // however much of it FArith used.
            std::int64_t size = need(huffman(p.Rsize));
            reader.AlignToByte();
            if (size < 0) throw EJBIG2Error("JBIG2 refinement size is negative");
            resume = reader.Position() + static_cast<std::size_t>(size);
            FArith.Start(reader.Rest(static_cast<std::size_t>(size)));
          }
          if (symbol == nullptr) throw EJBIG2Error("JBIG2 refined symbol out of range");
          TJBIG2Bitmap* refined = FFactory.Make(symbol->Width() + rdw, symbol->Height() + rdh);
          // Half of the size change is added to each offset: rdw 4 with rdx 0 gives 2. The shift
          // rounds down, so rdw -3 gives -2.
          DecodeRefinement(Visit(*refined), FArith, FRefinementStats, p.RTemplate, false, p.RAt, *symbol,
                           static_cast<int>((rdw >> 1) + rdx), static_cast<int>((rdh >> 1) + rdy));
          if (p.Huffman) reader.Seek(resume);
          symbol = refined;
        }
        ++instances;
        FFactory.Work(kInstanceWork);
        if (symbol == nullptr) continue;
        std::int64_t w = symbol->Width();
        std::int64_t h = symbol->Height();
        std::int64_t x, y;
        // S is the near edge for each corner, because for a right corner the advance by w - 1 and
        // the step back to the left edge cancel out. T fixes the top or the bottom row. With
        // DsOffset 0, a symbol 10 wide at S 5 covers columns 5 to 14 and leaves curS at 14; a step
        // of 2 puts the next one at 16.
        if (!p.Transposed) {
          x = curS;
          y = (p.RefCorner == 1 || p.RefCorner == 3) ? t : t - h + 1;
          if (p.RefCorner == 2 || p.RefCorner == 3) x = curS;
          curS += w - 1;
        } else {
          y = curS;
          x = (p.RefCorner == 0 || p.RefCorner == 1) ? t : t - w + 1;
          curS += h - 1;
        }
        Compose(region, *symbol, x, y, p.Op);
      }
    }
  }

  // The reads follow the segment's layout and cannot be reordered: flags, Huffman flags,
  // refinement pixels, instance count, ID table, coded data. The symbols must be collected before
  // the statistics are reset, since their count gives the code length.
  void TextRegion(TSegment& segment, bool immediate) {
    TStreamReader reader(segment.Data);
    TRegionInfo info = ReadRegionInfo(reader);
    std::uint16_t flags = reader.U16();
    TTextParams p;
    p.Huffman = flags & 1;
    p.Refine = (flags >> 1) & 1;
    p.LogStrips = (flags >> 2) & 3;
    p.Strips = 1 << p.LogStrips;
    p.RefCorner = (flags >> 4) & 3;
    p.Transposed = (flags >> 6) & 1;
    p.Op = (flags >> 7) & 3;
    p.DefaultPixel = (flags >> 9) & 1;
    p.DsOffset = (flags >> 10) & 0x1F;
    // Five-bit two's complement: 0x1F becomes -1 and 0x10 becomes -16.
    if (p.DsOffset & 0x10) p.DsOffset -= 32;
    p.RTemplate = (flags >> 15) & 1;
    std::uint16_t hflags = p.Huffman ? reader.U16() : 0;
    if (p.Refine && p.RTemplate == 0) p.RAt = ReadAt(reader, 2);
    p.Instances = reader.U32();
    if (p.Instances > kMaxInstances) throw EJBIG2Error("JBIG2 text region has too many instances");
    std::vector<const TJBIG2Bitmap*> symbols = InputSymbols(segment, nullptr);
    p.CodeLength = CeilLog2(symbols.size());
    THuffmanTable symbolIds;
    if (p.Huffman) {
      // The selection is an index into the listed standard tables, and a value past the list
      // stands for a custom table, which is refused. For Fs, 0 and 1 pick tables 6 and 7, while 3
      // throws.
      auto pick = [](int selection, std::initializer_list<int> tables) {
        if (selection >= static_cast<int>(tables.size()))
          throw EJBIG2Error("JBIG2 custom Huffman tables are not supported");
        return &StandardTable(tables.begin()[selection]);
      };
      p.Fs = pick(hflags & 3, {6, 7});
      p.Ds = pick((hflags >> 2) & 3, {8, 9, 10});
      p.Dt = pick((hflags >> 4) & 3, {11, 12, 13});
      p.Rdw = pick((hflags >> 6) & 3, {14, 15});
      p.Rdh = pick((hflags >> 8) & 3, {14, 15});
      p.Rdx = pick((hflags >> 10) & 3, {14, 15});
      p.Rdy = pick((hflags >> 12) & 3, {14, 15});
      p.Rsize = pick((hflags >> 14) & 1, {1});
      symbolIds = ReadSymbolIdTable(reader, symbols.size());
      p.SymbolIds = &symbolIds;
    } else {
      FInts.Reset(p.CodeLength);
      FArith.Start(reader.Rest());
    }
    // refined instances of either coding decode with the refinement statistics
    if (p.Refine) PrepareStats(FRefinementStats, RefinementContexts(p.RTemplate), nullptr);
    TJBIG2Bitmap* region = FFactory.Make(info.Width, info.Height);
    try {
      DecodeText(*region, reader, p, symbols);
    } catch (const EJBIG2DataExhausted&) {
      // short data: the instances placed so far are kept
    }
    if (immediate) {
      ToPage(segment, info, *region);
    } else {
      segment.Region = region;
    }
  }

  // T.88 7.4.3.1.7: the symbol ID Huffman table of a text region.
  static THuffmanTable ReadSymbolIdTable(TStreamReader& reader, std::size_t symbolCount) {
    // Works in two levels: 35 four-bit lengths define the run codes, which then give one code
    // length per symbol. Codes 0 to 31 are lengths, 32 repeats the previous length 3 to 6 times,
    // 33 stands for 3 to 10 zeros and 34 for 11 to 138. Code 5, then 32 with extra bits 1, gives
    // five symbols the length 5.
    std::vector<THuffmanLine> runLines;
    runLines.reserve(35);
    for (int i = 0; i < 35; ++i) runLines.push_back({static_cast<int>(reader.Bits(4)), 0, i});
    THuffmanTable runCodes(runLines);
    std::vector<THuffmanLine> lines;
    lines.reserve(symbolCount);
    while (lines.size() < symbolCount) {
      std::optional<std::int32_t> code = runCodes.Decode(reader);
      if (!code) throw EJBIG2Error("JBIG2 symbol ID table is malformed");
      int value = *code;
      int repeat = 0;
      int length = 0;
      if (value < 32) {
        repeat = 1;
        length = value;
      } else if (value == 32) {
        if (lines.empty()) throw EJBIG2Error("JBIG2 symbol ID table repeats nothing");
        repeat = 3 + static_cast<int>(reader.Bits(2));
        length = lines.back().PrefixLength;
      } else if (value == 33) {
        repeat = 3 + static_cast<int>(reader.Bits(3));
      } else {
        repeat = 11 + static_cast<int>(reader.Bits(7));
      }
      // A run is cut off at the last symbol. The value of each line is its own index, which is the
      // symbol ID.
      for (int i = 0; i < repeat && lines.size() < symbolCount; ++i)
        lines.push_back({length, 0, static_cast<std::int32_t>(lines.size())});
    }
    reader.AlignToByte();
    return THuffmanTable(lines);
  }

  // Decodes new symbols by height class and appends them to the input symbols, so that later ones
  // can be built from earlier ones; ExportSymbols then picks what other segments see. Unlike in a
  // generic or text region, running out of data is not caught here.
  void SymbolDictionary(TSegment& segment) {
    TStreamReader reader(segment.Data);
    std::uint16_t flags = reader.U16();
    bool huffman = flags & 1;
    bool refAgg = (flags >> 1) & 1;
    int dhSel = (flags >> 2) & 3;
    int dwSel = (flags >> 4) & 3;
    int bmSizeSel = (flags >> 6) & 1;
    int aggInstSel = (flags >> 7) & 1;
    bool ccUsed = (flags >> 8) & 1;
    bool ccRetained = (flags >> 9) & 1;
    int sdTemplate = (flags >> 10) & 3;
    int rTemplate = (flags >> 12) & 1;
    TAt at, rat;
    if (!huffman) at = ReadAt(reader, sdTemplate == 0 ? 4 : 1);
    if (refAgg && rTemplate == 0) rat = ReadAt(reader, 2);
    std::uint32_t exported = reader.U32();
    std::uint32_t newCount = reader.U32();
    if (newCount > kMaxSymbols || exported > kMaxSymbols) throw EJBIG2Error("JBIG2 symbol dictionary too large");
    TSegment* last = nullptr;
    std::vector<const TJBIG2Bitmap*> symbols = InputSymbols(segment, &last);
    const std::size_t inputCount = symbols.size();
    // Symbols still to be decoded count as well, because IDs have the same width from the start: 3
    // inputs and 6 new symbols give 4 bits.
    const int codeLength = CeilLog2(inputCount + newCount);
    const THuffmanTable* dh = nullptr;
    const THuffmanTable* dw = nullptr;
    const THuffmanTable* bmSize = nullptr;
    const THuffmanTable* aggInst = nullptr;
    if (huffman) {
      if (dhSel > 1 || dwSel > 1 || bmSizeSel || aggInstSel)
        throw EJBIG2Error("JBIG2 custom Huffman tables are not supported");
      dh = &StandardTable(dhSel == 0 ? 4 : 5);
      dw = &StandardTable(dwSel == 0 ? 2 : 3);
      bmSize = &StandardTable(1);
      aggInst = &StandardTable(1);
    } else {
      // Statistics continue only from the last referred dictionary, and only if that one saved a
      // set; otherwise they start afresh.
      const TSegment* saved = ccUsed && last != nullptr && last->HasSaved ? last : nullptr;
      PrepareStats(FGenericStats, GenericContexts(sdTemplate), saved ? &saved->SavedGeneric : nullptr);
      if (refAgg)
        PrepareStats(FRefinementStats, RefinementContexts(rTemplate), saved ? &saved->SavedRefinement : nullptr);
      FInts.Reset(codeLength);
      FArith.Start(reader.Rest());
    }
    // Refinement bitmaps are coded arithmetically even in a Huffman dictionary, so their
    // statistics are needed here too. FArith itself is started later, for each block.
    if (huffman && refAgg) {
      const TSegment* saved = ccUsed && last != nullptr && last->HasSaved ? last : nullptr;
      PrepareStats(FRefinementStats, RefinementContexts(rTemplate), saved ? &saved->SavedRefinement : nullptr);
      FInts.Reset(codeLength);
    }
    auto need = [](std::optional<std::int32_t> value) { return Need(value, "symbol dictionary"); };
    std::int64_t classHeight = 0;
    std::uint32_t decoded = 0;
    int emptyClasses = 0;
    while (decoded < newCount) {
      FFactory.Work(1);
      // Heights are coded as differences between classes, widths as differences between symbols of
      // a class, from 0 each time: deltas 8, 2 and -1 give widths 8, 10 and 9.
      classHeight += need(huffman ? dh->Decode(reader) : FArith.DecodeInt(FInts.Iadh));
      if (classHeight < 0 || classHeight > INT32_MAX) throw EJBIG2Error("JBIG2 symbol height out of range");
      std::int64_t symbolWidth = 0;
      std::int64_t totalWidth = 0;
      std::uint32_t classFirst = decoded;
      std::vector<std::int64_t> widths;
      for (;;) {
        std::optional<std::int32_t> delta = huffman ? dw->Decode(reader) : FArith.DecodeInt(FInts.Iadw);
        if (!delta) break;
        if (decoded >= newCount) throw EJBIG2Error("JBIG2 symbol dictionary has too many symbols");
        symbolWidth += *delta;
        totalWidth += symbolWidth;
        if (symbolWidth < 0 || totalWidth > INT32_MAX) throw EJBIG2Error("JBIG2 symbol width out of range");
        // A Huffman class without refinement lists just its widths here; the pixels follow in one
        // shared bitmap once the class has ended.
        if (!huffman || refAgg) {
          symbols.push_back(DecodeSymbol(reader, huffman, refAgg, symbolWidth, classHeight, sdTemplate, at, rTemplate,
                                         rat, symbols, codeLength, aggInst));
        } else {
          widths.push_back(symbolWidth);
        }
        ++decoded;
      }
      // Empty classes are counted over the whole dictionary, not in a row. The 1025th throws,
      // which ends a stream that never yields a symbol.
      if (decoded == classFirst && ++emptyClasses > 1024)
        throw EJBIG2Error("JBIG2 symbol dictionary makes no progress");
      if (huffman && !refAgg)
        ReadHeightClassCollective(reader, need(bmSize->Decode(reader)), widths, totalWidth, classHeight, symbols);
    }
    ExportSymbols(reader, huffman, symbols, exported, segment);
    // Copies are kept because the next segment to use the shared statistics prepares them anew.
    if (!huffman && ccRetained) {
      segment.SavedGeneric = FGenericStats;
      if (refAgg) segment.SavedRefinement = FRefinementStats;
      segment.HasSaved = true;
    }
  }

  // T.88 6.5.9: a Huffman-coded height class without refinement is one
  // bitmap, uncompressed (size 0) or MMR, cut into the class's symbols.
  void ReadHeightClassCollective(TStreamReader& reader, std::int64_t size, const std::vector<std::int64_t>& widths,
                                 std::int64_t totalWidth, std::int64_t classHeight,
                                 std::vector<const TJBIG2Bitmap*>& symbols) {
    reader.AlignToByte();
    TJBIG2Bitmap* collective = FFactory.Make(totalWidth, classHeight);
    if (size == 0) {
      for (int y = 0; y < Visit(*collective).Height(); ++y) {
        for (int x = 0; x < collective->Width(); ++x) collective->Row(y)[x] = static_cast<std::uint8_t>(reader.Bit());
        // Each uncompressed row starts on a byte boundary, so a row 10 pixels wide takes two
        // bytes.
        reader.AlignToByte();
      }
    } else {
      std::span<const std::uint8_t> data = reader.Rest(static_cast<std::size_t>(size));
      DecodeGenericMmr(Visit(*collective), data);
      reader.Seek(reader.Position() + data.size());
    }
    std::int64_t x = 0;
    // The symbols lie side by side in the order of their widths: 8, 10 and 9 start at columns 0, 8
    // and 18. A width of 0 still adds a symbol, so that the IDs after it keep their place.
    for (std::int64_t width : widths) {
      TJBIG2Bitmap* symbol = FFactory.Make(width, classHeight);
      for (int y = 0; y < symbol->Height() && width > 0; ++y)
        std::memcpy(symbol->Row(y), collective->Row(y) + x, static_cast<std::size_t>(width));
      symbols.push_back(symbol);
      x += width;
    }
  }

  // T.88 6.5.10: runs of export flags over the input and new symbols; the
  // first `exported` flagged ones become the dictionary's symbols.
  void ExportSymbols(TStreamReader& reader, bool huffman, const std::vector<const TJBIG2Bitmap*>& symbols,
                     std::uint32_t exported, TSegment& segment) {
    const std::size_t total = symbols.size();
    FFactory.Work(total);
    std::vector<bool> flags(total, false);
    std::size_t index = 0;
    // Runs alternate, starting with symbols that are not exported: with 3 inputs and 2 new
    // symbols, runs of 3 and 2 export just the new ones.
    bool current = false;
    std::size_t rounds = 0;
    while (index < total) {
      std::int64_t run =
          Need(huffman ? StandardTable(1).Decode(reader) : FArith.DecodeInt(FInts.Iaex), "symbol dictionary");
      if (run < 0 || static_cast<std::uint64_t>(run) > total - index)
        throw EJBIG2Error("JBIG2 export run out of range");
      for (std::int64_t i = 0; i < run; ++i) flags[index + static_cast<std::size_t>(i)] = current;
      index += static_cast<std::size_t>(run);
      current = !current;
      // A run of length 0 flips the flag without moving on, so the number of rounds is limited as
      // well.
      if (++rounds > 2 * total + 2) throw EJBIG2Error("JBIG2 export flags make no progress");
    }
    for (std::size_t i = 0; i < total && segment.Symbols.size() < exported; ++i)
      if (flags[i]) segment.Symbols.push_back(symbols[i]);
  }

  // Builds a symbol in one of three ways: directly with the generic coder, by refining one earlier
  // symbol, or as a small text region of several refined instances.
  const TJBIG2Bitmap* DecodeSymbol(TStreamReader& reader, bool huffman, bool refAgg, std::int64_t width,
                                   std::int64_t height, int sdTemplate, const TAt& at, int rTemplate, const TAt& rat,
                                   const std::vector<const TJBIG2Bitmap*>& symbols, int codeLength,
                                   const THuffmanTable* aggInst) {
    TJBIG2Bitmap* symbol = FFactory.Make(width, height);
    if (!refAgg) {
      DecodeGenericArith(Visit(*symbol), FArith, FGenericStats, sdTemplate, false, at, nullptr);
      return symbol;
    }
    auto need = [](std::optional<std::int32_t> value) { return Need(value, "symbol dictionary"); };
    std::int64_t count = need(huffman ? aggInst->Decode(reader) : FArith.DecodeInt(FInts.Iaai));
    if (count < 1 || count > kMaxInstances) throw EJBIG2Error("JBIG2 aggregate instance count out of range");
    // A single instance has a shorter form without strips: an ID and an offset. The result has the
    // size stated by its height class.
    if (count == 1) {
      std::uint32_t id = huffman ? reader.Bits(codeLength) : FArith.DecodeIaid(FInts.Iaid, codeLength);
      std::int64_t rdx = need(huffman ? StandardTable(15).Decode(reader) : FArith.DecodeInt(FInts.Iardx));
      std::int64_t rdy = need(huffman ? StandardTable(15).Decode(reader) : FArith.DecodeInt(FInts.Iardy));
      std::size_t resume = 0;
      if (huffman) {
        std::int64_t size = need(StandardTable(1).Decode(reader));
        reader.AlignToByte();
        resume = reader.Position() + static_cast<std::size_t>(size);
        FArith.Start(reader.Rest(static_cast<std::size_t>(size)));
      }
      // `symbols` holds what has been decoded so far, while the ID's bits cover the final count,
      // so a reference to a later symbol ends here.
      if (id >= symbols.size()) throw EJBIG2Error("JBIG2 refined symbol out of range");
      DecodeRefinement(Visit(*symbol), FArith, FRefinementStats, rTemplate, false, rat, *symbols[id],
                       static_cast<int>(rdx), static_cast<int>(rdy));
      if (huffman) reader.Seek(resume);
      return symbol;
    }
    // The defaults left in place matter too: strips of 1, operator 0, background 0, no
    // transposition, and null SymbolIds, so that Huffman-coded IDs are read with CodeLength bits.
    TTextParams p;
    p.Huffman = huffman;
    p.Refine = true;
    p.Instances = static_cast<std::uint32_t>(count);
    p.RefCorner = 1;
    p.RTemplate = rTemplate;
    p.RAt = rat;
    p.CodeLength = codeLength;
    p.Fs = &StandardTable(6);
    p.Ds = &StandardTable(8);
    p.Dt = &StandardTable(11);
    p.Rdw = p.Rdh = p.Rdx = p.Rdy = &StandardTable(15);
    p.Rsize = &StandardTable(1);
    DecodeText(*symbol, reader, p, symbols);
    return symbol;
  }

  void PatternDictionary(TSegment& segment) {
    TStreamReader reader(segment.Data);
    std::uint8_t flags = reader.U8();
    bool mmr = flags & 1;
    int hdTemplate = (flags >> 1) & 3;
    int pw = reader.U8();
    int ph = reader.U8();
    std::uint32_t grayMax = reader.U32();
    if (grayMax >= kMaxSymbols) throw EJBIG2Error("JBIG2 pattern dictionary too large");
    // grayMax is the highest pattern index, so there is one pattern more. They are coded side by
    // side in one bitmap: 17 patterns of 8 x 8 make it 136 x 8.
    std::int64_t count = static_cast<std::int64_t>(grayMax) + 1;
    TJBIG2Bitmap* collective = FFactory.Make(count * pw, ph);
    if (mmr) {
      DecodeGenericMmr(Visit(*collective), reader.Rest());
    } else {
      TAt at;
      // For patterns 8 wide this pixel lies at -8, the same spot in the pattern before.
      at.X[0] = static_cast<std::int8_t>(-pw);
      at.Y[0] = 0;
      at.X[1] = -3;
      at.Y[1] = -1;
      at.X[2] = 2;
      at.Y[2] = -2;
      at.X[3] = -2;
      at.Y[3] = -2;
      PrepareStats(FGenericStats, GenericContexts(hdTemplate), nullptr);
      FArith.Start(reader.Rest());
      DecodeGenericArith(Visit(*collective), FArith, FGenericStats, hdTemplate, false, at, nullptr);
    }
    for (std::int64_t n = 0; n < count; ++n) {
      TJBIG2Bitmap* pattern = FFactory.Make(pw, ph);
      for (int y = 0; y < ph && pw > 0; ++y)
        std::memcpy(pattern->Row(y), collective->Row(y) + n * pw, static_cast<std::size_t>(pw));
      segment.Patterns.push_back(pattern);
    }
  }

  // Decodes a grid of gray values as bit planes, then draws for each cell the pattern that its
  // value selects.
  void HalftoneRegion(TSegment& segment, bool immediate) {
    TStreamReader reader(segment.Data);
    TRegionInfo info = ReadRegionInfo(reader);
    std::uint8_t flags = reader.U8();
    bool mmr = flags & 1;
    int hTemplate = (flags >> 1) & 3;
    bool enableSkip = (flags >> 3) & 1;
    int op = (flags >> 4) & 7;
    int defaultPixel = (flags >> 7) & 1;
    std::uint32_t gw = reader.U32();
    std::uint32_t gh = reader.U32();
    std::int64_t gx = reader.S32();
    std::int64_t gy = reader.S32();
    std::int64_t rx = reader.U16();
    std::int64_t ry = reader.U16();
    if (segment.Refs.empty()) throw EJBIG2Error("JBIG2 halftone region without patterns");
    TSegment* dictionary = Find(segment.Refs[0]);
    if (dictionary == nullptr || dictionary->Type != 16 || dictionary->Patterns.empty())
      throw EJBIG2Error("JBIG2 halftone region without patterns");
    const std::vector<const TJBIG2Bitmap*>& patterns = dictionary->Patterns;
    const int pw = patterns[0]->Width();
    const int ph = patterns[0]->Height();
    // With one pattern this is 0: no plane is read and the cells all keep the value 0.
    const int bpp = CeilLog2(patterns.size());
    TJBIG2Bitmap* region = FFactory.Make(info.Width, info.Height);
    region->Fill(defaultPixel);
    TJBIG2Bitmap* skip = nullptr;
    // Charged before the arrays with one entry per grid cell are allocated.
    FFactory.Charge(SaturatedProduct(SaturatedProduct(gw, gh), static_cast<std::uint64_t>(bpp) + 2));
    if (enableSkip) {
      skip = FFactory.Make(gw, gh);
      for (std::uint32_t mg = 0; mg < gh; ++mg) {
        for (std::uint32_t ng = 0; ng < gw; ++ng) {
          // Grid positions carry 8 fraction bits, which the shift removes: with gx, gy and ry 0
          // and rx 2048, cell 3 of the first row lands at 6144 >> 8 = 24.
          std::int64_t x = (gx + mg * ry + ng * rx) >> 8;
          std::int64_t y = (gy + mg * rx - static_cast<std::int64_t>(ng) * ry) >> 8;
          // Marks cells whose pattern would lie fully outside the region. The mask also steers the
          // arithmetic decoding of the planes, so this rule has to match the one used when
          // encoding.
          if (x + pw <= 0 || x >= static_cast<std::int64_t>(info.Width) || y + ph <= 0 ||
              y >= static_cast<std::int64_t>(info.Height))
            skip->Row(static_cast<int>(mg))[ng] = 1;
        }
      }
    }
    std::vector<std::uint32_t> gray(static_cast<std::size_t>(gw) * gh, 0);
    TJBIG2Bitmap plane(static_cast<int>(gw), static_cast<int>(gh));
    TAt at;
    at.X[0] = static_cast<std::int8_t>(hTemplate <= 1 ? 3 : 2);
    at.Y[0] = -1;
    at.X[1] = -3;
    at.Y[1] = -1;
    at.X[2] = 2;
    at.Y[2] = -2;
    at.X[3] = -2;
    at.Y[3] = -2;
    std::span<const std::uint8_t> rest = reader.Rest();
    // Done once for all planes: the statistics and the decoder's position run on from one plane to
    // the next.
    if (!mmr) {
      PrepareStats(FGenericStats, GenericContexts(hTemplate), nullptr);
      FArith.Start(rest);
    }
    for (int j = bpp - 1; j >= 0; --j) {
      plane.Fill(0);
      if (mmr) {
        std::size_t used = DecodeGenericMmr(Visit(plane), rest);
        rest = rest.subspan(std::min(used, rest.size()));
      } else {
        DecodeGenericArith(Visit(plane), FArith, FGenericStats, hTemplate, false, at, skip);
      }
      const std::vector<std::uint8_t>& bits = plane.Pixels();
      // Planes arrive from the highest bit down in Gray code, so each bit is XORed with the one
      // above it. Plane bits 1, 1, 0 give binary 1, 10, 100, which is 4. The shared index requires
      // pixels in row order without padding.
      for (std::size_t i = 0; i < gray.size(); ++i) gray[i] = (gray[i] << 1) | (bits[i] ^ (gray[i] & 1));
    }
    FFactory.Work(AreaWork(gw, gh));
    for (std::uint32_t mg = 0; mg < gh; ++mg) {
      for (std::uint32_t ng = 0; ng < gw; ++ng) {
        if (skip != nullptr && skip->Row(static_cast<int>(mg))[ng]) continue;
        std::int64_t x = (gx + mg * ry + ng * rx) >> 8;
        std::int64_t y = (gy + mg * rx - static_cast<std::int64_t>(ng) * ry) >> 8;
        std::uint32_t value = gray[static_cast<std::size_t>(mg) * gw + ng];
        // The number of patterns need not be a power of two: 5 patterns use 3 bits, and a value of
        // 7 then selects the last one, 4.
        if (value >= patterns.size()) value = static_cast<std::uint32_t>(patterns.size() - 1);
        Compose(*region, *patterns[value], x, y, op);
      }
    }
    if (immediate) {
      ToPage(segment, info, *region);
    } else {
      segment.Region = region;
    }
  }

  std::vector<std::unique_ptr<TSegment>> FSegments;
  TJBIG2BitmapFactory FFactory;
  // Shared by the segments in turn. FArith reads the span last given to Start, and statistics keep
  // their values until the next PrepareStats or Reset.
  TArithmeticDecoder FArith;
  TArithmeticDecoderStats FGenericStats;
  TArithmeticDecoderStats FRefinementStats;
  TIntegerStats FInts;
};

}  // namespace

TPDFJBIG2Decoder::TPDFJBIG2Decoder() : FWorkBudget(jbig2::kWorkBudget) {}

// Results of an earlier call are cleared first, so a failed call leaves size 0 and no pixels.
// Empty page data returns false with an empty error text.
bool TPDFJBIG2Decoder::Decode(std::span<const std::uint8_t> page, std::span<const std::uint8_t> globals) {
  FWidth = FHeight = 0;
  FPixels.clear();
  FError.clear();
  FWorkDone = 0;
  if (page.empty()) return false;
  // Declared outside the try block, so that the handler can still read the work count.
  TJBIG2StreamDecoder decoder;
  decoder.SetWorkBudget(FWorkBudget);
  try {
    decoder.Decode(page, globals);
    FWorkDone = decoder.WorkDone();
    TJBIG2Bitmap* bitmap = decoder.PageOne();
    if (bitmap == nullptr || bitmap->Width() <= 0 || bitmap->Height() <= 0) {
      FError = "JBIG2 data holds no page";
      return false;
    }
    FWidth = bitmap->Width();
    FHeight = bitmap->Height();
    FPixels = bitmap->TakePixels();
    return true;
  } catch (const std::exception& error) {
    FWorkDone = decoder.WorkDone();
    FError = error.what();
    FWidth = FHeight = 0;
    FPixels.clear();
    return false;
  }
}

bool TPDFJBIG2Decoder::ReadRow(int n, std::span<std::uint8_t> row) const {
  // Cleared first, so that a row number out of range gives zeros and bytes beyond the page width
  // are defined too: a buffer of 120 for a page 100 wide ends in 20 zeros.
  std::fill(row.begin(), row.end(), 0);
  if (n < 0 || n >= FHeight) return false;
  std::size_t count = std::min<std::size_t>(row.size(), static_cast<std::size_t>(FWidth));
  if (count > 0) std::memcpy(row.data(), FPixels.data() + static_cast<std::size_t>(n) * FWidth, count);
  return true;
}

}  // namespace pdf::images
