// Costs that a page of text pays: predefined CMaps, the first glyphs of a
// large CJK font, and whole Latin fonts of each program kind; what hostile
// CMaps and width arrays cost; and what the hostile font programs among the
// fuzz seeds cost before their budgets stop them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/fonts/cmap_list.h"
#include "pdf/fonts/font_collection.h"
#include "pdf/fonts/truetype_rasterizer.h"
#include "pdf/fonts/type1_decoder.h"
#include "tests/pdf_fonts/null_canvas.h"

namespace {

using namespace pdf::fonts;

// A file that cannot be opened gives an empty vector and no error, so a benchmark whose font is
// not installed still runs but times the loader on no data.
std::vector<std::uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PredefinedCMap(benchmark::State& state, const char* name) {
  for (auto _ : state) {
    // The list is made inside the loop so that each pass pays for loading the CMap; one kept
    // outside could answer from what it had already loaded.
    TPDFCMapList list;
    benchmark::DoNotOptimize(list.MapCode(list.LoadPredefinedCMap(name), 0x4E2D));
  }
}
BENCHMARK_CAPTURE(PredefinedCMap, UniGB_UCS2_H, "UniGB-UCS2-H")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PredefinedCMap, GBK_EUC_H, "GBK-EUC-H")->Unit(benchmark::kMillisecond);

// Hostile orders of ranges: 200 bfranges of 300 codes each given from the
// highest down, and 2000 cidranges nested inside each other.
void HostileCMapRanges(benchmark::State& state, bool nested) {
  // The text is built once, before the timed loop, so the figures cover parsing and lookup alone.
  std::string text =
      nested ? "/CMapType 1 def begincmap 2000 begincidrange" : "/CMapType 2 def begincmap 200 beginbfrange";
  // One loop serves both orders: nested counts k up from 0 to 1999, and the other case counts down
  // from 199 to 0, so each new range lies below those already stored.
  for (int k = nested ? 0 : 199; nested ? k < 2000 : k >= 0; k += nested ? 1 : -1) {
    // The longest entry has 21 characters, so 48 bytes are ample. The codes also stay within four
    // hex digits: the highest is 199 * 300 + 299 = 59999, or EA5F.
    char entry[48];
    if (nested)
      std::snprintf(entry, sizeof entry, " <%04X> <%04X> %d", 30000 - k, 30000 + k, k);
    else
      std::snprintf(entry, sizeof entry, " <%04X> <%04X> <%04X>", k * 300, k * 300 + 299, 0x1000 + k);
    text += entry;
  }
  text += nested ? " endcidrange endcmap" : " endbfrange endcmap";
  for (auto _ : state) {
    auto map = ParseCMapText(text);
    benchmark::DoNotOptimize(map->Sections().size());
    // Code 30000 is the centre of each nested range, so 2000 ranges compete for it. In the
    // descending case it is the first code of the range k = 100.
    benchmark::DoNotOptimize(map->MapCode(30000));
  }
}
BENCHMARK_CAPTURE(HostileCMapRanges, Descending, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileCMapRanges, Nested, true)->Unit(benchmark::kMillisecond);

// A /W of 1000 entries that each cover the whole CID space.
void WholeSpaceWidthRanges(benchmark::State& state) {
  std::vector<TFontObjectPtr> items;
  // Each three items form one entry: first CID, last CID, width. Each entry covers all those
  // before it, so a parser that expands ranges would write 65536 widths a thousand times.
  for (int i = 0; i < 1000; ++i) {
    items.push_back(TFontObject::MakeNumber(0));
    items.push_back(TFontObject::MakeNumber(65535));
    items.push_back(TFontObject::MakeNumber(500 + i));
  }
  const TFontObjectPtr w = TFontObject::MakeArray(items);
  // The array holds no references, so the resolver hands each object back unchanged.
  auto same = [](const TFontObjectPtr& o) { return o; };
  for (auto _ : state) benchmark::DoNotOptimize(TPDFFontCollection::ParseCIDWidths(w, 1000, same).Find(7));
}
BENCHMARK(WholeSpaceWidthRanges)->Unit(benchmark::kMillisecond);

// A Chinese invoice shows a few dozen distinct glyphs of a 5 MB font.
void ChineseFontFirstGlyphs(benchmark::State& state) {
  const auto bytes = ReadFile("/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf");
  TNullCanvas canvas;
  for (auto _ : state) {
    // A new font for each pass keeps glyphs or tables read in one pass from making the next one
    // cheaper.
    TPDFTrueTypeRasterizer2 font;
    font.LoadFontData(bytes);
    for (int unicode = 0x4E00; unicode < 0x4E00 + 40; ++unicode) {
      // "U+4E00" takes six characters and the terminator, which fits the eight bytes for these
      // codes.
      char glyph[8];
      std::snprintf(glyph, sizeof glyph, "U+%04X", unicode);
      font.DrawGlyph(0, 0, glyph, {}, &canvas);
    }
  }
  // The whole file counts as processed although 40 glyphs are drawn, so the rate compares loading
  // strategies and is no measure of bytes actually read.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(ChineseFontFirstGlyphs)->Unit(benchmark::kMillisecond);

void WholeFont(benchmark::State& state, const char* kind, const char* path) {
  const auto bytes = ReadFile(path);
  TNullCanvas canvas;
  std::size_t glyphs = 0;
  for (auto _ : state) {
    if (std::string(kind) == "truetype") {
      TPDFTrueTypeRasterizer2 font;
      font.LoadFontData(bytes);
      // The "GID:" prefix picks a glyph by its index, which reaches glyphs that have no name or
      // character.
      for (int g = 0; g < font.Parser().GetGlyphCount(); ++g)
        font.DrawGlyph(0, 0, "GID:" + std::to_string(g), {}, &canvas);
      glyphs += font.Parser().GetGlyphCount();
    } else {
      TPDFType1Decoder font;
      // Any kind other than "truetype" and "cff" is read as Type 1. The cff benchmark passes a
      // complete OpenType file, so LoadCFF has to find the CFF table in it.
      std::string(kind) == "cff" ? font.LoadCFF(bytes) : font.LoadType1File(bytes);
      for (const std::string& name : font.GlyphNames()) font.DrawGlyph(0, 0, name, {}, &canvas);
      glyphs += font.GlyphNames().size();
    }
  }
  // The count runs over all passes, because kIsRate divides the total by the elapsed time.
  state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(WholeFont, TrueType_LiberationSans, "truetype",
                  "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeFont, CFF_NimbusSans, "cff", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeFont, Type1_NimbusSans, "type1", "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1")
    ->Unit(benchmark::kMillisecond);

// Every glyph of a small hostile program, loaded afresh each time.
void HostileFont(benchmark::State& state, const char* kind, const char* seed) {
  const auto bytes = ReadFile((std::string(FONT_SEEDS) + "/" + seed).c_str());
  TNullCanvas canvas;
  for (auto _ : state) {
    if (std::string(kind) == "truetype") {
      TPDFTrueTypeRasterizer2 font;
      font.LoadFontData(bytes);
      // At most 16 glyphs are drawn, so a font that claims tens of thousands does not stretch a
      // pass by its count alone.
      for (int g = 0; g < std::min(font.Parser().GetGlyphCount(), 16); ++g)
        font.DrawGlyph(0, 0, "GID:" + std::to_string(g), {}, &canvas);
    } else {
      TPDFType1Decoder font;
      std::string(kind) == "cff" ? font.LoadCFF(bytes) : font.LoadType1File(bytes);
      for (const std::string& name : font.GlyphNames()) font.DrawGlyph(0, 0, name, {}, &canvas);
    }
  }
}
BENCHMARK_CAPTURE(HostileFont, Type1_SubroutinesCallingTheNextFourTimes, "type1",
                  "pdf_font_type1/subroutine-budget.pfa")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileFont, CFF_SubroutinesStackAndRolls, "cff", "pdf_font_cff/subroutine-budget-and-stack.cff")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileFont, CFF_FontSet, "cff", "pdf_font_cff/slow-cff-font-set.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileFont, TrueType_OverlappingCmapSegments, "truetype",
                  "pdf_font_truetype/overlapping-cmap-segments.ttf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileFont, TrueType_NestedComposites, "truetype", "pdf_font_truetype/nested-composites.ttf")
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The macro defines main, so it must stand outside the namespace.
BENCHMARK_MAIN();
