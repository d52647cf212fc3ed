// Small hand-made pages, one for each painting rule that other readers
// follow, drawn through the library object with the full renderer and
// checked where the rule shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/paint/color_manager.h"
#include "pdf/paint/memory_stream.h"
#include "pdf/render/standard_extensions.h"
#include "pdf/render/toolkit.h"
#include "tests/pdf_render/pdf_maker.h"
#include "tests/support/test_data.h"

namespace pdf::render {
namespace {

using paint::TColor;
using testing_support::TOnePage;

constexpr TColor kWhite = 0xFFFFFF, kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// The page, at 72 dpi one pixel a unit; colours as 0x00BBGGRR.
struct TPage {
  int Width = 0, Height = 0;
  std::vector<TColor> Pixels;
  // Here y counts upward from the bottom, as in PDF coordinates, while Pixels starts with the top
  // row: in a page 100 high, y = 0 reads row 99. The point must lie on the page, as nothing checks
  // it.
  TColor At(int x, int y) const { return Pixels[static_cast<std::size_t>(Height - 1 - y) * Width + x]; }
};

// Draws page 1 into a BMP in memory and unpacks that into a TPage. Failed expectations don't stop
// it, and output shorter than the headers gives a page of width 0, so callers check the width
// before they read pixels.
TPage Render(const std::string& file, int dpi = 72) {
  TPDFToolkitCore toolkit;
  toolkit.Extensions = StandardExtensions();
  EXPECT_EQ(toolkit.OpenStream(file, u""), 1);
  paint::TMemoryStream stream;
  EXPECT_EQ(toolkit.RenderPageImage(dpi, 1, stream), 1);
  EXPECT_EQ(toolkit.LastRenderError(), "");
  const std::vector<std::uint8_t>& bmp = stream.Bytes();
  // BMP numbers are little-endian. The ones read here are the offset of the pixel data at 10, the
  // width at 18 and the height at 22.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
  };
  TPage page;
  // The file header takes 14 bytes and the information header 40; reading the fields of anything
  // shorter would run past the end.
  if (bmp.size() < 54) return page;
  page.Width = static_cast<int>(u32(18));
  page.Height = static_cast<int>(u32(22));
  // Each BMP row is padded to a multiple of four bytes: 834 pixels need 2502 bytes and take up
  // 2504.
  const std::size_t stride = (static_cast<std::size_t>(page.Width) * 3 + 3) & ~std::size_t{3};
  // Starting with the last stored row puts the top of the page first in Pixels, the order At
  // counts on.
  for (int y = page.Height - 1; y >= 0; --y)  // rows bottom-up
    for (int x = 0; x < page.Width; ++x) {
      const std::uint8_t* p = &bmp[u32(10) + stride * static_cast<std::size_t>(y) + 3 * x];
      // BMP stores blue, green, red; TColor wants red in the lowest byte.
      page.Pixels.push_back(p[2] | p[1] << 8 | p[0] << 16);
    }
  return page;
}

struct TProbe {
  int X, Y;
  TColor Expected;
};

// The width check ends only this helper, not the calling test, and keeps At from indexing an empty
// page. It also limits the helper to pages 100 pixels wide.
void ExpectProbes(const std::string& file, const std::vector<TProbe>& probes, const std::string& name) {
  TPage page = Render(file);
  ASSERT_EQ(page.Width, 100) << name;
  for (const TProbe& p : probes) EXPECT_EQ(page.At(p.X, p.Y), p.Expected) << name << " at " << p.X << "," << p.Y;
}

// The same CMYK data (every sample 255) without its Adobe marker.
std::string WithoutAdobeMarker(std::string jpeg) {
  // Walks the segments after the two-byte start marker. A segment's length counts its own two
  // bytes but not the two of the marker, so a segment of length 14 takes up 16 bytes. Data without
  // the 0xEE segment comes back unchanged.
  for (std::size_t at = 2; at + 4 <= jpeg.size() && static_cast<std::uint8_t>(jpeg[at]) == 0xFF;) {
    const std::size_t length = static_cast<std::uint8_t>(jpeg[at + 2]) << 8 | static_cast<std::uint8_t>(jpeg[at + 3]);
    if (static_cast<std::uint8_t>(jpeg[at + 1]) == 0xEE) return jpeg.erase(at, 2 + length);
    at += 2 + length;
  }
  return jpeg;
}

// As other readers draw them: /Decode says whether CMYK samples are
// inverted, an Adobe marker does not.
TEST(PageFeatures, CmykJpegsAreInvertedOnlyByTheirDecode) {
  const std::vector<std::uint8_t> bytes = test_support::ReadTestData("pdf_paint/cmyk_full.jpg");
  const std::string adobe(bytes.begin(), bytes.end());
  paint::TPDFSimpleColorManager manager;
  // Full ink is converted by the colour manager instead of being written as 0, so the expected
  // value follows its CMYK conversion.
  const TColor black = manager.RGBToColor(manager.CMYKToRGB({1, 1, 1, 1}));
  struct TCase {
    const char* Name;
    std::string Data, Decode;
    TColor Expected;
  } cases[] = {
      {"Adobe marker: full ink", adobe, "", black},
      {"no marker: full ink", WithoutAdobeMarker(adobe), "", black},
      {"Adobe marker and a reversed /Decode: no ink", adobe, "/Decode [1 0 1 0 1 0 1 0]", kWhite},
      {"no marker and a reversed /Decode: no ink", WithoutAdobeMarker(adobe), "/Decode [1 0 1 0 1 0 1 0]", kWhite},
  };
  for (const TCase& c : cases) {
    TOnePage page;
    int image = page.AddStream(
        "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 "
        "/ColorSpace /DeviceCMYK /Filter /DCTDecode " +
            c.Decode + " >>",
        c.Data);
    page.Resources = "<< /XObject << /Im " + std::to_string(image) + " 0 R >> >>";
    // A red page below the image, which covers its left half.
    page.Content = "1 0 0 rg 0 0 100 100 re f q 50 0 0 100 0 0 cm /Im Do Q";
    // The matrix stretches the image over x from 0 to 50. The probe at 75 shows that the red page
    // beside it is left alone.
    ExpectProbes(page.Build(), {{25, 50, c.Expected}, {75, 50, kRed}}, c.Name);
  }
}

// A tiling pattern of that box with the same step both ways.
int TilingPattern(TOnePage& page, int paintType, const std::string& box, int step, const std::string& content) {
  const std::string s = std::to_string(step);
  return page.AddStream("<< /Type /Pattern /PatternType 1 /PaintType " + std::to_string(paintType) +
                            " /TilingType 1 /BBox [" + box + "] /XStep " + s + " /YStep " + s + " /Resources << >> >>",
                        content);
}

TEST(PageFeatures, AnIndexedJpegShowsItsTableColours) {
  // Every entry of the table is green, whatever gray the JPEG holds.
  const std::vector<std::uint8_t> bytes = test_support::ReadTestData("pdf_paint/gray.jpg");
  // 256 entries of three bytes cover each value an 8-bit sample can take, so a pixel that isn't
  // green was not looked up in the table.
  std::string table;
  for (int i = 0; i < 256; ++i) table += "00FF00";
  TOnePage page;
  int image = page.AddStream(
      "<< /Type /XObject /Subtype /Image /Width 23 /Height 17 /BitsPerComponent 8 "
      "/ColorSpace [/Indexed /DeviceRGB 255 <" +
          table + ">] /Filter /DCTDecode >>",
      std::string(bytes.begin(), bytes.end()));
  page.Resources = "<< /XObject << /Im " + std::to_string(image) + " 0 R >> >>";
  page.Content = "q 100 0 0 100 0 0 cm /Im Do Q";
  ExpectProbes(page.Build(), {{20, 20, kGreen}, {80, 70, kGreen}}, "indexed JPEG");
}

// An uncoloured tiling pattern whose cell fills itself; its own colour
// operators don't count.
int UncolouredPattern(TOnePage& page, int step) {
  const std::string s = std::to_string(step);
  // The cell asks for red, a colour that neither fill in the test uses, so a red probe would mean
  // that the cell's own operator was obeyed.
  return TilingPattern(page, 2, "0 0 " + s + " " + s, step, "1 0 0 rg 0 0 0 RG 0 0 " + s + " " + s + " re f");
}

TEST(PageFeatures, UncolouredPatternsPaintInTheColourGivenWithThem) {
  // A wide cell is drawn tile by tile, a fine one as a texture.
  for (int step : {50, 4}) {
    TOnePage page;
    int pattern = UncolouredPattern(page, step);
    page.Resources =
        "<< /Pattern << /P " + std::to_string(pattern) + " 0 R >> /ColorSpace << /CS [/Pattern /DeviceRGB] >> >>";
    // The numbers before /P are the RGB components for the cell. One pattern is painted in two
    // colours, so a tile kept from the green fill would give itself away in the blue half.
    page.Content = "/CS cs 0 1 0 /P scn 0 0 50 100 re f 0 0 1 /P scn 50 0 50 100 re f";
    ExpectProbes(page.Build(), {{25, 51, kGreen}, {75, 51, kBlue}}, "step " + std::to_string(step));
  }
}

TEST(PageFeatures, CellsLargerThanTheirStepRepeatWhatReachesIntoEachTile) {
  // A 40-unit box with steps of 10: the square at (30, 30) shows in every
  // tile, whether the fill is drawn tile by tile or as a texture.
  for (std::string area : {"0 0 20 20", "0 0 100 100"}) {
    TOnePage page;
    // Moved back by three steps, the square from 30 to 35 lands on 0 to 5 of each tile. So 2 and
    // 12 are red, and 7 falls in the gap between 5 and 10.
    int pattern = TilingPattern(page, 1, "0 0 40 40", 10, "1 0 0 rg 30 30 5 5 re f");
    page.Resources = "<< /Pattern << /P " + std::to_string(pattern) + " 0 R >> >>";
    page.Content = "/Pattern cs /P scn " + area + " re f";
    ExpectProbes(page.Build(), {{2, 2, kRed}, {12, 12, kRed}, {7, 7, kWhite}}, area);
  }
}

TEST(PageFeatures, TexturedTilesKeepTheirPlacesAcrossThePage) {
  // At 100 dpi a 30-unit cell is 41.67 pixels: a cell bitmap of 42 pixels
  // must not add a third of a pixel a tile.
  TOnePage page;
  // The left half of each cell is red and the right half stays bare, which makes upright stripes
  // over the full height.
  int pattern = TilingPattern(page, 1, "0 0 30 30", 30, "1 0 0 rg 0 0 15 30 re f");
  page.Resources = "<< /Pattern << /P " + std::to_string(pattern) + " 0 R >> >>";
  page.PageEntries = "/MediaBox [0 0 600 100]";
  page.Content = "/Pattern cs /P scn 0 0 600 100 re f";
  TPage r = Render(page.Build(), 100);
  // 600 units at 100 dpi are 833.33 pixels, rounded up.
  ASSERT_EQ(r.Width, 834);
  // Only x is converted from units to pixels. The row can stay fixed at 70 because the stripes
  // don't change with height.
  auto at = [&](double u) { return r.At(static_cast<int>(u * 100 / 72), 70); };
  // The error would grow with the tile number. Tile 19 starts at 570 units, which is pixel 791.67,
  // but steps of 42 pixels would put it at 798. The probe at 573 units, pixel 795, would then hit
  // the white half of tile 18.
  for (int tile : {0, 10, 19}) {
    EXPECT_EQ(at(30 * tile + 3), kRed) << tile;
    EXPECT_EQ(at(30 * tile + 18), kWhite) << tile;
  }
}

TEST(PageFeatures, IndexedColoursComeFromTheTable) {
  // Three bytes an entry: FF0000 is entry 0, red, and 00FF00 is entry 1, green.
  const std::string rgb = "[/Indexed /DeviceRGB 1 <FF000000FF00>]";
  // Over a separation whose full tint is blue: entry 1 holds the full tint.
  const std::string spot =
      "[/Indexed [/Separation /S /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 1] /N 1 >>] 1 "
      "<00FF>]";
  // An operand needn't be a valid index. 0.6 selects entry 1, where cutting off the fraction would
  // give red, and 7 is held to the highest entry, 1. In the spot table an entry is one byte, the
  // tint: 00 gives white and FF gives blue.
  struct TCase {
    std::string Space;
    const char* Operand;
    TColor Expected;
  } cases[] = {{rgb, "1", kGreen}, {rgb, "0.6", kGreen}, {rgb, "7", kGreen},
               {rgb, "0", kRed},   {spot, "1", kBlue},   {spot, "0", kWhite}};
  for (const TCase& c : cases) {
    TOnePage page;
    page.Resources = "<< /ColorSpace << /CS " + c.Space + " >> >>";
    page.Content = std::string("/CS cs ") + c.Operand + " sc 0 0 100 100 re f";
    ExpectProbes(page.Build(), {{50, 50, c.Expected}}, c.Space + " " + c.Operand);
  }
}

TEST(PageFeatures, SelectingASpaceSetsItsInitialColour) {
  // Tint 0 is white and tint 1 is blue, so the colour on the page tells which tint the space
  // started with.
  const std::string tint = "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 1] /N 1 >>";
  struct TCase {
    const char* Name;
    std::string Space, Content;
    TColor Expected;
  } cases[] = {
      {"separation: full tint", "[/Separation /S /DeviceRGB " + tint + "]", "0 1 0 rg /CS cs", kBlue},
      {"indexed: the first entry", "[/Indexed /DeviceRGB 1 <FF000000FF00>]", "0 0 1 rg /CS cs", kRed},
      {"device space: black", "/DeviceRGB", "0 1 0 rg /CS cs", 0},
      {"stroke side alone", "/DeviceRGB", "0 1 0 rg /CS CS", kGreen},
  };
  // Each content stream first sets a different fill colour and then selects the space without
  // giving a colour. What gets painted is therefore the space's initial colour or, after CS, which
  // sets only the stroke side, the earlier green.
  for (const TCase& c : cases) {
    TOnePage page;
    page.Resources = "<< /ColorSpace << /CS " + c.Space + " >> >>";
    page.Content = c.Content + " 0 0 100 100 re f";
    ExpectProbes(page.Build(), {{50, 50, c.Expected}}, c.Name);
  }
}

TEST(PageFeatures, StrokesOfAnUncolouredGlyphTakeTheFillColour) {
  TOnePage page;
  // The line is 200 wide around y = 500, so it covers 400 to 600 in the glyph. The font matrix and
  // size 100 turn that into 40 to 60 on the page: (50, 50) is on the line and (50, 80) above it.
  int glyph = page.AddStream("<< >>", "1000 0 0 0 1000 1000 d1 0 1 0 RG 200 w 0 500 m 1000 500 l S");
  int font = page.Add(
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a " +
      std::to_string(glyph) +
      " 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
      "/Widths [1000] /Resources << >> >>");
  page.Resources = "<< /Font << /F " + std::to_string(font) + " 0 R >> >>";
  // Fill and stroke colours differ, so red shows that the glyph's stroke took the fill colour and
  // neither the page's blue nor the green it sets itself.
  page.Content = "1 0 0 rg 0 0 1 RG BT /F 100 Tf 0 0 Td (a) Tj ET";
  ExpectProbes(page.Build(), {{50, 50, kRed}, {50, 80, kWhite}}, "d1 glyph");
}

TEST(PageFeatures, MembershipThroughAReferencedArrayFollowsItsGroups) {
  for (bool on : {true, false}) {
    TOnePage page;
    int group = page.Add("<< /Type /OCG /Name (Layer) >>");
    const std::string g = std::to_string(group) + " 0 R";
    // The array is an object of its own, so /OCGs in the membership is a reference that has to be
    // resolved before the group is found. A membership taken to have no groups would be visible
    // and fail the run with the group off.
    int groups = page.Add("[" + g + "]");
    int membership = page.Add("<< /Type /OCMD /OCGs " + std::to_string(groups) + " 0 R >>");
    page.CatalogEntries = "/OCProperties << /OCGs [" + g + "] /D << " + (on ? "" : "/OFF [" + g + "]") + " >> >>";
    page.Resources = "<< /Properties << /M " + std::to_string(membership) + " 0 R >> >>";
    page.Content = "/OC /M BDC 1 0 0 rg 0 0 100 100 re f EMC";
    ExpectProbes(page.Build(), {{50, 50, on ? kRed : kWhite}}, on ? "group on" : "group off");
  }
}

// Optional content written with the names ON and OFF for two groups:
// the text with their references in their place.
std::string WithGroups(std::string text, const std::string& on, const std::string& off) {
  // The search goes on from where the reference was put in, so a reference must not contain the
  // name it replaces. Matching is case-sensitive, which leaves /AllOn and /AnyOff as they are.
  for (auto [name, reference] : {std::pair{"OFF", off}, std::pair{"ON", on}})
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at))
      text.replace(at, std::string_view(name).size(), reference);
  return text;
}

TEST(PageFeatures, VisibilityExpressionsDecideMembershipOverItsGroups) {
  // ON is a visible group, OFF a hidden one.
  std::string deep = "OFF";
  // Each pass adds one array level, forty in the end.
  for (int i = 0; i < 40; ++i) deep = "[/Not " + deep + "]";
  // A usable /VE takes precedence over /OCGs: [/Or OFF] hides the content although its group is
  // visible. With an operator that isn't known, /OCGs decides. The nested case works out as ON and
  // (OFF or not OFF), which is true.
  const struct {
    const char* Name;
    std::string Membership;
    bool Visible;
  } cases[] = {
      {"not of a hidden group", "/VE [/Not OFF]", true},
      {"nested and, or, not", "/VE [/And ON [/Or OFF [/Not OFF]]]", true},
      {"and of both", "/VE [/And ON OFF]", false},
      {"expression over the groups", "/VE [/Or OFF] /OCGs ON", false},
      {"unknown operator: the groups decide", "/VE [/Nor OFF] /OCGs ON", true},
      {"nested too deep: the groups decide", "/VE " + deep + " /OCGs OFF", false},
      {"all on", "/OCGs [ON OFF] /P /AllOn", false},
      {"any off", "/OCGs [ON OFF] /P /AnyOff", true},
      {"no group", "", true},
  };
  for (const auto& c : cases) {
    TOnePage page;
    const std::string on = std::to_string(page.Add("<< /Type /OCG /Name (On) >>")) + " 0 R";
    const std::string off = std::to_string(page.Add("<< /Type /OCG /Name (Off) >>")) + " 0 R";
    int dictionary = page.Add("<< /Type /OCMD " + WithGroups(c.Membership, on, off) + " >>");
    // Only the hidden group is listed; the other one is visible by default.
    page.CatalogEntries = "/OCProperties << /OCGs [" + on + " " + off + "] /D << /OFF [" + off + "] >> >>";
    page.Resources = "<< /Properties << /M " + std::to_string(dictionary) + " 0 R >> >>";
    page.Content = "/OC /M BDC 1 0 0 rg 0 0 100 100 re f EMC";
    ExpectProbes(page.Build(), {{50, 50, c.Visible ? kRed : kWhite}}, c.Name);
  }
}

TEST(PageFeatures, ImagesAreDrawnWithTheFillAlpha) {
  // A blue image of each kind on a red page, under the fill alpha of the
  // state: half of it lets half of the red through, the stroke alpha none.
  struct TCase {
    const char* Name;
    std::string State;
    bool Blended;
  } states[] = {
      {"ca 0.5", "/ca 0.5", true},
      {"ca 1", "/ca 1", false},
      {"CA 0.5 only", "/CA 0.5", false},
  };
  // Four RGB pixels for a 2 by 2 image, with the > that ends ASCIIHex data. The image object and
  // the inline image share it.
  const std::string blue = "0000FF0000FF0000FF0000FF>";
  for (const TCase& c : states) {
    for (const char* kind : {"image", "inline image", "image mask"}) {
      TOnePage page;
      const std::string name = std::string(kind);
      // A mask has no colours of its own. Its two rows take one byte each, and their 0 bits paint
      // in the current fill colour, which the page sets to blue before drawing.
      int image = name == "image mask" ? page.AddStream(
                                             "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ImageMask true "
                                             "/BitsPerComponent 1 /Filter /ASCIIHexDecode >>",
                                             "0000>")
                                       : page.AddStream(
                                             "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 "
                                             "/ColorSpace /DeviceRGB /Filter /ASCIIHexDecode >>",
                                             blue);
      page.Resources =
          "<< /ExtGState << /G << " + c.State + " >> >> /XObject << /Im " + std::to_string(image) + " 0 R >> >>";
      const std::string draw =
          name == "inline image" ? "BI /W 2 /H 2 /BPC 8 /CS /RGB /F /AHx ID " + blue + " EI" : "/Im Do";
      // The background is drawn before the alpha is set; the image covers
      // the left half.
      page.Content = "1 0 0 rg 0 0 100 100 re f /G gs 0 0 1 rg q 50 0 0 100 0 0 cm " + draw + " Q";
      // Blended values may be off by rounding, so the pixels are compared here by channel and not
      // through ExpectProbes.
      TPage r = Render(page.Build());
      ASSERT_EQ(r.Width, 100) << c.Name << ", " << kind;
      const TColor left = r.At(25, 50);
      const int red = left & 0xFF, green = left >> 8 & 0xFF, blueByte = left >> 16 & 0xFF;
      EXPECT_EQ(green, 0) << c.Name << ", " << kind;
      if (c.Blended) {
        // Half of blue over red leaves 255 * 0.5 = 127.5 in both channels, and the tolerance of 2
        // allows for rounding either way.
        EXPECT_NEAR(red, 127, 2) << c.Name << ", " << kind;
        EXPECT_NEAR(blueByte, 128, 2) << c.Name << ", " << kind;
      } else {
        EXPECT_EQ(left, kBlue) << c.Name << ", " << kind;
      }
      // The right half was painted before the alpha was set and must keep its full red.
      EXPECT_EQ(r.At(75, 50), kRed) << c.Name << ", " << kind;
    }
  }
}

TEST(PageFeatures, AnAppearanceWithoutResourcesUsesThePages) {
  TOnePage page;
  int form = page.AddStream("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", "0 0 1 rg 0 0 10 10 re f");
  // This stream names /Blue but has no /Resources; only the page's resources can lead to the form.
  int appearance = page.AddStream("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", "/Blue Do");
  int annotation = page.Add("<< /Type /Annot /Subtype /Square /Rect [20 20 60 60] /AP << /N " +
                            std::to_string(appearance) + " 0 R >> >>");
  page.Resources = "<< /XObject << /Blue " + std::to_string(form) + " 0 R >> >>";
  page.PageEntries = "/MediaBox [0 0 100 100] /Annots [" + std::to_string(annotation) + " 0 R]";
  // The 10-unit box is fitted to the 40-unit rectangle, so blue covers 20 to 60. The second probe
  // lies outside it.
  ExpectProbes(page.Build(), {{40, 40, kBlue}, {80, 80, kWhite}}, "appearance");
}

TEST(PageFeatures, AnnotationsInHiddenOptionalContentAreNotDrawn) {
  // ON is a visible group, OFF a hidden one; the /OC entry goes on the
  // annotation or on its appearance stream.
  const struct {
    // The case without a group shows that the appearance does draw, so white in a hidden case
    // comes from its /OC entry.
    const char* Name;
    std::string OnAnnotation;
    std::string OnAppearance;
    bool Drawn;
  } cases[] = {
      {"no group", "", "", true},
      {"visible group", "/OC ON", "", true},
      {"hidden group", "/OC OFF", "", false},
      {"membership of the hidden group", "/OC << /Type /OCMD /OCGs [OFF] >>", "", false},
      {"appearance in the hidden group", "", "/OC OFF", false},
  };
  for (const auto& c : cases) {
    TOnePage page;
    const std::string on = std::to_string(page.Add("<< /Type /OCG /Name (On) >>")) + " 0 R";
    const std::string off = std::to_string(page.Add("<< /Type /OCG /Name (Off) >>")) + " 0 R";
    // The references exist only once the groups have been added to this page, so the names are
    // replaced for each case.
    auto named = [&](const std::string& text) { return WithGroups(text, on, off); };
    int appearance =
        page.AddStream("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] " + named(c.OnAppearance) + " >>",
                       "0 0 1 rg 0 0 10 10 re f");
    int annotation = page.Add("<< /Type /Annot /Subtype /Square /Rect [20 20 60 60] /AP << /N " +
                              std::to_string(appearance) + " 0 R >> " + named(c.OnAnnotation) + " >>");
    page.CatalogEntries = "/OCProperties << /OCGs [" + on + " " + off + "] /D << /OFF [" + off + "] >> >>";
    page.PageEntries = "/MediaBox [0 0 100 100] /Annots [" + std::to_string(annotation) + " 0 R]";
    // One probe in the middle of the annotation is enough, as the appearance fills its whole box.
    ExpectProbes(page.Build(), {{40, 40, c.Drawn ? kBlue : kWhite}}, c.Name);
  }
}

}  // namespace
}  // namespace pdf::render
