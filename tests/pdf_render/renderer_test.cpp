/*
 * Renders small generated PDF pages and checks single pixels, bitmap sizes, error texts and what
 * the handlers receive. A test usually fills in a one-page document, builds it to a string and
 * gives it to a shared helper, which loads it, runs the renderer and copies mode, error and pixels
 * into a result that outlives the renderer. The handlers belong to the test, which reads them
 * after the helper returns. Two checks load the document themselves: one expects an exception, the
 * other looks up an inherited page entry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/paint/gdiplus_binding.h"
#include "pdf/reader/document.h"
#include "pdf/render/render_driver.h"
#include "pdf/render/renderer.h"
#include "pdf/render/toolkit.h"
#include "tests/pdf_render/pdf_maker.h"

namespace pdf::render {
namespace {

using paint::TColor;
using testing_support::TOnePage;

// A copy of what a rendering left behind. Pixels holds the rows from top to bottom, each Width
// long, so pixel (x, y) is at y * Width + x.
struct TRendered {
  paint::TPainterMode Mode = paint::TPainterMode::Detached;
  std::string Error;
  int Width = 0, Height = 0;
  std::vector<TColor> Pixels;
  // The colour at a point of the page in PDF units (72 dpi: one pixel a unit).
  TColor At(double x, double y) const {
    // PDF counts y upwards and the bitmap downwards: on a page 100 high, y = 20 reads row 79.
    // Fractions are cut off, so 48.5 reads the same row as 48. The point must lie on the page, as
    // nothing checks the index.
    int px = static_cast<int>(x), py = Height - 1 - static_cast<int>(y);
    return Pixels[static_cast<std::size_t>(py) * Width + px];
  }
};

// Draws every annotation as a red square over the whole page, so that the
// page's clip and the annotation flags show.
class TSquareAnnotations : public TXObjectHandler {
 public:
  int Drawn = 0;
  void DrawXObject(TPDFRenderer&, TInterpretation&, std::string_view) override {}
  void DrawInlineImage(TPDFRenderer&, TInterpretation&, const images::TPDFInlineImage&) override {}
  void DrawAnnotation(TPDFRenderer& renderer, reader::TPDFDictionary&) override {
    // Counts the calls, so a test can tell an annotation that was skipped from one that was drawn
    // but does not show.
    ++Drawn;
    paint::TPDFPicasso& p = renderer.Painter();
    p.SetFillColor(0x0000FF);
    p.SetFillAlpha(1);
    p.NewPath();
    p.MoveTo(0, 0);
    // The corners are bitmap pixels given straight to the painter, without the page's
    // transformation, so the square covers the bitmap at whatever size or rotation.
    p.LineTo(renderer.BitmapWidth(), 0);
    p.LineTo(renderer.BitmapWidth(), renderer.BitmapHeight());
    p.LineTo(0, renderer.BitmapHeight());
    p.ClosePath();
    p.FillPath();
  }
};

// Draws a bar 20 units wide and 5 high below the upper-left corner of each
// annotation's /Rect, through the CTM that the annotation pass sets.
class TBarAnnotations : public TXObjectHandler {
 public:
  void DrawXObject(TPDFRenderer&, TInterpretation&, std::string_view) override {}
  void DrawInlineImage(TPDFRenderer&, TInterpretation&, const images::TPDFInlineImage&) override {}
  void DrawAnnotation(TPDFRenderer& renderer, reader::TPDFDictionary& annotation) override {
    // The annotation must have a /Rect of four numbers, as the results are used unchecked. Items 0
    // and 3 are its left and top edges when the corners are given lower-left first, as the test
    // here does.
    auto* rect = annotation.Get<reader::TPDFArray>("Rect");
    auto number = [&](int i) { return reader::As<reader::TPDFNumeric>(rect->GetItem(i))->GetValue(); };
    const double x = number(0), y = number(3);
    paint::TPDFPicasso& p = renderer.Painter();
    p.SetFillColor(0x0000FF);
    p.SetFillAlpha(1);
    p.NewPath();
    // Each corner goes through the transformation by itself, so a rotated CTM turns the bar as
    // well. That is how a test sees whether the annotation was kept upright.
    TPDFPoint start = renderer.TransformPoint({x, y});
    p.MoveTo(start.x, start.y);
    for (TPDFPoint corner : {TPDFPoint{x + 20, y}, TPDFPoint{x + 20, y - 5}, TPDFPoint{x, y - 5}}) {
      TPDFPoint d = renderer.TransformPoint(corner);
      p.LineTo(d.x, d.y);
    }
    p.ClosePath();
    p.FillPath();
  }
};

// Records what the interpreter hands to text showing, with the state then.
class TRecordingText : public TTextHandler {
 public:
  std::vector<std::string> Fonts;
  std::vector<std::vector<std::string>> Shown;
  std::vector<TPDFGraphicsState> States;
  void SelectFont(TPDFRenderer&, TInterpretation& content) override {
    // The size is cut to a whole number, so that the expected text is simply "/F1 12".
    Fonts.push_back(content.State.FontName + " " + std::to_string(static_cast<int>(content.State.FontSize)));
  }
  void ShowText(TPDFRenderer&, TInterpretation& content, std::span<const std::string_view> items) override {
    // The items are views into text owned elsewhere; they are stored as strings of their own so
    // that they can be read after rendering.
    Shown.emplace_back(items.begin(), items.end());
    // The state is copied at each call, since later operators go on changing the interpreter's
    // own.
    States.push_back(content.State);
  }
};

// Renders page 1 of the file given as a string. At the default 72 dpi one unit of the page is one
// pixel, which TRendered::At relies on. The handlers may be null and stay the caller's; they are
// used only during the call.
TRendered Render(const std::string& file, double dpi = 72, TXObjectHandler* xobjects = nullptr,
                 TTextHandler* text = nullptr, bool gdiPlus = true) {
  reader::TPDFDocument document;
  // EXPECT rather than ASSERT, because a googletest ASSERT returns without a value and cannot
  // stand in a function that returns one.
  EXPECT_EQ(document.LoadDocument(file, u""), reader::TPDFDocument::kLoaded);
  TPDFRenderer renderer;
  renderer.Resolution = dpi;
  // The layer states come from the document's catalog and are set before RenderPage, so that
  // content of a layer switched off can be left out.
  document.GetOCGStates(renderer.OCGStates);
  renderer.Page = document.PageTree().FindPage(1);
  renderer.XObjects = xobjects;
  renderer.Text = text;
  renderer.Settings.UseGDIPlus = gdiPlus;
  renderer.RenderPage();
  TRendered out;
  out.Mode = renderer.PainterMode();
  out.Error = renderer.ErrorText();
  out.Width = renderer.BitmapWidth();
  out.Height = renderer.BitmapHeight();
  // Row by row from the top, the order in which At and the tests index Pixels. The copy is needed
  // because the renderer and its bitmap end with this function.
  for (int y = 0; y < out.Height; ++y)
    for (int x = 0; x < out.Width; ++x) out.Pixels.push_back(renderer.Bitmap().Pixel(x, y));
  return out;
}

// A TColor keeps red in its lowest byte, then green, then blue: 0x0000FF is red and 0xFF0000 is
// blue, the reverse of the usual web notation.
int Red(TColor c) { return c & 0xFF; }
int Green(TColor c) { return (c >> 8) & 0xFF; }
int Blue(TColor c) { return (c >> 16) & 0xFF; }

// A point of the page in PDF units and the colour expected there. Tolerance holds for each channel
// by itself; 0 asks for the exact colour.
struct TProbe {
  double X, Y;
  TColor Expected;
  int Tolerance = 0;
};

// One page with its points to check. Name appears in the failure messages, as the cases share one
// loop.
struct TPageCase {
  const char* Name;
  std::string Content;
  std::string Resources = "<< >>";
  std::vector<TProbe> Probes;
};

// A tint transform that runs in a straight line from white at 0 to blue at 1, so a separation
// colour set with a tint of 1 must come out as pure blue.
std::string Tint() { return "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 1] /N 1 >>"; }
// A shading from red at x = 0 to blue at x = 100, the width of the default page, so the colour at
// a point follows from its x alone: halfway, red and blue are both about 127. It has no /Extend
// and thus paints nothing beyond its ends.
std::string Axial() {
  return "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
         "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
}

TEST(Renderer, SmallPagesPaintAsTheyShould) {
  constexpr TColor white = 0xFFFFFF, red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
  paint::TPDFSimpleColorManager manager;
  // The expected black is worked out by the colour manager, since CMYK black need not be RGB 0.
  // The case therefore checks that the page agrees with the manager, not a fixed colour.
  const TColor cmykBlack = manager.RGBToColor(manager.CMYKToRGB({0, 0, 0, 1}));
  // Tolerances follow from the gradients. Pixel 2 has its centre at 2.5, so red has lost 2.5 % of
  // 255, about 6, within the 12 allowed. Between 25 and 75 the change is twice as steep: pixel 27
  // is 5 % along, about 13 off, hence 16. In the case under cm the rectangle moves by 50 but the
  // gradient does not, so x = 52 shows its middle. The malformed /D must leave the earlier dash in
  // force, so that case expects the same dashes.
  const TPageCase cases[] = {
      {"fill", "1 0 0 rg 10 10 30 30 re f", "<< >>", {{20, 20, red}, {60, 60, white}}},
      {"even-odd fill", "0 0 1 rg 10 10 80 80 re 30 30 40 40 re f*", "<< >>", {{20, 20, blue}, {50, 50, white}}},
      {"rule", "0 0 1 RG 6 w 10 50 m 90 50 l S", "<< >>", {{50, 50, blue}, {50, 60, white}}},
      // Butt caps keep the lengths: 10 to 16 on, 16 to 20 off.
      {"dashes",
       "0 0 1 RG 2 w [6 4] 0 d 10 50 m 90 50 l S",
       "<< >>",
       {{14, 50, blue}, {17, 50, white}, {19, 50, white}, {24, 50, blue}}},
      // Round caps stretch each dash by half a width at both ends: 8 to 24
      // on, 24 to 32 off, 32 to 48 on.
      {"round-capped dashes",
       "0 0 1 RG 4 w 1 J [12 12] 0 d 10 50 m 90 50 l S",
       "<< >>",
       {{20, 50, blue}, {25, 50, white}, {30, 50, white}, {33, 50, blue}}},
      {"dashes from the graphics state",
       "0 0 1 RG 2 w /Dash gs 10 50 m 90 50 l S",
       "<< /ExtGState << /Dash << /D [[6 4] 0] >> >> >>",
       {{14, 50, blue}, {19, 50, white}, {24, 50, blue}}},
      {"malformed dash in the graphics state",
       "0 0 1 RG 2 w [6 4] 0 d /Dash gs 10 50 m 90 50 l S",
       "<< /ExtGState << /Dash << /D [6 4] >> >> >>",
       {{14, 50, blue}, {19, 50, white}}},
      {"clip", "20 20 20 60 re W n 0 1 0 rg 0 0 100 100 re f", "<< >>", {{30, 50, green}, {70, 50, white}}},
      {"clip ends with Q", "q 20 20 20 60 re W n Q 0 1 0 rg 0 0 100 100 re f", "<< >>", {{70, 50, green}}},
      {"q and Q keep the colour", "1 0 0 rg q 0 0 1 rg Q 10 10 30 30 re f", "<< >>", {{20, 20, red}}},
      {"alpha",
       "/Half gs 1 0 0 rg 10 10 80 80 re f",
       "<< /ExtGState << /Half << /ca 0.5 >> >> >>",
       {{50, 50, 0x8080FF, 1}}},
      {"gray", "0.5 g 10 10 80 80 re f", "<< >>", {{50, 50, 0x808080}}},
      {"cmyk", "0 0 0 1 k 10 10 80 80 re f", "<< >>", {{50, 50, cmykBlack}}},
      {"separation",
       "/Spot cs 1 sc 10 10 80 80 re f",
       "<< /ColorSpace << /Spot [/Separation /S /DeviceRGB " + Tint() + "] >> >>",
       {{50, 50, blue}}},
      // L*a*b* (50, 20, −30) is sRGB (122, 110, 168) by the published formulas.
      {"lab",
       "/L cs 50 20 -30 sc 10 10 80 80 re f",
       "<< /ColorSpace << /L [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] >> >>",
       {{50, 50, 0xA86E7A, 1}}},
      // An empty calculator leaves the two tints as the last outputs: RGB (0, 1, 0.5).
      {"devicen",
       "/N cs 1 0.5 sc 10 10 80 80 re f",
       "<< /ColorSpace << /N [/DeviceN [/A /B] /DeviceRGB << /FunctionType 4 /Domain [0 1 0 1] "
       "/Range [0 1 0 1 0 1] /Length 0 >>] >> >>",
       {{50, 50, 0x80FF00}}},
      {"icc as rgb",
       "/P cs 0 1 0 sc 10 10 80 80 re f",
       "<< /ColorSpace << /P [/ICCBased << /N 3 >>] >> >>",
       {{50, 50, green}}},
      {"escaped resource name",
       "/Sp#6ft cs 1 sc 10 10 80 80 re f",
       "<< /ColorSpace << /Spot [/Separation /S /DeviceRGB " + Tint() + "] >> >>",
       {{50, 50, blue}}},
      {"gradient",
       "/Sh sh",
       "<< /Shading << /Sh " + Axial() + " >> >>",
       {{2, 50, red, 12}, {98, 50, blue, 12}, {50, 50, 0x80007F, 12}}},
      {"gradient under the fill alpha",
       "/Half gs /Sh sh",
       "<< /ExtGState << /Half << /ca 0.5 >> >> /Shading << /Sh " + Axial() + " >> >>",
       {{2, 50, 0x8080FF, 14}, {98, 50, 0xFF8080, 14}}},
      {"pattern space stays the page's under cm",
       "q 1 0 0 1 50 0 cm /Pattern cs /P scn 0 0 50 100 re f Q",
       "<< /Pattern << /P << /PatternType 2 /Shading " + Axial() + " >> >> >>",
       {{52, 50, 0x80007F, 14}, {98, 50, blue, 12}}},
      {"gradient extended at one end only",
       "/Sh sh",
       "<< /Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [25 0 75 0] /Extend [false true] "
       "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> >>",
       {{10, 50, white}, {27, 50, red, 16}, {90, 50, blue}}},
      {"gradient pattern cut to the shading's box",
       "/Pattern cs /P scn 0 0 100 100 re f",
       "<< /Pattern << /P << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
       "/BBox [0 0 50 100] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> >> >>",
       {{2, 50, red, 12}, {75, 50, white}}},
      {"sh keeps the fill colour",
       "0 1 0 rg q 0 0 50 100 re W n /Sh sh Q 60 10 30 30 re f",
       "<< /Shading << /Sh " + Axial() + " >> >>",
       {{70, 20, green}}},
      {"missing shading paints nothing", "0 0 100 100 re W n /Nothing sh", "<< >>", {{50, 50, white}}},
      {"gradient pattern fill",
       "/Pattern cs /P scn 0 0 100 100 re f",
       "<< /Pattern << /P << /PatternType 2 /Shading " + Axial() + " >> >> >>",
       {{2, 50, red, 12}, {98, 50, blue, 12}}},
      {"gradient pattern stroke",
       "/Pattern CS /P SCN 20 w 0 50 m 100 50 l S",
       "<< /Pattern << /P << /PatternType 2 /Shading " + Axial() + " >> >> >>",
       {{2, 50, red, 12}, {98, 50, blue, 12}, {50, 70, white}}},
      {"marked content stays balanced",
       "/Tag <</MCID 0 /Lang (en)>> BDC EMC 1 0 0 rg 10 10 80 80 re f",
       "<< >>",
       {{50, 50, red}}},
      {"comments are skipped", "1 0 0 rg % 0 0 1 rg\n10 10 80 80 re f", "<< >>", {{50, 50, red}}},
  };
  for (const TPageCase& c : cases) {
    TOnePage page;
    page.Content = c.Content;
    page.Resources = c.Resources;
    TRendered r = Render(page.Build());
    // Stops the whole test at the first page not painted through GDI+, because the blended colours
    // expected here cannot come out in the other modes.
    ASSERT_EQ(r.Mode, paint::TPainterMode::GdiPlus) << c.Name;
    // Holds for each case, including the missing shading and the malformed dash: both are passed
    // over without an error.
    EXPECT_EQ(r.Error, "") << c.Name;
    for (const TProbe& p : c.Probes) {
      TColor got = r.At(p.X, p.Y);
      // The channels are compared one by one. As whole numbers 0x8080FF and 0x7F80FF lie 65536
      // apart, though only blue differs, and by one step.
      EXPECT_NEAR(Red(got), Red(p.Expected), p.Tolerance) << c.Name << " at " << p.X << "," << p.Y;
      EXPECT_NEAR(Green(got), Green(p.Expected), p.Tolerance) << c.Name << " at " << p.X << "," << p.Y;
      EXPECT_NEAR(Blue(got), Blue(p.Expected), p.Tolerance) << c.Name << " at " << p.X << "," << p.Y;
    }
  }
}

// Follows one text object through Tj, TJ, " and ', and checks the state that each of them hands
// over. The pixels do not matter, so the rendered result is dropped.
TEST(Renderer, TextOperatorsReachTextShowingWithTheirState) {
  TOnePage page;
  // The file has no object 9. The reference need not lead anywhere, as the recorder only notes the
  // name it is given, here the reference's own text.
  page.Resources = "<< /ExtGState << /F << /Font [9 0 R 7] >> >> >>";
  page.Content =
      "BT /F1 12 Tf [3] 0 d (a) Tj [2 1 3] 0 d [(b) -20 (c)] TJ [] 0 d 2 TL 10 20 Td 5 6 (d) \" "
      "/F gs 1 0 0 1 7 8 Tm (e) ' ET";
  TRecordingText text;
  Render(page.Build(), 72, nullptr, &text);
  EXPECT_EQ(text.Fonts, (std::vector<std::string>{"/F1 12", "9 0 R 7"}));  // the ExtGState's font at once
  // An ASSERT, since the lines below index Shown and States up to 3.
  ASSERT_EQ(text.Shown.size(), 4u);
  EXPECT_EQ(text.Shown[0], (std::vector<std::string>{"(a)"}));
  // Strings arrive as they stand in the content, brackets included, and the adjustment between
  // them is an item of its own.
  EXPECT_EQ(text.Shown[1], (std::vector<std::string>{"(b)", "-20", "(c)"}));
  EXPECT_EQ(text.Shown[2], (std::vector<std::string>{"(d)"}));
  EXPECT_EQ(text.States[0].DashArray, (std::vector<double>{3, 3}));  // an odd count is doubled
  EXPECT_EQ(text.States[1].DashArray, (std::vector<double>{2, 1, 3, 2, 1, 3}));
  EXPECT_TRUE(text.States[2].DashArray.empty());
  // " sets the spacings and moves to the next line: (10, 20 − 2).
  EXPECT_EQ(text.States[2].WordSpacing, 5);
  // The operator takes the word spacing first and the character spacing second, so 5 6 must not
  // end up swapped.
  EXPECT_EQ(text.States[2].CharSpacing, 6);
  EXPECT_EQ(text.States[2].TextMatrix.e, 10);
  EXPECT_EQ(text.States[2].TextMatrix.f, 18);
  // ' after Tm moves down by the leading from the new line matrix.
  EXPECT_EQ(text.States[3].TextMatrix.e, 7);
  // Tm sets the line start to (7, 8) and the leading is still 2 from TL, which gives 8 - 2 = 6.
  EXPECT_EQ(text.States[3].TextMatrix.f, 6);
}

// Switches GDI+ off through the last argument of Render. The fill has an alpha of 0.5 and would be
// 0x8080FF with blending; here it must come out as full red.
TEST(Renderer, PlainGdiModeStillPaintsPaths) {
  TOnePage page;
  page.Content = "/H gs 1 0 0 rg 10 10 30 30 re f 0 0 1 RG 4 w 10 80 m 90 80 l S";
  page.Resources = "<< /ExtGState << /H << /ca 0.5 >> >> >>";
  TRendered r = Render(page.Build(), 72, nullptr, nullptr, false);
  EXPECT_EQ(r.Mode, paint::TPainterMode::Gdi);
  EXPECT_EQ(r.At(20, 20), 0x0000FFu);  // no alpha in GDI
  EXPECT_EQ(r.At(50, 80), 0xFF0000u);
}

// A page filled with a pattern whose 20 × 20 cell holds a red 10 × 10 square.
TOnePage RedSquarePattern(const std::string& matrix = "") {
  TOnePage page;
  // The cell is the first extra object and thus number 5. The matrix text goes into its dictionary
  // as it stands, so an empty one leaves the pattern in the page's own space.
  int cell = page.AddStream(
      "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] "
      "/XStep 20 /YStep 20 " +
          matrix + " /Resources << >> >>",
      "1 0 0 rg 0 0 10 10 re f");
  page.Resources = "<< /Pattern << /P " + std::to_string(cell) + " 0 R >> >>";
  page.Content = "/Pattern cs /P scn 0 0 100 100 re f";
  return page;
}

// The far case shifts the pattern by 10^18, where neighbouring doubles are 128 apart: adding a
// step of 20 changes nothing, so a loop that adds up positions would not end. Getting a bitmap
// back is the check.
TEST(Renderer, TilingPatternsRepeatTheirCell) {
  TRendered r = Render(RedSquarePattern().Build());
  // Every cell holds one square: a quarter of the page.
  int red = 0;
  // The page has 5 by 5 cells with 100 red pixels each, 2500 in all. The margin of 150 leaves room
  // for blended pixels at the edges of the squares, which are not exactly red.
  for (TColor c : r.Pixels) red += c == 0x0000FFu;
  EXPECT_NEAR(red, 2500, 150);
  EXPECT_EQ(r.At(5, 5), r.At(25, 45));  // one period apart
  EXPECT_EQ(r.At(15, 5), r.At(35, 25));
  // Without this line a page of one colour would pass the two comparisons above.
  EXPECT_NE(r.At(5, 5), r.At(15, 5));
  // Far from the origin a step of one no longer moves a double: the tiles
  // are still counted to their end.
  EXPECT_EQ(Render(RedSquarePattern("/Matrix [1 0 0 1 1000000000000000000 0]").Build()).Width, 100);
}

// Few tiles are drawn one by one, also under a stroke: the cell's empty
// parts and the gaps of a step wider than the box show what lies below.
// Many tiles take the cell texture.
TEST(Renderer, TilingPatternsShowWhatLiesBelowAndTileFinely) {
  TOnePage page;
  // A step of 50 with a box of 10 puts only two tiles on the lower half of the page, at x = 0 and
  // x = 50.
  int sparse = page.AddStream(
      "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
      "/XStep 50 /YStep 50 /Resources << >> >>",
      "1 0 0 rg 0 0 5 5 re f");
  // A step of 4 gives 25 columns and 12.5 rows on the upper half, over 300 tiles, enough to take
  // the other way of drawing.
  int fine = page.AddStream(
      "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] "
      "/XStep 4 /YStep 4 /Resources << >> >>",
      "0 0 1 rg 0 0 2 2 re f");
  page.Resources = "<< /Pattern << /S " + std::to_string(sparse) + " 0 R /F " + std::to_string(fine) + " 0 R >> >>";
  page.Content = "0 1 0 rg 0 0 100 50 re f /Pattern cs /S scn 0 0 0 RG 4 w 0 0 100 50 re B /F scn 0 50 100 50 re f";
  TRendered r = Render(page.Build());
  constexpr TColor red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
  // The stroke is 4 wide and centred on the rectangle's edge, so it covers 0 to 2 at the left and
  // the bottom. Pixel 2 is the first one inside it.
  EXPECT_EQ(r.At(2, 2), red);
  EXPECT_EQ(r.At(52, 2), red);
  EXPECT_EQ(r.At(7, 2), green);    // the cell's own empty part
  EXPECT_EQ(r.At(25, 25), green);  // the gap between cells
  // The stroke along y = 50 covers 48 to 52, but the fine pattern is painted later over everything
  // from 50 up. The probe has to lie between 48 and 50.
  EXPECT_EQ(r.At(60, 48.5), 0u);   // the stroke over the filled tiles
  int blues = 0;
  for (TColor c : r.Pixels) blues += c == blue;
  EXPECT_NEAR(blues, 1250, 150);  // a quarter of the upper half
}

// Runs the same page with its layer off and on, so that the red square is seen to vanish because
// of /OFF and not for some other reason.
TEST(Renderer, HiddenLayersStayHidden) {
  for (bool off : {true, false}) {
    TOnePage page;
    int group = page.Add("<< /Type /OCG /Name (Layer) >>");
    std::string g = std::to_string(group) + " 0 R";
    // The layer is listed in /OCGs both times; only /OFF differs. A layer that the configuration
    // does not name counts as on.
    page.CatalogEntries = "/OCProperties << /OCGs [" + g + "] /D << " + (off ? "/OFF [" + g + "]" : "") + " >> >>";
    page.Resources = "<< /Properties << /L " + g + " >> >>";
    page.Content = "/OC /L BDC 1 0 0 rg 10 10 30 30 re f EMC 0 0 1 rg 60 60 30 30 re f";
    TRendered r = Render(page.Build());
    EXPECT_EQ(r.At(20, 20), off ? 0xFFFFFFu : 0x0000FFu) << off;
    EXPECT_EQ(r.At(70, 70), 0xFF0000u) << off;  // after EMC content shows again
  }
}

TEST(Renderer, AnnotationsDrawWithoutThePageClipUnlessHidden) {
  // The values of /F are bit flags: 4 is Print, which does not matter on screen, while 2 is Hidden
  // and 32 is NoView.
  for (auto [flags, drawn] : {std::pair{"0", true}, {"4", true}, {"2", false}, {"32", false}}) {
    TOnePage page;
    int annotation = page.Add(std::string("<< /Type /Annot /Subtype /Stamp /F ") + flags + " >>");
    // The second entry is a dictionary written directly into the array. Its flags would let it
    // show, so a count of 1 proves that it was passed over.
    page.PageEntries = "/MediaBox [0 0 100 100] /Annots [" + std::to_string(annotation) + " 0 R << /F 0 >>]";
    page.Content = "0 0 10 10 re W n";  // the page ends inside a small clip
    TSquareAnnotations annotations;
    TRendered r = Render(page.Build(), 72, &annotations);
    EXPECT_EQ(annotations.Drawn, drawn ? 1 : 0) << flags;  // direct dictionaries are skipped
    // The point (50, 50) is far outside the clip of 10 by 10 that the page leaves behind, so red
    // here means that the clip was lifted.
    EXPECT_EQ(r.At(50, 50), drawn ? 0x0000FFu : 0xFFFFFFu) << flags;
  }
  // A page that failed draws no annotations.
  TOnePage failing;
  // The annotation must be added before the function: it becomes object 5 and the function object
  // 6, the number that the colour space refers to.
  int annotation = failing.Add("<< /Type /Annot /Subtype /Stamp >>");
  failing.PageEntries = "/MediaBox [0 0 100 100] /Annots [" + std::to_string(annotation) + " 0 R]";
  failing.Resources = "<< /ColorSpace << /Bad [/Separation /S /DeviceGray 6 0 R] >> >>";
  failing.AddStream("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 0 0 div }");
  // Setting the colour is enough to run the tint transform, so the page fails without painting
  // anything.
  failing.Content = "/Bad cs 1 sc";
  TSquareAnnotations annotations;
  TRendered r = Render(failing.Build(), 72, &annotations);
  EXPECT_EQ(annotations.Drawn, 0);
  EXPECT_NE(r.Error, "");
}

TEST(Renderer, NoRotateAnnotationsStayUprightOnRotatedPages) {
  // On this page user (x, y) lands on pixel (y, x); the /Rect's upper-left
  // corner (50, 60) is pixel (60, 50) either way.
  for (auto [flags, upright] : {std::pair{"4", false}, {"20", true}}) {
    TOnePage page;
    int annotation = page.Add(std::string("<< /Type /Annot /Subtype /Text /Rect [50 40 70 60] /F ") + flags + " >>");
    page.PageEntries = "/MediaBox [0 0 200 100] /Rotate 90 /Annots [" + std::to_string(annotation) + " 0 R]";
    TBarAnnotations annotations;
    TRendered r = Render(page.Build(), 72, &annotations);
    ASSERT_EQ(r.Width, 100);
    // Indexes the bitmap directly, with y counted from the top, because At reads unrotated page
    // coordinates.
    auto pixel = [&](int x, int y) { return r.Pixels[static_cast<std::size_t>(y) * r.Width + x]; };
    // Kept upright, the bar covers pixels 60 to 80 across and 50 to 55 down. Turned with the page,
    // it covers 55 to 60 across and 50 to 70 down. Each probe lies in just one of the two.
    EXPECT_EQ(pixel(75, 52), upright ? 0x0000FFu : 0xFFFFFFu) << flags;  // the bar runs right
    EXPECT_EQ(pixel(57, 65), upright ? 0xFFFFFFu : 0x0000FFu) << flags;  // the bar runs down
  }
}

TEST(Renderer, FailingContentKeepsWhatWasDrawn) {
  TOnePage page;
  // The tint transform divides by zero.
  page.Resources = "<< /ColorSpace << /Bad [/Separation /S /DeviceGray 5 0 R] >> >>";
  // The first extra object, so number 5. The tint 1 is already on the stack when the program
  // pushes 0 and divides.
  page.AddStream("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 0 div }");
  // The red half is painted before the failing sc and the blue half would come after it, so the
  // two probes show that drawing stops there and that nothing is undone.
  page.Content = "1 0 0 rg 0 0 50 100 re f /Bad cs 1 sc 0 0 1 rg 50 0 50 100 re f";
  TRendered r = Render(page.Build());
  EXPECT_EQ(r.At(20, 50), 0x0000FFu);
  EXPECT_EQ(r.At(80, 50), 0xFFFFFFu);
  // Compares the beginning only, since rfind with position 0 can match nowhere else. The token
  // position that follows is left open.
  EXPECT_EQ(r.Error.rfind("Rendering exception: division by zero\r\nToken position ", 0), 0u) << r.Error;
}

// Sizes are points times dpi over 72, in whole pixels: 595 * 200 / 72 = 1652.8 gives 1653. A
// /Rotate of -270 equals 90 and swaps the sides, while 45 is no multiple of 90 and counts as none.
// A CropBox is cut to the MediaBox.
TEST(Renderer, SizesAndRotatesPages) {
  struct TCase {
    std::string Entries;
    double Dpi;
    int Width, Height;
  } cases[] = {
      {"/MediaBox [0 0 595 842]", 200, 1653, 2339},
      {"/MediaBox [0 0 595 842]", 72, 595, 842},
      {"/MediaBox [0 0 595 842] /Rotate 90", 72, 842, 595},
      {"/MediaBox [0 0 595 842] /Rotate -270", 72, 842, 595},
      {"/MediaBox [0 0 595 842] /Rotate 45", 72, 595, 842},
      {"/MediaBox [0 0 100 100] /CropBox [-50 -50 300 300]", 72, 100, 100},
      {"/MediaBox [0 0 100 100] /CropBox [200 200 300 300]", 72, 100, 100},  // no overlap: the MediaBox
      // A box of no area counts as absent: a letter page, or the MediaBox.
      {"/MediaBox [0 0 100 0]", 72, 612, 792},
      {"/MediaBox [0 0 100 100] /CropBox [20 20 20 80]", 72, 100, 100},
      {"/MediaBox [10 10 60 40]", 72, 50, 30},
  };
  for (const TCase& c : cases) {
    TOnePage page;
    page.PageEntries = c.Entries;
    TRendered r = Render(page.Build(), c.Dpi);
    EXPECT_EQ(r.Width, c.Width) << c.Entries;
    EXPECT_EQ(r.Height, c.Height) << c.Entries;
  }
  // Rotated content turns clockwise: the page's lower-left corner lands top-left.
  TOnePage rotated;
  rotated.PageEntries = "/MediaBox [0 0 200 100] /Rotate 90";
  rotated.Content = "1 0 0 rg 0 0 20 20 re f";
  TRendered r = Render(rotated.Build());
  ASSERT_EQ(r.Width, 100);
  // Pixel (5, 5) counted from the top left, inside the red square of 20 by 20 once it has turned.
  EXPECT_EQ(r.Pixels[5 * r.Width + 5], 0x0000FFu);
  // A page far too large for a bitmap is refused, not attempted.
  TOnePage huge;
  huge.PageEntries = "/MediaBox [0 0 14400 14400]";
  reader::TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(huge.Build(), u""), reader::TPDFDocument::kLoaded);
  TPDFRenderer renderer;
  // 14400 points at 600 dpi are 120000 pixels a side, over 14 thousand million in all. Unlike an
  // error in the content, which ends up in ErrorText, this one leaves RenderPage as an exception.
  renderer.Resolution = 600;
  renderer.Page = document.PageTree().FindPage(1);
  EXPECT_THROW(renderer.RenderPage(), std::exception);
}

TEST(Renderer, ParentCycleDoesNotHang) {
  TOnePage page;
  page.PageEntries = "/MediaBox [0 0 100 100]";
  std::string file = page.Build();
  // Point the page tree's /Parent at the page itself.
  std::string cyclic = file;
  std::size_t at = cyclic.find("/Parent 2 0 R");
  // The new text has the same 13 characters as the old, so the offsets in the cross-reference
  // table still hold.
  cyclic.replace(at, 13, "/Parent 3 0 R");
  reader::TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(cyclic, u""), reader::TPDFDocument::kLoaded);
  // The page has no /Rotate of its own, so the search climbs to the parent, which is the page
  // again. It has to notice the circle and give null.
  EXPECT_EQ(TPDFRenderer::GetInheritedValue(document.PageTree().FindPage(1), "Rotate"), nullptr);
}

}  // namespace
}  // namespace pdf::render
