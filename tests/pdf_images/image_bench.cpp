// A 600 dpi A4 bilevel scan (4960 x 7016): Group 4 fax data decoded by our
// decoder and by libtiff's tiffcp, the same data as a JBIG2 MMR region by
// our decoder and by jbig2dec, and the whole image decoder from stream to
// drawable stream. The outside tools run in the same process run, so the
// ratios come out of one report.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "pdf/images/ccitt_decoder.h"
#include "pdf/images/image_decoder.h"
#include "pdf/images/jbig2_decoder.h"
#include "pdf/reader/object.h"
#include "pdf/reader/structure.h"

namespace {

using TBytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr int kWidth = 4960;
constexpr int kHeight = 7016;

// Lines of word-like blocks with ragged edges, as a typed page scans.
TBytes ScanRows() {
  const int rowBytes = (kWidth + 7) / 8;
  TBytes rows(static_cast<std::size_t>(rowBytes) * kHeight, 0);
  std::mt19937 random(11);
  for (int line = 300; line + 60 < kHeight - 300; line += 100) {
    for (int x = 300; x < kWidth - 300;) {
      int word = 80 + static_cast<int>(random() % 400);
      for (int y = line; y < line + 60; ++y)
        for (int px = x; px < std::min(x + word, kWidth - 300); ++px)
          if ((px / 9 + y / 13) % 3 != 0 || random() % 7 == 0) rows[y * rowBytes + px / 8] |= 0x80 >> (px % 8);
      x += word + 40;
    }
  }
  return rows;
}

TBytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const TBytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t Little(const TBytes& d, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | d[at + i];
  return v;
}

// The scan as Group 4 data written by tiffcp: the file and its one strip.
struct TScan {
  ~TScan() {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
  fs::path Folder;
  fs::path Tiff;
  TBytes G4;
};

const TScan& Scan() {
  static const TScan scan = [] {
    TScan s;
    s.Folder = fs::temp_directory_path() / ("image_bench_" + std::to_string(::getpid()));
    fs::create_directories(s.Folder);
    TBytes pbm;
    std::string header = "P4\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n";
    pbm.assign(header.begin(), header.end());
    TBytes rows = ScanRows();
    pbm.insert(pbm.end(), rows.begin(), rows.end());
    WriteFile(s.Folder / "scan.pbm", pbm);
    s.Tiff = s.Folder / "scan_g4.tif";
    std::string command = "ppm2tiff \"" + (s.Folder / "scan.pbm").string() + "\" \"" +
                          (s.Folder / "scan.tif").string() + "\" && tiffcp -s -r " + std::to_string(kHeight) +
                          " -c g4 \"" + (s.Folder / "scan.tif").string() + "\" \"" + s.Tiff.string() + "\"";
    if (std::system(command.c_str()) != 0) std::abort();
    TBytes tiff = ReadFile(s.Tiff);
    // one strip: tags 273 and 279
    std::size_t ifd = Little(tiff, 4, 4);
    std::size_t count = Little(tiff, ifd, 2), offset = 0, length = 0;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t entry = ifd + 2 + 12 * i;
      int tag = static_cast<int>(Little(tiff, entry, 2));
      int type = static_cast<int>(Little(tiff, entry + 2, 2));
      std::uint32_t value = Little(tiff, entry + 8, type == 3 ? 2 : 4);
      if (tag == 273) offset = value;
      if (tag == 279) length = value;
    }
    s.G4.assign(tiff.begin() + static_cast<std::ptrdiff_t>(offset),
                tiff.begin() + static_cast<std::ptrdiff_t>(offset + length));
    return s;
  }();
  return scan;
}

void PutBig(TBytes& out, std::uint32_t v, int size) {
  for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Embedded JBIG2: page information and one immediate generic region, MMR coded.
TBytes Jbig2Segments() {
  TBytes out;
  auto segment = [&](std::uint32_t number, std::uint8_t type, const TBytes& data) {
    PutBig(out, number, 4);
    out.push_back(type);
    out.push_back(0);
    out.push_back(1);
    PutBig(out, static_cast<std::uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
  };
  TBytes page;
  PutBig(page, kWidth, 4), PutBig(page, kHeight, 4), PutBig(page, 0, 4), PutBig(page, 0, 4);
  page.push_back(0), PutBig(page, 0, 2);
  segment(0, 48, page);
  TBytes region;
  PutBig(region, kWidth, 4), PutBig(region, kHeight, 4), PutBig(region, 0, 4), PutBig(region, 0, 4);
  region.push_back(0);
  region.push_back(1);  // MMR
  region.insert(region.end(), Scan().G4.begin(), Scan().G4.end());
  segment(1, 38, region);
  return out;
}

void OurGroup4(benchmark::State& state) {
  const TBytes& data = Scan().G4;
  TBytes buffer(static_cast<std::size_t>((kWidth + 7) / 8) * kHeight);
  for (auto _ : state) {
    std::fill(buffer.begin(), buffer.end(), 0);
    pdf::images::TCCITTDecoder decoder(kWidth, false, false, 1, kHeight);
    if (!decoder.DecodeG4(buffer, data)) state.SkipWithError("decoding failed");
  }
}
BENCHMARK(OurGroup4)->Unit(benchmark::kMillisecond);

// tiffcp decoding the same strip into an uncompressed TIFF.
void TiffcpGroup4(benchmark::State& state) {
  const TScan& scan = Scan();
  std::string command =
      "tiffcp -c none \"" + scan.Tiff.string() + "\" \"" + (scan.Folder / "plain.tif").string() + "\"";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("tiffcp failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(TiffcpGroup4)->Unit(benchmark::kMillisecond)->UseManualTime();

void OurJbig2(benchmark::State& state) {
  const TBytes data = Jbig2Segments();
  for (auto _ : state) {
    pdf::images::TJBIG2Decoder decoder;
    if (!decoder.Decode(data)) state.SkipWithError("decoding failed");
  }
}
BENCHMARK(OurJbig2)->Unit(benchmark::kMillisecond);

// jbig2dec reads the same segments behind a file header.
void Jbig2dec(benchmark::State& state) {
  const TScan& scan = Scan();
  TBytes file = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01};
  PutBig(file, 1, 4);
  TBytes segments = Jbig2Segments();
  file.insert(file.end(), segments.begin(), segments.end());
  WriteFile(scan.Folder / "scan.jb2", file);
  std::string command = "jbig2dec -q -o \"" + (scan.Folder / "jbig2dec.pbm").string() + "\" \"" +
                        (scan.Folder / "scan.jb2").string() + "\"";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("jbig2dec failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(Jbig2dec)->Unit(benchmark::kMillisecond)->UseManualTime();

class TNullSink : public pdf::images::TImageSink {
 public:
  void DrawImageStream(std::span<const std::uint8_t> encoded, pdf::paint::TPDFPoint, pdf::paint::TPDFPoint,
                       pdf::paint::TPDFPoint) override {
    benchmark::DoNotOptimize(encoded.data());
  }
};

// The image XObject from its stream to the stream that is drawn.
void DecoderScanToDrawable(benchmark::State& state) {
  pdf::reader::TPDFStructure structure;
  pdf::reader::TPDFStream* stream = structure.NewStream();
  stream->SetDictionary(pdf::reader::As<pdf::reader::TPDFDictionary>(
      structure.ParseObject("<< /Width 4960 /Height 7016 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter "
                            "/CCITTFaxDecode /DecodeParms << /K -1 /Columns 4960 >> >>")));
  stream->SetRawData(std::string(Scan().G4.begin(), Scan().G4.end()));
  TNullSink sink;
  for (auto _ : state) {
    pdf::images::TPDFImageDecoder decoder;
    decoder.LoadImageObject(*stream);
    decoder.DrawImage(sink, {595, 0, 0, 842, 0, 0}, 0);
  }
}
BENCHMARK(DecoderScanToDrawable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
