/*
 * Draws on small bitmaps through TPDFPicasso and checks single pixels, the GDI+ calls made on the
 * way and the fallback to GDI. GDI+ is reached through the global function table Api, and Record
 * swaps some of its entries for functions that log a line in GCalls and forward to the saved
 * originals in GReal. Because this state is shared, the fixture frees the binding before and after
 * each of its tests. A page therefore has to exist before Record is called, as attaching its
 * painter fills the table.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pdf/paint/bitmap.h"
#include "pdf/paint/picasso.h"
#include "pdf/paint/png_writer.h"
#include "pdf/paint/stream_adapter.h"
#include "tests/support/test_data.h"

namespace pdf::paint {
namespace {

using gdiplus::Api;
using gdiplus::ARGB;
using gdiplus::REAL;

// TColor holds blue, green, red from high to low, so red is the low byte.
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;

// A white page with a painter attached in GDI+ mode.
struct TPage {
  // Declared before the painter, so the painter is destroyed first, while the canvas it is
  // attached to still exists.
  TBitmap Bitmap;
  TPDFPicasso Painter;
  explicit TPage(const TGDIPlusSettings& settings = {}, int w = 40, int h = 40) : Bitmap(w, h) {
    Bitmap.Fill(kWhite);
    Painter.AttachCanvasGDIPlus(Bitmap.Canvas(), settings);
  }
  // Only builds the path. The caller paints it, ends it or turns it into a clip.
  void Rect(double x0, double y0, double x1, double y1) {
    Painter.NewPath();
    Painter.MoveTo(x0, y0);
    Painter.LineTo(x1, y0);
    Painter.LineTo(x1, y1);
    Painter.LineTo(x0, y1);
    Painter.ClosePath();
  }
};

// Recorded arguments of the GDI+ calls a test replaces.
std::vector<std::string> GCalls;
// The table as it was before Record changed it; the recording functions call through it, so
// drawing still happens.
gdiplus::TFunctions GReal;

// Coordinates are cut to whole numbers to keep the expected texts short, so tests that compare
// them use points that come out whole.
gdiplus::GpStatus WINAPI RecordBezier(gdiplus::GpPath* path, float x0, float y0, float x1, float y1, float x2, float y2,
                                      float x3, float y3) {
  GCalls.push_back("bezier " + std::to_string(int(x0)) + "," + std::to_string(int(y0)) + " " + std::to_string(int(x1)) +
                   "," + std::to_string(int(y1)) + " " + std::to_string(int(x2)) + "," + std::to_string(int(y2)) + " " +
                   std::to_string(int(x3)) + "," + std::to_string(int(y3)));
  return GReal.GdipAddPathBezier(path, x0, y0, x1, y1, x2, y2, x3, y3);
}
gdiplus::GpStatus WINAPI RecordLine(gdiplus::GpPath* path, float x0, float y0, float x1, float y1) {
  GCalls.push_back("line " + std::to_string(int(x0)) + "," + std::to_string(int(y0)) + " " + std::to_string(int(x1)) +
                   "," + std::to_string(int(y1)));
  return GReal.GdipAddPathLine(path, x0, y0, x1, y1);
}
gdiplus::GpStatus WINAPI RecordSetClipRegion(gdiplus::GpGraphics* g, gdiplus::GpRegion* r, int mode) {
  GCalls.push_back("setclipregion");
  return GReal.GdipSetClipRegion(g, r, mode);
}
// Logs only the number of ramp entries, which is enough to see that a blend was set.
gdiplus::GpStatus WINAPI RecordPresetBlend(gdiplus::GpBrush* b, const gdiplus::ARGB* c, const float* p, INT n) {
  GCalls.push_back("blend " + std::to_string(n));
  return GReal.GdipSetLinePresetBlend(b, c, p, n);
}

class Painter : public testing::Test {
 protected:
  void SetUp() override {
    gdiplus::FreeGdiPlusBinding();
    GCalls.clear();
  }
  void TearDown() override { gdiplus::FreeGdiPlusBinding(); }
  // Does nothing when the recorders are already in place. Saving the table a second time would
  // make GReal point to the recorders, and they would then call themselves without end.
  void Record() {
    if (Api.GdipAddPathLine == RecordLine) return;
    GReal = Api;
    Api.GdipAddPathBezier = RecordBezier;
    Api.GdipAddPathLine = RecordLine;
    Api.GdipSetClipRegion = RecordSetClipRegion;
    Api.GdipSetLinePresetBlend = RecordPresetBlend;
  }
};

TEST_F(Painter, FillsWithAlphaThroughGdiPlus) {
  TPage page;
  ASSERT_EQ(page.Painter.Mode(), TPainterMode::GdiPlus);
  page.Painter.SetFillColor(kRed);
  page.Painter.SetFillAlpha(0.5);
  page.Rect(10, 10, 30, 30);
  page.Painter.FillPath();
  TColor inside = page.Bitmap.Pixel(20, 20);
  EXPECT_EQ(RedOf(inside), 255);
  // Alpha 128 leaves 255 - 128 = 127 of the white below.
  EXPECT_NEAR(GreenOf(inside), 127, 1);  // white under red at alpha 128
  EXPECT_NEAR(BlueOf(inside), 127, 1);
  EXPECT_EQ(page.Bitmap.Pixel(5, 5), kWhite);
  EXPECT_EQ(ToArgb(kRed, 0.5) >> 24, 128u);  // Round(127.5) = 128
}

TEST_F(Painter, QuadraticsReachGdiPlusAsCubics) {
  TPage page;
  Record();
  page.Painter.NewPath();
  page.Painter.MoveTo(0, 0);
  page.Painter.QuadCurveTo(3, 3, 6, 0);
  page.Painter.StrokePath();
  // The cubic's control points lie two thirds of the way from each end to the quadratic's one:
  // from (0, 0) to (3, 3) gives (2, 2), from (6, 0) gives (4, 2).
  EXPECT_THAT(GCalls, testing::ElementsAre("bezier 0,0 2,2 4,2 6,0"));
}

TEST_F(Painter, SingleSegmentGetsZeroLengthExtension) {
  TPage page;
  Record();
  page.Painter.SetLineWidth(4);
  page.Painter.SetLineCap(1);
  page.Painter.NewPath();
  page.Painter.MoveTo(5, 5);
  page.Painter.LineTo(30, 5);
  page.Painter.StrokePath();
  // The second line has no length and is added when a path of a single segment is stroked.
  EXPECT_THAT(GCalls, testing::ElementsAre("line 5,5 30,5", "line 30,5 30,5"));
  EXPECT_EQ(page.Bitmap.Pixel(15, 5), 0u);
}

TEST_F(Painter, ClosingASubpathReturnsToItsStart) {
  TPage page;
  Record();
  page.Painter.NewPath();
  page.Painter.MoveTo(5, 5);
  page.Painter.LineTo(30, 5);
  page.Painter.LineTo(30, 30);
  page.Painter.ClosePath();
  page.Painter.LineTo(5, 30);
  EXPECT_EQ(page.Painter.CurrentPoint().x, 5);
  // The line after ClosePath starts at (5, 5), the start of the closed part, and not at (30, 30)
  // where the last line ended.
  EXPECT_THAT(GCalls, testing::ElementsAre("line 5,5 30,5", "line 30,5 30,30", "line 5,5 5,30"));
  // Drops the path without painting it.
  page.Painter.EndPath();
}

TEST_F(Painter, ClipAppliesWhenPathEndsOrPaints) {
  // A clip on a path that is ended unpainted follows the ClipPaths switch. The clip covers the
  // left half, so the pixel at x = 30 turns blue only when the switch is off.
  for (bool clipPaths : {false, true}) {
    TGDIPlusSettings settings;
    settings.ClipPaths = clipPaths;
    TPage page(settings);
    page.Rect(0, 0, 20, 40);
    page.Painter.RequestClip(1);
    page.Painter.EndPath();
    page.Painter.SetFillColor(kBlue);
    page.Rect(0, 0, 40, 40);
    page.Painter.FillPath();
    EXPECT_EQ(page.Bitmap.Pixel(10, 10), kBlue) << clipPaths;
    EXPECT_EQ(page.Bitmap.Pixel(30, 10), clipPaths ? kWhite : kBlue) << clipPaths;
  }
  // W f clips whatever the switch says.
  TGDIPlusSettings settings;
  settings.ClipPaths = false;
  TPage page(settings);
  page.Painter.SetFillColor(kRed);
  page.Rect(0, 0, 20, 40);
  page.Painter.RequestClip(1);
  // Paints first and then clips to the same path, so the blue rectangle that follows stays within
  // x < 20.
  page.Painter.FillPath();
  page.Painter.SetFillColor(kBlue);
  page.Rect(0, 0, 40, 40);
  page.Painter.FillPath();
  EXPECT_EQ(page.Bitmap.Pixel(30, 10), kWhite);
}

TEST_F(Painter, SavedClipRegionsAreSharedUntilTheClipChanges) {
  TPage page;
  void* whole = page.Painter.SaveClipRegion();
  // As long as the clip stays the same, saving again returns the same handle and makes no new
  // region.
  EXPECT_EQ(page.Painter.SaveClipRegion(), whole);
  page.Rect(0, 0, 10, 10);
  page.Painter.RequestClip(1);
  page.Painter.EndPath();
  void* small = page.Painter.SaveClipRegion();
  EXPECT_NE(small, whole);
  Record();
  page.Painter.RestoreClipRegion(small);  // already current: no call
  EXPECT_TRUE(GCalls.empty());
  // This region differs from the current one, so exactly one GDI+ call is expected.
  page.Painter.RestoreClipRegion(whole);
  EXPECT_THAT(GCalls, testing::ElementsAre("setclipregion"));
  page.Painter.SetFillColor(kRed);
  page.Rect(0, 0, 40, 40);
  page.Painter.FillPath();
  // This pixel lies outside the small clip, so red here shows that the whole page is open again.
  EXPECT_EQ(page.Bitmap.Pixel(30, 30), kRed);
  for (int i = 0; i < 150; ++i) {  // the list grows past its first hundred
    page.Painter.RequestClip(1);
    EXPECT_NE(page.Painter.SaveClipRegion(), nullptr);
  }
}

TEST_F(Painter, AxialPatternPaintsItsRamp) {
  for (int entries : {2, 3}) {
    TPage page({}, 101, 10);
    Record();
    // The second round would otherwise count the blend call of the first as well.
    GCalls.clear();
    TPDFPattern pattern;
    pattern.Kind = TPatternKind::Axial;
    // The axis runs from (0, 0) to (100, 0); the other coordinates keep their defaults. A pixel's
    // x is thus about its percentage along the ramp.
    pattern.Coords[2] = 100;
    pattern.Ramp = {{1, 0, 0}, {0, 0, 1}};
    if (entries == 3) pattern.Ramp.insert(pattern.Ramp.begin() + 1, TRampColor{0, 1, 0});
    page.Painter.SetPatternMatrix(kIdentityMatrix);
    page.Painter.SetFillPattern(&pattern);
    page.Rect(0, 0, 101, 10);
    page.Painter.FillPath();
    TColor left = page.Bitmap.Pixel(1, 5), right = page.Bitmap.Pixel(98, 5), middle = page.Bitmap.Pixel(50, 5);
    EXPECT_GT(RedOf(left), 240);
    EXPECT_GT(BlueOf(right), 240);
    if (entries == 3) {
      EXPECT_GT(GreenOf(middle), 200);
    }
    // A ramp of two entries is expected to go through the preset blend as well, once for each
    // fill.
    EXPECT_EQ(std::count_if(GCalls.begin(), GCalls.end(), [](const std::string& s) { return s.starts_with("blend"); }),
              1);
  }
}

// A sampled function's long ramp reaches GDI+ as few entries, and still as
// the colours it held.
TEST(AxialRamp, LongRampsShrinkWithoutChangingTheirColours) {
  std::vector<ARGB> colors;
  std::vector<REAL> positions;
  std::vector<TRampColor> straight;
  straight.reserve(5120);
  // Runs from blue to red in equal steps, so every entry between the ends lies on the straight
  // line and can go.
  for (int i = 0; i < 5120; ++i) straight.push_back({i / 5119.0, 0, 1 - i / 5119.0});
  SimplifyRamp(straight, colors, positions);
  // ARGB has red above blue, the reverse of TColor: the first entry is opaque blue, the last
  // opaque red.
  EXPECT_EQ(colors, (std::vector<ARGB>{0xFF0000FF, 0xFFFF0000}));
  EXPECT_EQ(positions, (std::vector<REAL>{0, 1}));

  std::vector<TRampColor> wave;  // red rises and falls twice
  wave.reserve(5120);
  for (int i = 0; i < 5120; ++i) wave.push_back({0.5 + 0.5 * std::sin(i * 4 * 3.14159265 / 5119), 0.2, 0.2});
  SimplifyRamp(wave, colors, positions);
  ASSERT_LE(colors.size(), 256u);
  // A wave cannot be drawn with a handful of straight pieces. A very small count would mean that
  // its turns were lost.
  EXPECT_GT(colors.size(), 8u);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  for (int i = 0; i < 5120; i += 37) {
    const double t = i / 5119.0;
    // Finds the piece of the reduced ramp that holds t: the first position beyond t is its right
    // end. The index is kept between 1 and the last entry, so that k - 1 and k are both valid at
    // the ends of the ramp.
    const auto next = std::upper_bound(positions.begin(), positions.end(), static_cast<REAL>(t));
    const std::size_t k =
        std::min<std::size_t>(std::max<std::ptrdiff_t>(next - positions.begin(), 1), colors.size() - 1);
    const double f = (t - positions[k - 1]) / (positions[k] - positions[k - 1]);
    // Rebuilds the colour as GDI+ would blend it and allows it to be off by 2 of 255 from the
    // original.
    const double red = ((colors[k - 1] >> 16) & 0xFF) * (1 - f) + ((colors[k] >> 16) & 0xFF) * f;
    EXPECT_NEAR(red, wave[static_cast<std::size_t>(i)].r * 255, 2.0) << "at " << t;
  }

  SimplifyRamp({{1, 0, 0}}, colors, positions);
  // A ramp of one colour has no second end and stays one entry.
  EXPECT_EQ(colors, (std::vector<ARGB>{0xFFFF0000}));
}

TEST_F(Painter, StrokesWithAPatternPen) {
  TPage page({}, 101, 20);
  TPDFPattern pattern;
  pattern.Kind = TPatternKind::Axial;
  pattern.Coords[2] = 100;
  pattern.Ramp = {{1, 0, 0}, {0, 0, 1}};
  page.Painter.SetStrokeColor(0);
  page.Painter.SetPatternMatrix(kIdentityMatrix);
  // Set after the black stroke colour, and it takes over from it: the line shows the ramp.
  page.Painter.SetStrokePattern(&pattern);
  page.Painter.SetLineWidth(10);
  page.Painter.NewPath();
  page.Painter.MoveTo(0, 10);
  page.Painter.LineTo(101, 10);
  page.Painter.StrokePath();
  TColor left = page.Bitmap.Pixel(2, 10), right = page.Bitmap.Pixel(97, 10);
  // The pixel at x = 2 is 2 percent along the ramp, so it is nearly but not fully red; the limits
  // leave room for that and for rounding.
  EXPECT_GT(RedOf(left), 220);
  EXPECT_LT(BlueOf(left), 40);
  EXPECT_GT(BlueOf(right), 220);
  EXPECT_LT(RedOf(right), 40);
  // The pen is 10 wide around y = 10 and reaches from 5 to 15, so y = 1 stays untouched.
  EXPECT_EQ(page.Bitmap.Pixel(50, 1), kWhite);
}

TEST_F(Painter, DrawsPngStreamsAndTranscodes) {
  TPixelImage source(2, 2, 0);
  // Pixels are stored blue, green, red: byte 2 is the red of the first pixel and byte 3 the blue
  // of the second.
  for (int y = 0; y < 2; ++y) source.Row(y)[2] = 255, source.Row(y)[3] = 255;  // red, blue columns
  TPNGWriter writer(source.View());
  TGDIPlusSettings nearest;
  // Without smoothing each source pixel becomes an even block 20 wide. Blending would mix red and
  // blue at the points checked.
  nearest.AntiAlias = false;
  TPage page(nearest);
  page.Painter.DrawImageStream(writer.Save(), 1, false, 0, 0, 40, 40);
  EXPECT_EQ(page.Bitmap.Pixel(5, 20), kRed);
  EXPECT_EQ(page.Bitmap.Pixel(35, 20), kBlue);
  std::vector<std::uint8_t> bmp;
  ASSERT_TRUE(page.Painter.TranscodeImageStream(writer.Save(), bmp, page.Painter.BmpEncoder()));
  ASSERT_GT(bmp.size(), 2u);
  // BMP files begin with the letters BM.
  EXPECT_EQ(bmp[0], 'B');
  page.Painter.DrawImageStream({1, 2, 3}, 1, false, 0, 0, 40, 40);  // not an image: nothing, no error
  EXPECT_EQ(page.Bitmap.Pixel(5, 20), kRed);
}

TEST_F(Painter, DrawsBitmapsInBothModesAndKeysColours) {
  TPixelImage source(2, 1, 0);
  source.Row(0)[2] = 255;  // red, then blue
  source.Row(0)[3] = 255;
  TGDIPlusSettings nearest;
  nearest.AntiAlias = false;
  TPage plus(nearest);
  plus.Painter.DrawBitmap(source.View(), 0, 0, 40, 40);
  EXPECT_EQ(plus.Bitmap.Pixel(5, 5), kRed);
  EXPECT_EQ(plus.Bitmap.Pixel(35, 5), kBlue);

  // Red is keyed out: the page shows through on the left.
  TPage keyed(nearest);
  TPNGWriter writer(source.View());
  // Both ends of the key range are red, so only that exact colour drops out. The last six numbers
  // are three corners: top left, top right and bottom left.
  keyed.Painter.DrawImageStreamColorKeyed(writer.Save(), 2, 1, kRed, kRed, 0, 0, 40, 0, 0, 40);
  EXPECT_EQ(keyed.Bitmap.Pixel(5, 5), kWhite);
  EXPECT_EQ(keyed.Bitmap.Pixel(35, 5), kBlue);

  TBitmap bitmap(40, 40);
  bitmap.Fill(kWhite);
  TPDFPicasso gdi;
  gdi.AttachCanvasGDI(bitmap.Canvas());
  gdi.DrawBitmap(source.View(), 0, 0, 40, 40);
  EXPECT_EQ(bitmap.Pixel(5, 5), kRed);
  EXPECT_EQ(bitmap.Pixel(35, 5), kBlue);
  // Passes if the call returns without an exception.
  gdi.DrawImageStream(writer.Save(), 1, false, 0, 0, 40, 40);  // GDI draws no encoded images
}

TEST_F(Painter, EncodersMatchTheirMimeTypeExactly) {
  TPage page;  // binds and starts GDI+
  CLSID bmp{}, none{};
  EXPECT_TRUE(gdiplus::FindImageEncoder(L"image/bmp", bmp));
  // The MIME type is compared with its case. A failed search leaves the CLSID as it was, which the
  // comparison with untouched confirms.
  EXPECT_FALSE(gdiplus::FindImageEncoder(L"image/BMP", none));
  EXPECT_TRUE(IsEqualCLSID(bmp, page.Painter.BmpEncoder()));
  CLSID untouched{};
  EXPECT_TRUE(IsEqualCLSID(none, untouched));
  // A one-frame image has only page 1.
  TPixelImage pixel(1, 1);
  std::vector<std::uint8_t> encoded = EncodeBmp24(pixel.View());
  auto stream = std::make_shared<TMemoryStream>(encoded);
  // GDI+ may read from the stream as long as the image exists, so the adapter and the stream are
  // kept until after GdipDisposeImage.
  TAdapterHolder adapter(TImageBytesStreamAdapter::Create(stream));
  gdiplus::GpImage* image = nullptr;
  ASSERT_EQ(Api.GdipLoadImageFromStream(adapter.get(), &image), gdiplus::Ok);
  // Pages count from 1, so 0 and one past the last page are both refused.
  EXPECT_EQ(gdiplus::SelectImageFrame(image, 0), gdiplus::GenericError);
  EXPECT_EQ(gdiplus::SelectImageFrame(image, 2), gdiplus::GenericError);
  EXPECT_EQ(gdiplus::SelectImageFrame(image, 1), gdiplus::Ok);
  Api.GdipDisposeImage(image);
}

TEST_F(Painter, FallsBackToGdiWhenAnExportIsMissing) {
  TGDIPlusSettings settings;
  // A library that can be loaded but lacks a function the painter needs.
  settings.LibraryName = (test_support::BinaryFolder() / "partial_gdiplus.dll").wstring();
  TPage page(settings);
  EXPECT_EQ(gdiplus::BindingState(), gdiplus::TBindingState::ExportMissing);
  ASSERT_EQ(page.Painter.Mode(), TPainterMode::Gdi);
  page.Painter.SetFillColor(kRed);
  page.Painter.SetFillAlpha(0.5);  // GDI has no alpha
  page.Rect(10, 10, 30, 30);
  page.Painter.FillPath();
  // Full red, where alpha 0.5 would have given a mix with white: the alpha is ignored in this
  // mode.
  EXPECT_EQ(page.Bitmap.Pixel(20, 20), kRed);
  EXPECT_EQ(page.Bitmap.Pixel(5, 5), kWhite);
  // The binding stays incomplete until it is freed: the next painter falls back too.
  TPage next;
  EXPECT_EQ(next.Painter.Mode(), TPainterMode::Gdi);
}

// GDI+ gets a dash list that already begins at the phase. For {2, 1} and phase 0.5 the rest of the
// dash is 1.5, then the gap 1 and the first part 0.5. A gap of 0.01 closes the list and is taken
// off the 1.5, so the total stays 3.
TEST(DashPattern, StartsAtItsPhaseWithoutTheOffset) {
  struct TCase {
    std::vector<float> Dashes;
    // Taken modulo the pattern's length: with {2, 1}, 3.5 acts like 0.5 and -0.5 like 2.5.
    double Phase;
    std::vector<REAL> Lengths;
    // Stays 0 unless the phase falls in a gap, because a list cannot begin with a gap.
    REAL Offset;
  } cases[] = {
      {{2, 1}, 0, {2, 1}, 0},
      // Inside a dash: its rest, the gap, its first part and a gap of
      // nothing, which comes off the longest length.
      {{2, 1}, 0.5, {1.49f, 1, 0.5f, 0.01f}, 0},
      {{2, 1}, 3.5, {1.49f, 1, 0.5f, 0.01f}, 0},
      {{1, 2, 3, 4}, 4, {2, 3.99f, 1, 2, 1, 0.01f}, 0},
      {{3}, 1, {2, 2.99f, 1, 0.01f}, 0},  // an odd pattern repeats once
      // Inside a gap only the offset can say it.
      {{2, 1}, 2.5, {2, 1}, 2.5f},
      {{2, 1}, -0.5, {2, 1}, 2.5f},
  };
  for (const TCase& c : cases) {
    TDashPattern got = DashesFromPhase(c.Dashes, c.Phase);
    // Pointwise also fails when the two lists differ in length.
    EXPECT_THAT(got.Lengths, testing::Pointwise(testing::FloatNear(1e-5f), c.Lengths)) << c.Phase;
    EXPECT_NEAR(got.Offset, c.Offset, 1e-5) << c.Phase;
  }
}

TEST_F(Painter, OnlyTheRequiredExportsDecideCompleteness) {
  // The stand-in has every required export and none of the extras.
  EXPECT_EQ(gdiplus::GdiPlusBinding((test_support::BinaryFolder() / "required_gdiplus.dll").wstring()),
            gdiplus::TBindingState::Complete);
  EXPECT_NE(Api.GdipSetPenTransform, nullptr);
  // Optional functions stay null while the binding still counts as complete, so code that uses
  // them has to check first.
  EXPECT_EQ(Api.GdipCreatePen2, nullptr);
  EXPECT_EQ(Api.GdipDeleteMatrix, nullptr);
}

TEST_F(Painter, MissingLibraryRetriesBesideTheModuleOnly) {
  for (const wchar_t* name : {L"no-such-gdiplus.dll", kLazyInit}) {
    // Frees the first round's failed binding, so that the second name is tried afresh.
    gdiplus::FreeGdiPlusBinding();
    TGDIPlusSettings settings;
    settings.LibraryName = name;
    TPage page(settings);
    // No gdiplus.dll lies beside the test program, so the retry fails as well.
    EXPECT_EQ(gdiplus::BindingState(), gdiplus::TBindingState::LibraryMissing);
    EXPECT_EQ(page.Painter.Mode(), TPainterMode::Gdi);
  }
}

}  // namespace
}  // namespace pdf::paint
