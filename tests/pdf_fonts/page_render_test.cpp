// Pages with each kind of font, rendered through the renderer with text
// showing, against pdftoppm's rendering of the same pages with the same
// installed fonts (mutool's for the CFF font without /Widths, whose glyphs
// advance by the program's widths and whose missing period draws .notdef).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "pdf/fonts/gdi_installed_fonts.h"
#include "pdf/fonts/inflate.h"
#include "pdf/fonts/truetype_parser.h"
#include "pdf/paint/memory_stream.h"
#include "pdf/render/text_showing.h"
#include "pdf/render/toolkit.h"
#include "tests/support/test_data.h"

namespace pdf::render {
namespace {

constexpr int kDpi = 200;  // thin strokes survive the painter without anti-aliasing
constexpr int kInk = 128;  // gray levels below this count as ink

struct TGrayImage {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Pixels;
  bool Ink(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x] < kInk; }
};

TGrayImage FromPgm(const std::string& pgm) {
  TGrayImage image;
  std::size_t at = 0;
  auto field = [&]() {
    while (at < pgm.size() && std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
    std::size_t start = at;
    while (at < pgm.size() && !std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
    return pgm.substr(start, at - start);
  };
  if (field() != "P5") return image;
  image.Width = std::stoi(field());
  image.Height = std::stoi(field());
  field();
  ++at;
  image.Pixels.assign(pgm.begin() + static_cast<std::ptrdiff_t>(at), pgm.end());
  return image;
}

TGrayImage FromBmp(const std::vector<std::uint8_t>& bmp) {
  TGrayImage image;
  if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return image;
  auto u32 = [&](std::size_t at) {
    return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | std::uint32_t(bmp[at + 3]) << 24;
  };
  const std::uint32_t offset = u32(10);
  const auto width = static_cast<std::int32_t>(u32(18)), height = static_cast<std::int32_t>(u32(22));
  const int rows = std::abs(height);
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
  if (bmp.size() < offset + stride * rows) return image;
  image.Width = width;
  image.Height = rows;
  image.Pixels.resize(static_cast<std::size_t>(width) * rows);
  for (int y = 0; y < rows; ++y) {
    const std::size_t row = offset + stride * (height > 0 ? rows - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &bmp[row + 3 * x];
      image.Pixels[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>((p[0] * 114 + p[1] * 587 + p[2] * 299) / 1000);
    }
  }
  return image;
}

TGrayImage Render(const std::string& name, std::string& error) {
  TPDFToolkitCore toolkit;
  toolkit.Extensions.MakeText = MakeTextShowing;
  if (toolkit.OpenFile(test_support::TestData("pdf_fonts/pages/" + name + ".pdf"), u"") != 1) return {};
  paint::TMemoryStream stream;
  toolkit.RenderPageImage(kDpi, 1, stream);
  error = toolkit.LastRenderError();
  return FromBmp(stream.Bytes());
}

struct TLineInk {
  int Count = 0, First = -1, Last = -1;
};

// The ink of row y (or, transposed, of column y).
TLineInk LineInk(const TGrayImage& image, int y, bool columns) {
  TLineInk line;
  const int length = columns ? image.Height : image.Width;
  if (y < 0 || y >= (columns ? image.Width : image.Height)) return line;
  for (int x = 0; x < length; ++x)
    if (columns ? image.Ink(y, x) : image.Ink(x, y))
      line.Count++, line.Last = x, line.First = line.First < 0 ? x : line.First;
  return line;
}

// Line by line, each row (and each column) of pixels must carry about as
// much ink as the same line of pdftoppm's page, or as a neighbour (the two
// round the page matrix to pixels a line apart), over the same extent. The
// painter draws without anti-aliasing, so a thin stroke at the edge of a
// pixel may fall to either side: up to one line in six may differ (thin
// serifs at 10 points reach one in nine), while a wrong,
// missing or misplaced glyph makes many differ.
void ExpectSameLines(const TGrayImage& ours, const TGrayImage& theirs, bool columns, const std::string& name) {
  ASSERT_EQ(ours.Width, theirs.Width) << name;
  ASSERT_EQ(ours.Height, theirs.Height) << name;
  const int lines = columns ? ours.Width : ours.Height;
  int total = 0, totalTheirs = 0, inkLines = 0, badLines = 0;
  std::string examples;
  for (int y = 0; y < lines; ++y) {
    const TLineInk a = LineInk(ours, y, columns);
    const TLineInk same = LineInk(theirs, y, columns);
    total += a.Count;
    totalTheirs += same.Count;
    if (a.Count > 0 || same.Count > 0) ++inkLines;
    bool matched = false;
    for (int dy = -1; dy <= 1 && !matched; ++dy) {
      const TLineInk b = LineInk(theirs, y + dy, columns);
      const bool inkClose = std::abs(a.Count - b.Count) <= 4 + b.Count / 4;
      // The edge lines of a stroke carry a few pixels either way; their extent says little.
      const bool fewPixels = std::min(a.Count, b.Count) <= 8;
      const bool extentClose = fewPixels || (std::abs(a.First - b.First) <= 3 && std::abs(a.Last - b.Last) <= 3);
      matched = inkClose && extentClose;
    }
    if (!matched && ++badLines <= 3)
      examples += " " + std::to_string(y) + ":" + std::to_string(a.Count) + "/" + std::to_string(same.Count);
  }
  EXPECT_GT(totalTheirs, 200) << name;
  EXPECT_NEAR(total, totalTheirs, totalTheirs / 8.0) << name;
  EXPECT_LE(badLines * 6, inkLines) << name << (columns ? " columns" : " rows") << " differ at" << examples;
}

TEST(PageRendering, EachFontKindMatchesPdftoppmLineByLine) {
  for (const char* name : {"stsong-ucs2", "simsun-gbk", "identity-subset", "identity-vertical", "vertical-wmode",
                           "type1-embedded", "cid-cff", "latin-fonts", "text-rules", "cff-no-widths"}) {
    std::string error;
    const TGrayImage ours = Render(name, error);
    EXPECT_EQ(error, "") << name;
    const auto reference = test_support::ReadTestData(std::string("pdf_fonts/pages/") + name + ".pgm.z");
    const TGrayImage theirs = FromPgm(fonts::InflateData(reference));
    ExpectSameLines(ours, theirs, false, name);
    ExpectSameLines(ours, theirs, true, name);
  }
}

// The machine's fonts as the test set-up gives them to Wine: Arial and
// SimSun by their Windows names.
TEST(InstalledFonts, FamiliesFilesAndOutlinesThroughGdi) {
  fonts::TGdiInstalledFonts installed;
  const auto& latin = installed.Families(1);
  EXPECT_TRUE(std::is_sorted(latin.begin(), latin.end()));
  EXPECT_EQ(&installed.Families(1), &latin);  // enumerated once
  const auto& chinese = installed.Families(134);
  EXPECT_FALSE(chinese.empty());
  std::uint32_t bias = 1;
  const auto data = installed.FontData({"Arial", false, false, 1}, bias);
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(bias, 0u);
  fonts::TPDFTrueTypeParser parser;
  parser.LoadFromText(data);
  EXPECT_GT(parser.GetGlyphCount(), 100);
  const auto letter = installed.GlyphOutline({"Arial", false, false, 1}, 'O');
  ASSERT_EQ(letter.size(), 2u);  // the outer and the inner contour
  double top = 0;
  for (const auto& contour : letter)
    for (const auto& segment : contour.Segments) top = std::max(top, segment.Y3);
  EXPECT_NEAR(top, 698.2, 0.5);  // the font file says 1430 of 2048: an em of 1000 units, y upwards
  EXPECT_TRUE(installed.GlyphOutline({"Arial", false, false, 1}, ' ').empty());
  EXPECT_FALSE(installed.GlyphOutline({chinese.front(), false, false, 134}, 0x4E2D).empty());
}

}  // namespace
}  // namespace pdf::render
