/*
 * Small two-colour PNGs have their palettes patched in place by PatchPalette, and the external
 * pngcheck program, which has to be on the search path, judges the result. Pngcheck saves the
 * bytes to a temporary file and returns the tool's report as text; Entry and Alpha build the lines
 * that ExpectReport looks for in it. The commands in a test run in order on one PNG and one
 * TPaletteMemory, so a step depends on those before it. The last test goes through
 * TPDFImageDecoder instead and captures what it draws with a recording sink.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/images/image_decoder.h"
#include "pdf/images/png_palette.h"
#include "pdf/reader/object.h"
#include "pdf/reader/structure.h"
#include "tests/support/test_data.h"

namespace pdf::images {
namespace {

using TBytes = std::vector<std::uint8_t>;

// What pngcheck reports of a PNG: its palette, its transparency and whether
// every chunk's CRC holds.
std::string Pngcheck(const TBytes& png) {
  test_support::TTempFolder folder;
  const auto file = folder / "image.png";
  const auto report = folder / "report.txt";
  {
    // The inner block closes the stream, so the whole PNG is written out before pngcheck opens the
    // file.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  std::string command = "pngcheck -vp \"" + file.string() + "\" > \"" + report.string() + "\" 2>&1";
  // The exit status isn't used: if the tool can't run, the report lacks "No errors detected" and
  // ExpectReport fails.
  std::system(command.c_str());
  std::ifstream in(report);
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

// The padding has to match pngcheck's columns, because the line is searched for as plain text:
// Entry(1, 255, 0, 0) gives "1:  (255,  0,  0)".
std::string Entry(int index, int r, int g, int b) {
  char line[64];
  std::snprintf(line, sizeof line, "%d:  (%3d,%3d,%3d)", index, r, g, b);
  return line;
}

std::string Alpha(int index, int alpha) {
  char line[64];
  std::snprintf(line, sizeof line, "%d:  %3d = 0x%02x", index, alpha, alpha);
  return line;
}

void ExpectReport(const std::string& report, const std::vector<std::string>& lines, bool transparency) {
  EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
  for (const std::string& line : lines) EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  std::size_t first = report.find("chunk tRNS");
  EXPECT_EQ(first != std::string::npos, transparency) << report;
  // A second tRNS chunk would mean that a patch added one instead of writing over the first.
  if (first != std::string::npos) {
    EXPECT_EQ(report.find("chunk tRNS", first + 1), std::string::npos) << report;
  }
}

TEST(PaletteCommands, RecolourTwoEntriesAsPngcheckReadsThem) {
  // Four pixels take the top four bits of each row's byte, so the rows are 1010 and 0101.
  const std::uint8_t rows[2] = {0xA0, 0x50};
  TBytes png = EncodeBilevelPng(rows, 4, 2, {0, 0, 0}, {255, 255, 255});
  TPaletteMemory memory;
  ExpectReport(Pngcheck(png), {"1-bit palette", Entry(0, 0, 0, 0), Entry(1, 255, 255, 255)}, false);

  ASSERT_TRUE(PatchPalette(png, TPaletteCommand::SetTrans, 0x0000FF, memory));  // red
  ExpectReport(Pngcheck(png), {Entry(0, 0, 0, 0), Entry(1, 255, 0, 0), Alpha(0, 0), Alpha(1, 255)}, true);
  // Reset brings back the white that entry 1 had before SetTrans, but the transparency chunk stays
  // in the file, hence the true below.
  ASSERT_TRUE(PatchPalette(png, TPaletteCommand::Reset, 0, memory));
  ExpectReport(Pngcheck(png), {Entry(0, 0, 0, 0), Entry(1, 255, 255, 255), Alpha(0, 0)}, true);
  // a second SetTrans writes over the first transparency chunk
  ASSERT_TRUE(PatchPalette(png, TPaletteCommand::SetTrans, 0xFF8000, memory));
  // Red is the low byte of a colour value, so 0xFF8000 becomes the palette entry (0, 128, 255).
  ExpectReport(Pngcheck(png), {Entry(1, 0, 128, 255), Alpha(0, 0), Alpha(1, 255)}, true);
  ASSERT_TRUE(PatchPalette(png, TPaletteCommand::Swap, 0, memory));
  ExpectReport(Pngcheck(png), {Entry(0, 0, 128, 255), Entry(1, 0, 0, 0)}, true);

  // entry 0 not black: it takes the colour and entry 1 turns transparent
  TBytes inverse = EncodeBilevelPng(rows, 4, 2, {255, 255, 255}, {0, 0, 0});
  ASSERT_TRUE(PatchPalette(inverse, TPaletteCommand::SetTrans, 0x00FF00, memory));
  ExpectReport(Pngcheck(inverse), {Entry(0, 0, 255, 0), Entry(1, 0, 0, 0), Alpha(0, 255), Alpha(1, 0)}, true);
}

// A PNG chunk with its CRC.
void PutChunk(TBytes& out, const char* type, const TBytes& data) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(data.size() >> shift));
  // The CRC covers the type and the data but not the length, so its start is marked after the
  // length is written.
  std::size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, out.data() + at, static_cast<uInt>(4 + data.size()));
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(crc >> shift));
}

TEST(PaletteCommands, LeaveOtherPalettesAlone) {
  TBytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Width 2, height 1, two bits a pixel, colour type 3 (palette).
  PutChunk(png, "IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 0, 0, 0});
  PutChunk(png, "PLTE", {0, 0, 0, 255, 255, 255, 255, 0, 0});
  // Filter byte 0, then 0x60, whose top bits 01 10 pick entries 1 and 2.
  TBytes raw = {0, 0x60};
  // compressBound gives only an upper limit; compress stores the real length in size, and the
  // resize cuts the rest off.
  uLongf size = compressBound(2);
  TBytes packed(size);
  compress(packed.data(), &size, raw.data(), 2);
  packed.resize(size);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  ExpectReport(Pngcheck(png), {"3 palette entries"}, false);
  const TBytes before = png;
  TPaletteMemory memory;
  for (TPaletteCommand command : {TPaletteCommand::Swap, TPaletteCommand::SetTrans, TPaletteCommand::Reset})
    EXPECT_FALSE(PatchPalette(png, command, 0x0000FF, memory));
  EXPECT_EQ(png, before);
}

class TRecordingSink : public TImageSink {
 public:
  void DrawImageStream(std::span<const std::uint8_t> encoded, paint::TPDFPoint, paint::TPDFPoint,
                       paint::TPDFPoint) override {
    // A span owns nothing and the decoder recolours its stream again for the next draw, so each
    // draw is kept as a copy.
    Drawn.emplace_back(encoded.begin(), encoded.end());
  }
  std::vector<TBytes> Drawn;
};

// An image mask drawn twice in two fill colours shows each colour once, and
// its stream goes back to the colours it had between the draws.
TEST(PaletteCommands, StencilMaskDrawsInEachFillColour) {
  reader::TPDFStructure structure;
  reader::TPDFStream* stream = structure.NewStream();
  stream->SetDictionary(
      reader::As<reader::TPDFDictionary>(structure.ParseObject("<< /Width 4 /Height 1 /ImageMask true >>")));
  stream->SetRawData(std::string(1, '\x50'));
  TPDFImageDecoder decoder;
  decoder.LoadImageObject(*stream);
  ASSERT_EQ(decoder.EncodedKind(), TEncodedKind::Png);
  TRecordingSink sink;
  decoder.DrawImage(sink, {}, 0x0000FF);
  decoder.DrawImage(sink, {}, 0x00FF00);
  ASSERT_EQ(sink.Drawn.size(), 2u);
  ExpectReport(Pngcheck(sink.Drawn[0]), {Entry(0, 0, 0, 0), Entry(1, 255, 0, 0), Alpha(0, 0), Alpha(1, 255)}, true);
  ExpectReport(Pngcheck(sink.Drawn[1]), {Entry(0, 0, 0, 0), Entry(1, 0, 255, 0), Alpha(0, 0), Alpha(1, 255)}, true);
  // After both draws entry 1 is white again, while the transparency chunk from the first draw
  // remains.
  ExpectReport(Pngcheck(decoder.Encoded()), {Entry(0, 0, 0, 0), Entry(1, 255, 255, 255)}, true);
  EXPECT_EQ(decoder.PaletteMemory().FResetEntry1, (TPaletteEntry{255, 255, 255}));
}

}  // namespace
}  // namespace pdf::images
