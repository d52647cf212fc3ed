// Decoding a 600 dpi A4 bilevel scan (4960 x 7016 pixels): Group 4 data made
// by tiffcp, decoded by our fax decoder beside tiffcp decompressing the same
// file, and the same data as a JBIG2 MMR region beside jbig2dec. Each peer's
// process start-up, measured on a one-row file, is taken off its time;
// "ratio" is our time over the peer's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pdf/images/ccitt_decoder.h"
#include "pdf/images/image_decoder.h"
#include "pdf/images/jbig2_decoder.h"
#include "pdf/images/jbig2_regions.h"
#include "pdf/reader/object.h"
#include "pdf/reader/structure.h"

namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<std::uint8_t>;

constexpr int kWidth = 4960;
constexpr int kHeight = 7016;
// Rows are packed eight pixels to a byte and padded to a whole byte: 4960 / 8 is exactly 620
// bytes, so the full page takes 620 x 7016 = 4,349,920 bytes.
constexpr int kRowBytes = (kWidth + 7) / 8;

// Lines of text-like strokes on white, with a frame and a few rules, so that
// rows hold the mix of short and long runs of a scanned form.
TBytes MakePage(int height) {
  // Starts all white, since a set bit is black. A height of 1 is valid input: every box then falls
  // outside the page or is empty and the line loop never runs, which leaves one white row for the
  // start-up files.
  TBytes page(static_cast<std::size_t>(kRowBytes) * height, 0);
  // Sets one pixel, highest bit leftmost: x = 10 sets 0x20 in byte 1 of its row. Points outside
  // the page are dropped, so callers may draw past the edges.
  auto set = [&](int x, int y) {
    if (x >= 0 && x < kWidth && y >= 0 && y < height)
      page[static_cast<std::size_t>(y) * kRowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  };
  auto box = [&](int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) set(x, y);
  };
  // The fixed seed gives the same page on every run, so results can be compared. Each random
  // number is drawn in a statement or call of its own, so argument evaluation order cannot change
  // the page.
  std::mt19937 random(2026);
  box(200, 200, kWidth - 400, 8);
  box(200, height - 208, kWidth - 400, 8);
  box(200, 200, 8, height - 400);
  box(kWidth - 208, 200, 8, height - 400);
  for (int line = 300; line + 60 < height - 300; line += 90) {
    // Text lines are 90 rows apart, so this holds for every twentieth one: 300, 2100, 3900 and
    // 5700 on the full page.
    if (line % 1800 == 300) box(260, line + 70, kWidth - 520, 4);
    for (int x = 300; x + 50 < kWidth - 300;) {
      const int glyph = 30 + static_cast<int>(random() % 25);
      // About one glyph in seven stays blank, which leaves longer white runs between the short
      // ones.
      if (random() % 7 != 0)
        for (int stroke = 0; stroke < 3; ++stroke) {
          // Strokes may run into the next glyph or the space below the line. Pixels are only ever
          // set, so overlaps do no harm.
          const int sx = x + static_cast<int>(random() % glyph);
          const int sy = line + static_cast<int>(random() % 40);
          if (random() % 2)
            box(sx, sy, 5, 10 + static_cast<int>(random() % 30));
          else
            box(sx, sy, 10 + static_cast<int>(random() % 25), 5);
        }
      x += glyph + 8;
    }
  }
  return page;
}

// Put16 and Put32 write the lowest byte first, as the "II" TIFF header announces.
void Put16(TBytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(TBytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// JBIG2 numbers are stored highest byte first: 4960 becomes 00 00 13 60.
void PutBig32(TBytes& out, std::uint32_t value) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An uncompressed, one-strip, 1 = black TIFF for tiffcp to compress.
TBytes MakeRawTiff(const TBytes& page, int height) {
  TBytes out = {'I', 'I', 42, 0};
  Put32(out, 8);
  struct TEntry {
    unsigned tag, type;
    std::uint32_t value;
  };
  // The pixels follow the 8-byte header, the 2-byte entry count, nine 12-byte entries and the
  // 4-byte link to a next directory, so they begin at 122. Adding an entry means changing the 9
  // here and in the count written below.
  const std::uint32_t dataOffset = 8 + 2 + 9 * 12 + 4;
  // TIFF wants directory entries in ascending tag order, so a new one has to go in its sorted
  // place.
  const TEntry entries[] = {{256, 4, kWidth},
                            {257, 4, static_cast<std::uint32_t>(height)},
                            {258, 3, 1},
                            {259, 3, 1},
                            {262, 3, 0},
                            {273, 4, dataOffset},
                            {277, 3, 1},
                            {278, 4, static_cast<std::uint32_t>(height)},
                            {279, 4, static_cast<std::uint32_t>(page.size())}};
  Put16(out, 9);
  for (const TEntry& entry : entries) {
    Put16(out, entry.tag);
    Put16(out, entry.type);
    Put32(out, 1);
    // Type 3 is a 16-bit value. It fills the first half of the 4-byte value field, and the zero
    // after it keeps the entry at 12 bytes.
    if (entry.type == 3) {
      Put16(out, entry.value);
      Put16(out, 0);
    } else {
      Put32(out, entry.value);
    }
  }
  // A zero link means that no further directory follows. It ends at byte 122, where dataOffset
  // points.
  Put32(out, 0);
  out.insert(out.end(), page.begin(), page.end());
  return out;
}

TBytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void WriteFile(const fs::path& path, const TBytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads through at(), so an offset past the end throws instead of reading stray memory. The top
// byte is widened to unsigned before the shift, because shifting it as an int could reach the sign
// bit.
std::uint32_t Le32(const TBytes& file, std::size_t at) {
  return file.at(at) | file.at(at + 1) << 8 | file.at(at + 2) << 16 | static_cast<std::uint32_t>(file.at(at + 3)) << 24;
}

// The one strip of a little-endian TIFF that tiffcp wrote with -r covering all rows.
TBytes StripOf(const TBytes& file) {
  const std::uint32_t ifd = Le32(file, 4);
  const unsigned count = file.at(ifd) | file.at(ifd + 1) << 8;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  for (unsigned i = 0; i < count; ++i) {
    // Entries start after the 2-byte count and take 12 bytes each: tag, type, number of values,
    // then the value at offset 8.
    const std::size_t entry = ifd + 2 + 12 * i;
    const unsigned tag = file.at(entry) | file.at(entry + 1) << 8;
    const unsigned type = file.at(entry + 2) | file.at(entry + 3) << 8;
    const std::uint32_t value = type == 3 ? (file.at(entry + 8) | file.at(entry + 9) << 8) : Le32(file, entry + 8);
    // The value field holds the strip's offset itself only when there is a single strip; with
    // several it would point to a table. Compress therefore asks tiffcp for as many rows per strip
    // as the page has.
    if (tag == 273) offset = value;
    if (tag == 279) length = value;
  }
  // If neither tag is found, both numbers stay 0 and the result is empty, which Compress treats as
  // failure.
  return TBytes(file.begin() + offset, file.begin() + offset + length);
}

// Writes an 11-byte header and the data: number, type, a zero byte for no referred-to segments,
// page, data length. ManyHalftoneCells patches the zero byte at index 5, so it depends on this
// layout.
void Segment(TBytes& out, std::uint32_t number, int type, int page, const TBytes& data) {
  PutBig32(out, number);
  out.push_back(static_cast<std::uint8_t>(type));
  out.push_back(0);
  out.push_back(static_cast<std::uint8_t>(page));
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

// A sequential JBIG2 file of one page whose one immediate lossless generic
// region carries the Group 4 data as MMR.
TBytes MakeJbig2(const TBytes& mmr, int height) {
  TBytes out = {0x97, 'J', 'B', '2', 0x0D, 0x0A, 0x1A, 0x0A, 0x01};
  PutBig32(out, 1);
  // The page information takes 19 bytes: width, height, two unknown resolutions as zeros, and
  // three zero bytes of flags and striping. PageInfo builds the same record.
  TBytes info;
  PutBig32(info, kWidth);
  PutBig32(info, static_cast<std::uint32_t>(height));
  PutBig32(info, 0);
  PutBig32(info, 0);
  info.push_back(0);
  info.push_back(0);
  info.push_back(0);
  Segment(out, 0, 48, 1, info);
  TBytes region;
  PutBig32(region, kWidth);
  PutBig32(region, static_cast<std::uint32_t>(height));
  PutBig32(region, 0);
  PutBig32(region, 0);
  region.push_back(0);
  // This flag selects MMR coding. Such a region has no adaptive template bytes, so the Group 4
  // data follows at once.
  region.push_back(1);
  region.insert(region.end(), mmr.begin(), mmr.end());
  Segment(out, 1, 38, 1, region);
  Segment(out, 2, 49, 1, {});
  Segment(out, 3, 51, 0, {});
  return out;
}

// Wall-clock time of the whole command, including the start of the shell and the process; Report
// subtracts that share. The result is -1 when the command does not end with status 0.
double Seconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status == 0 ? seconds : -1;
}

// The test page in each form the benchmarks need. Our decoders read the byte vectors from memory,
// while the peers read the files; the tiny files hold one row and serve to measure process
// start-up.
struct TScan {
  fs::path folder;
  TBytes page;
  TBytes g4;
  TBytes jbig2;
  fs::path g4Tiff, jbig2File, tinyTiff, tinyJbig2;
};

// The G4 TIFF of a page of the given height, and its strip.
bool Compress(const fs::path& folder, const std::string& name, const TBytes& page, int height, fs::path& tiff,
              TBytes& strip) {
  const fs::path raw = folder / (name + "_raw.tif");
  tiff = folder / (name + "_g4.tif");
  WriteFile(raw, MakeRawTiff(page, height));
  // The paths stand in single quotes so that the shell keeps a folder name with spaces in one
  // piece.
  const std::string command =
      "tiffcp -c g4 -r " + std::to_string(height) + " '" + raw.string() + "' '" + tiff.string() + "' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  strip = StripOf(ReadFile(tiff));
  return !strip.empty();
}

// Builds the page and its files on the first call and hands the same object to each later caller.
// The static storage keeps the pointer valid until the program ends.
const TScan* Scan() {
  static TScan scan;
  static bool made = false;
  static bool ok = false;
  if (made) return ok ? &scan : nullptr;
  // Set before the work, so a failure is remembered: later calls return null at once instead of
  // running tiffcp again.
  made = true;
  scan.folder = fs::temp_directory_path() / "pdf_image_bench";
  fs::create_directories(scan.folder);
  scan.page = MakePage(kHeight);
  TBytes tinyStrip;
  if (!Compress(scan.folder, "page", scan.page, kHeight, scan.g4Tiff, scan.g4)) return nullptr;
  if (!Compress(scan.folder, "tiny", MakePage(1), 1, scan.tinyTiff, tinyStrip)) return nullptr;
  scan.jbig2 = MakeJbig2(scan.g4, kHeight);
  scan.jbig2File = scan.folder / "page.jb2";
  scan.tinyJbig2 = scan.folder / "tiny.jb2";
  WriteFile(scan.jbig2File, scan.jbig2);
  WriteFile(scan.tinyJbig2, MakeJbig2(tinyStrip, 1));
  ok = true;
  return &scan;
}

// ours and theirs are totals in seconds over all iterations, startUp is for one run. With 5
// iterations, ours 0.2, theirs 0.5 and startUp 0.02, the counters show 40 ms, 80 ms and a ratio of
// 0.5. The ratio is 0 when start-up takes up all of the peer's time.
void Report(benchmark::State& state, double ours, double theirs, double startUp, const char* peer) {
  const double n = static_cast<double>(state.iterations());
  const double peerSeconds = theirs / n - startUp;
  state.counters["ours_ms"] = 1000 * ours / n;
  state.counters[std::string(peer) + "_ms"] = 1000 * peerSeconds;
  state.counters["ratio"] = peerSeconds > 0 ? (ours / n) / peerSeconds : 0;
}

void BM_Group4AgainstTiffcp(benchmark::State& state) {
  const TScan* scan = Scan();
  if (!scan) return state.SkipWithError("tiffcp did not make the Group 4 file");
  const std::string out = (scan->folder / "out.tif").string();
  const double startUp = Seconds("tiffcp -c none '" + scan->tinyTiff.string() + "' '" + out + "'");
  double ours = 0;
  double theirs = 0;
  TBytes buffer(scan->page.size());
  for (auto _ : state) {
    // Cleared before the clock starts; otherwise the page left by the previous iteration could
    // make the comparison pass.
    std::fill(buffer.begin(), buffer.end(), 0);
    const auto start = std::chrono::steady_clock::now();
    pdf::images::TPDFCCITTDecoder decoder(kWidth, false, false, 1, kHeight);
    const bool decoded = decoder.DecodeG4(buffer, scan->g4);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The comparison covers every byte and stays outside the measured time.
    if (!decoded || buffer != scan->page) return state.SkipWithError("our decoder gave another page");
    theirs += Seconds("tiffcp -c none '" + scan->g4Tiff.string() + "' '" + out + "'");
  }
  Report(state, ours, theirs, startUp, "tiffcp");
}
// The benchmark's own time column covers both decoders, the comparison and the process start, so
// only the counters compare the two.
BENCHMARK(BM_Group4AgainstTiffcp)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Jbig2MmrAgainstJbig2dec(benchmark::State& state) {
  const TScan* scan = Scan();
  if (!scan) return state.SkipWithError("tiffcp did not make the Group 4 file");
  const std::string out = (scan->folder / "out.pbm").string();
  const double startUp = Seconds("jbig2dec -o '" + out + "' '" + scan->tinyJbig2.string() + "' > /dev/null 2>&1");
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pdf::images::TPDFJBIG2Decoder decoder;
    const bool decoded = decoder.Decode(scan->jbig2);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The size is checked before the pixels, because the loop below indexes them by kWidth and
    // kHeight.
    if (!decoded || decoder.Width() != kWidth || decoder.Height() != kHeight)
      return state.SkipWithError("our decoder gave no page");
    // Compares 73 full rows, 0 to 6984. As 97 and the 90-row line spacing share no factor, the
    // samples fall at different heights within the text lines.
    for (int y = 0; y < kHeight; y += 97)
      for (int x = 0; x < kWidth; ++x) {
        // The page holds one bit per pixel and our decoder one byte, 1 for black, so the bit is
        // unpacked before the two are compared.
        const bool black = scan->page[static_cast<std::size_t>(y) * kRowBytes + x / 8] & (0x80 >> (x % 8));
        if (decoder.Pixels()[static_cast<std::size_t>(y) * kWidth + x] != (black ? 1 : 0))
          return state.SkipWithError("our decoder gave another page");
      }
    theirs += Seconds("jbig2dec -o '" + out + "' '" + scan->jbig2File.string() + "' > /dev/null 2>&1");
  }
  Report(state, ours, theirs, startUp, "jbig2dec");
}
BENCHMARK(BM_Jbig2MmrAgainstJbig2dec)->Iterations(5)->Unit(benchmark::kMillisecond);

// Small JBIG2 streams that ask for far more work than they hold, each ended
// by the image's work budget, beside the share of that budget that the 600 dpi
// page takes: the time each takes until it ends, and how much of the budget
// the page needs.
TBytes RegionInfo(std::uint32_t width, std::uint32_t height) {
  TBytes data;
  for (std::uint32_t v : {width, height, 0u, 0u}) PutBig32(data, v);
  data.push_back(0);
  return data;
}

TBytes PageInfo(std::uint32_t width, std::uint32_t height) {
  TBytes info;
  for (std::uint32_t v : {width, height, 0u, 0u}) PutBig32(info, v);
  info.insert(info.end(), {0, 0, 0});
  TBytes out;
  Segment(out, 0, 48, 1, info);
  return out;
}

// A generic region of no columns and 2^31 - 1 rows.
TBytes EmptyRegionOfManyRows() {
  TBytes out = PageInfo(8, 8);
  // The region holds no pixels at all, so the budget can end it only if rows cost work even when
  // they are empty.
  TBytes region = RegionInfo(0, 0x7FFFFFFF);
  region.insert(region.end(), {0x00, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE, 0xFF, 0xAC});
  Segment(out, 1, 38, 1, region);
  return out;
}

// 400 x 400 halftone cells at the origin, each a 64 x 64 pattern.
TBytes ManyHalftoneCells() {
  TBytes out = PageInfo(64, 64);
  Segment(out, 1, 16, 1, {0x00, 64, 64, 0, 0, 0, 1});
  TBytes halftone = RegionInfo(64, 64);
  halftone.push_back(0x00);
  // 400 x 400 cells of 64 x 64 pixels come to 655,360,000 pixels of drawing, asked for by a stream
  // of well under 200 bytes.
  for (std::uint32_t v : {400u, 400u, 0u, 0u}) PutBig32(halftone, v);
  halftone.insert(halftone.end(), {0, 0, 0, 0});
  // Segment cannot write references, so this one is built apart and patched. The count sits in the
  // top three bits of byte 5, and the referred-to number goes in before the page byte. The length
  // field counts only the data, so it stays right.
  TBytes segment;
  Segment(segment, 2, 22, 1, halftone);
  segment[5] = 1 << 5;  // one referred-to segment, number 1
  segment.insert(segment.begin() + 6, 1);
  out.insert(out.end(), segment.begin(), segment.end());
  return out;
}

// One 64 x 64 symbol placed 140,000 times (tests/data/pdf_images/jbig2).
const TBytes kManyInstances = {
    0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00,
    0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x21, 0x00, 0x00, 0x03, 0xFF, 0xFD, 0xFF, 0x02, 0xFE, 0xFE, 0xFE, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x1C, 0x14, 0x4C, 0xB3, 0xEB, 0x90, 0x0E, 0x71, 0x1F, 0xFF, 0x7F, 0x64, 0x6F,
    0xFF, 0xAC, 0x00, 0x00, 0x00, 0x02, 0x06, 0x20, 0x01, 0x01, 0x00, 0x00, 0x00, 0x33, 0x00, 0x00, 0x00, 0x40,
    0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x02, 0x22,
    0xE0, 0xA9, 0x23, 0x3A, 0x95, 0x3F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F,
    0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xEE, 0x2E, 0xCF, 0xFF, 0xAC,
};

void BM_Jbig2WorkBudget(benchmark::State& state) {
  const TScan* scan = Scan();
  if (!scan) return state.SkipWithError("tiffcp did not make the Group 4 file");
  struct TCase {
    const char* Name;
    TBytes Data;
  };
  // The names double as counter names. The loops and the seconds array count on exactly three
  // cases.
  const TCase cases[] = {{"empty_region_ms", EmptyRegionOfManyRows()},
                         {"halftone_cells_ms", ManyHalftoneCells()},
                         {"text_instances_ms", kManyInstances}};
  double seconds[3] = {0, 0, 0};
  double pageShare = 0;
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      const auto start = std::chrono::steady_clock::now();
      pdf::images::TPDFJBIG2Decoder decoder;
      // The message is compared too, so a stream refused for some other reason does not pass as
      // one stopped by the budget.
      if (decoder.Decode(cases[i].Data) || decoder.Error() != "JBIG2 image needs too much work")
        return state.SkipWithError("the work budget did not end a stream");
      seconds[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    pdf::images::TPDFJBIG2Decoder page;
    if (!page.Decode(scan->jbig2)) return state.SkipWithError("our decoder gave no page");
    // A share of 0.25 would mean that the budget covers four such pages. The value of the last
    // iteration is kept.
    pageShare = static_cast<double>(page.WorkDone()) / static_cast<double>(pdf::images::jbig2::kWorkBudget);
  }
  for (int i = 0; i < 3; ++i)
    state.counters[cases[i].Name] = 1000 * seconds[i] / static_cast<double>(state.iterations());
  state.counters["page_budget_share"] = pageShare;
}
BENCHMARK(BM_Jbig2WorkBudget)->Iterations(3)->Unit(benchmark::kMillisecond);

// Receives the encoded image and discards it, so the benchmark measures the decoder without any
// drawing behind it.
class TNullSink : public pdf::images::TImageSink {
 public:
  void DrawImageStream(std::span<const std::uint8_t> encoded, pdf::paint::TPDFPoint, pdf::paint::TPDFPoint,
                       pdf::paint::TPDFPoint) override {
    benchmark::DoNotOptimize(encoded.data());
  }
};

// The scan as an image XObject, from its stream to the stream that is drawn.
void BM_ImageDecoderScanToDrawable(benchmark::State& state) {
  const TScan* scan = Scan();
  if (!scan) return state.SkipWithError("tiffcp did not make the Group 4 file");
  pdf::reader::TPDFStructure structure;
  pdf::reader::TPDFStream* stream = structure.NewStream();
  // The size is written out as text here and has to follow kWidth and kHeight if they change. A
  // negative /K selects Group 4.
  stream->SetDictionary(pdf::reader::As<pdf::reader::TPDFDictionary>(
      structure.ParseObject("<< /Width 4960 /Height 7016 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter "
                            "/CCITTFaxDecode /DecodeParms << /K -1 /Columns 4960 >> >>")));
  stream->SetRawData(std::string(scan->g4.begin(), scan->g4.end()));
  TNullSink sink;
  for (auto _ : state) {
    // A new decoder each time, so that no iteration can reuse what an earlier one decoded.
    pdf::images::TPDFImageDecoder decoder;
    decoder.LoadImageObject(*stream);
    // The matrix stretches the image over an A4 page of 595 x 842 points.
    decoder.DrawImage(sink, {595, 0, 0, 842, 0, 0}, 0);
    if (decoder.GetEncodedSize() == 0) return state.SkipWithError("nothing to draw");
  }
}
// There is no peer in this benchmark, so its own time column is the result.
BENCHMARK(BM_ImageDecoderScanToDrawable)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
