/*
 * Each page test builds a tiny PDF in memory, renders it through TPDFXObjects and compares single
 * pixels with the expected colour. Render does the whole trip from object texts to a TRendered,
 * which holds copies of the results and so outlives the document and the renderer; ExpectColour
 * then samples it in PDF units. Object numbers are fixed by the order of adding: the first extra
 * object is 4 0 R, the next 5 0 R, and the resource strings rely on that. Two tests work without a
 * page, on the GDI+ transcoder and on the built-in stamp texts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pdf/images/gdiplus_image_services.h"
#include "pdf/images/image_decoder.h"
#include "pdf/paint/bitmap.h"
#include "pdf/paint/picasso.h"
#include "pdf/paint/png_reader.h"
#include "pdf/reader/document.h"
#include "pdf/reader/filters.h"
#include "pdf/reader/page_tree.h"
#include "pdf/render/renderer.h"
#include "pdf/render/stamps.h"
#include "pdf/render/xobjects.h"
#include "tests/pdf_render/pdf_maker.h"
#include "tests/support/test_data.h"

namespace pdf::render {
namespace {

using paint::TColor;

struct TRendered {
  std::string Error;
  int Width = 0, Height = 0;
  // Row by row from the top of the page, Width colours to a row.
  std::vector<TColor> Pixels;
  std::size_t CachedImages = 0;
  // The colour at a point of the page in PDF units (72 dpi).
  TColor At(double x, double y) const {
    // PDF's y grows upwards while the rows run down, so y is turned over: on a page 100 high, y 37
    // reads row 62. The point has to lie on the page, as the index isn't checked.
    int px = static_cast<int>(x), py = Height - 1 - static_cast<int>(y);
    return Pixels[static_cast<std::size_t>(py) * Width + px];
  }
};

// A 100 x 100 page with the given content, resources and extra objects
// (numbered from 4 on), rendered with the XObject handler.
TRendered Render(const std::string& content, const std::string& resources,
                 const std::vector<std::pair<std::string, std::string>>& objects, const std::string& annotations = "",
                 const std::string& catalog = "", TPDFXObjects* given = nullptr) {
  testing_support::TPdfMaker maker;
  maker.Add("<< /Type /Catalog /Pages 2 0 R " + catalog + " >>");
  maker.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  // The content stream is added last, after the extra objects, so its number is 4 plus their
  // count: with two extra objects it is 6 0 R.
  maker.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents " + std::to_string(4 + objects.size()) +
            " 0 R /Resources " + resources + annotations + " >>");
  for (const auto& [dictionary, data] : objects) {
    // An entry without data is added as a plain dictionary, as annotations and layer groups need,
    // unless it is an image or a form, which has to be a stream even when empty.
    if (data.empty() && dictionary.rfind("<<", 0) == 0 && dictionary.find("stream") == std::string::npos &&
        dictionary.find("/Subtype /Image") == std::string::npos &&
        dictionary.find("/Subtype /Form") == std::string::npos) {
      maker.Add(dictionary);
    } else {
      maker.AddStream(dictionary, data);
    }
  }
  maker.AddStream("<< >>", content);
  reader::TPDFDocument document;
  EXPECT_EQ(document.LoadDocument(maker.Build(1), u""), reader::TPDFDocument::kLoaded);
  // A caller passes its own handler to set options before the render or to read its lists
  // afterwards; otherwise one lives just for this call.
  TPDFXObjects own;
  TPDFXObjects& handler = given != nullptr ? *given : own;
  TPDFRenderer renderer;
  renderer.XObjects = &handler;
  // The layer states have to be in the renderer before RenderPage, or the document's hidden layers
  // would not be known while drawing.
  document.GetOCGStates(renderer.OCGStates);
  renderer.Page = document.PageTree().FindPage(1);
  renderer.RenderPage();
  TRendered out;
  out.Error = renderer.ErrorText();
  out.Width = renderer.BitmapWidth();
  out.Height = renderer.BitmapHeight();
  // The order, y outside and x inside, is the one that At computes its index for.
  for (int y = 0; y < out.Height; ++y)
    for (int x = 0; x < out.Width; ++x) out.Pixels.push_back(renderer.Bitmap().Pixel(x, y));
  out.CachedImages = handler.CachedImages();
  return out;
}

// A TColor keeps red in its lowest byte and blue in its third, so 0x0000FF is red.
int Red(TColor c) { return c & 0xFF; }
int Green(TColor c) { return (c >> 8) & 0xFF; }
int Blue(TColor c) { return (c >> 16) & 0xFF; }

// The default tolerance leaves room for small rounding differences in scaling and blending; points
// near an edge or under transparency pass a wider one.
void ExpectColour(const TRendered& page, double x, double y, int r, int g, int b, int tolerance = 8) {
  TColor c = page.At(x, y);
  EXPECT_NEAR(Red(c), r, tolerance) << x << "," << y;
  EXPECT_NEAR(Green(c), g, tolerance) << x << "," << y;
  EXPECT_NEAR(Blue(c), b, tolerance) << x << "," << y;
}

// A 2 x 2 RGB image: red, green / blue, white.
std::pair<std::string, std::string> TwoByTwoImage() {
  // The explicit length 12 is needed because the samples contain zero bytes, at the first of which
  // a plain C string would end.
  return {"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
          std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12)};
}

TEST(XObjects, ImageFillsTheUnitSquareAndIsDecodedOnce) {
  // An image is drawn into the unit square, which cm scales to 50 x 50: the first copy covers the
  // lower left quarter of the page and the second the upper right.
  TRendered page = Render("q 50 0 0 50 0 0 cm /Im Do Q q 50 0 0 50 50 50 cm /Im Do Q", "<< /XObject << /Im 4 0 R >> >>",
                          {TwoByTwoImage()});
  EXPECT_EQ(page.Error, "");
  ExpectColour(page, 12, 37, 255, 0, 0);  // top left of the first copy
  ExpectColour(page, 37, 37, 0, 255, 0);
  ExpectColour(page, 12, 12, 0, 0, 255);
  ExpectColour(page, 62, 87, 255, 0, 0);      // the second copy
  ExpectColour(page, 75, 25, 255, 255, 255);  // nothing drawn there
  // Both draws name the same object, so one cached image serves them.
  EXPECT_EQ(page.CachedImages, 1u);
}

TEST(XObjects, HalfTransparentSealShowsTextUnderIt) {
  // black bars under a red image whose soft mask is half opaque
  std::pair<std::string, std::string> seal = {
      "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 5 0 R >>",
      std::string("\xFF\x00\x00", 3)};
  std::pair<std::string, std::string> mask = {
      "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
      std::string("\x80", 1)};
  TRendered page =
      Render("0 g 0 40 100 20 re f q 80 0 0 80 10 10 cm /Seal Do Q", "<< /XObject << /Seal 4 0 R >> >>", {seal, mask});
  // The mask value 0x80 is an opacity of 128/255. Over black, red comes to 255 * 128/255 = 128;
  // over white, red stays 255 and the other two fall to 127.
  ExpectColour(page, 50, 50, 128, 0, 0, 12);      // over the black bar
  ExpectColour(page, 50, 80, 255, 127, 127, 12);  // over white paper
  ExpectColour(page, 5, 50, 0, 0, 0);             // the bar outside the seal
}

TEST(XObjects, StencilMaskPaintsInTheFillColour) {
  // The top two bits of 0x40 are 0 and 1, one sample for each half of the page; without a /Decode
  // entry, 0 is the sample that paints.
  std::pair<std::string, std::string> mask = {"<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true >>",
                                              std::string("\x40", 1)};
  TRendered page = Render("0 0 1 rg q 100 0 0 100 0 0 cm /M Do Q", "<< /XObject << /M 4 0 R >> >>", {mask});
  ExpectColour(page, 25, 50, 0, 0, 255);      // sample 0 paints
  ExpectColour(page, 75, 50, 255, 255, 255);  // sample 1 leaves the page
}

TEST(XObjects, StencilMaskDrawnTwiceShowsEachFillColour) {
  std::pair<std::string, std::string> mask = {"<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true >>",
                                              std::string("\x40", 1)};
  TRendered page = Render("1 0 0 rg q 50 0 0 50 0 0 cm /M Do Q 0 1 0 rg q 50 0 0 50 50 50 cm /M Do Q",
                          "<< /XObject << /M 4 0 R >> >>", {mask});
  ExpectColour(page, 12, 25, 255, 0, 0);
  ExpectColour(page, 37, 25, 255, 255, 255);
  ExpectColour(page, 62, 75, 0, 255, 0);
  ExpectColour(page, 87, 75, 255, 255, 255);
  // One cache entry is used for both colours, so the red of the first draw must not stick to it.
  EXPECT_EQ(page.CachedImages, 1u);
}

// A stencil mask painted with a tiling pattern shows the pattern where the
// mask paints, and nothing where it doesn't.
TEST(XObjects, StencilMaskPaintsWithAPattern) {
  // The cell is 10 units wide and only its left half is painted red, which makes stripes of 5
  // units red and 5 units clear.
  std::pair<std::string, std::string> pattern = {
      "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
      "/Resources << >> >>",
      "1 0 0 rg 0 0 5 10 re f"};
  std::pair<std::string, std::string> mask = {"<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true >>",
                                              std::string("\x40", 1)};
  TRendered page = Render("/Pattern cs /P scn q 100 0 0 100 0 0 cm /M Do Q",
                          "<< /Pattern << /P 4 0 R >> /XObject << /M 5 0 R >> >>", {pattern, mask});
  ExpectColour(page, 2, 50, 255, 0, 0);
  // x = 22 falls 2 units into its cell and is red, while x = 7 falls in the clear half. 52 and 72
  // would be red by the pattern alone, but the mask's sample 1 covers that side.
  ExpectColour(page, 22, 50, 255, 0, 0);
  ExpectColour(page, 7, 50, 255, 255, 255);
  ExpectColour(page, 52, 50, 255, 255, 255);
  ExpectColour(page, 72, 50, 255, 255, 255);
}

// A 600 dpi A4 bilevel scan renders in this 32-bit process: it stays one
// bit a pixel until GDI+ draws it.
TEST(XObjects, PageSizedBilevelScanRenders) {
  // A row takes 620 bytes, so the picture is about 4.3 MB at one bit a pixel; at four bytes a
  // pixel it would need about 139 MB.
  const int width = 4960, height = 7016, rowBytes = (width + 7) / 8;
  std::string rows(static_cast<std::size_t>(rowBytes) * height, '\0');
  // The right half of every row is set to ones, which DeviceGray shows as white, so the black and
  // white halves meet at x = 50 on the page.
  for (int y = 0; y < height; ++y)
    for (int i = rowBytes / 2; i < rowBytes; ++i) rows[static_cast<std::size_t>(y) * rowBytes + i] = '\xFF';
  std::pair<std::string, std::string> scan = {
      "<< /Type /XObject /Subtype /Image /Width 4960 /Height 7016 /ColorSpace /DeviceGray /BitsPerComponent 1 "
      "/Filter /FlateDecode >>",
      reader::FlateCompressText(rows)};
  TRendered page = Render("q 100 0 0 100 0 0 cm /Scan Do Q", "<< /XObject << /Scan 4 0 R >> >>", {scan});
  EXPECT_EQ(page.Error, "");
  ExpectColour(page, 25, 50, 0, 0, 0);
  ExpectColour(page, 75, 50, 255, 255, 255);
}

// The image list keeps fax data wrapped as TIFF and raw samples as BMP,
// keyed by the image's reference, and still draws the page.
TEST(XObjects, ImageListKeepsEncodedData) {
  std::vector<std::uint8_t> fax = test_support::ReadTestData("pdf_images/fax/checker_g4.fax");
  std::pair<std::string, std::string> faxImage = {
      "<< /Type /XObject /Subtype /Image /Width 64 /Height 32 /BitsPerComponent 1 /Filter /CCITTFaxDecode "
      "/DecodeParms << /K -1 /Columns 64 >> >>",
      std::string(fax.begin(), fax.end())};
  TPDFXObjects handler;
  // Listing is switched on before the render, because the list is filled while the page is drawn.
  // The handler belongs to the test, so the list is still there after Render returns.
  handler.ListImages = true;
  TRendered page = Render("q 50 0 0 50 0 0 cm /Fax Do Q q 50 0 0 50 50 50 cm /Im Do Q",
                          "<< /XObject << /Fax 4 0 R /Im 5 0 R >> >>", {faxImage, TwoByTwoImage()}, "", "", &handler);
  ASSERT_EQ(handler.ListedImages().size(), 2u);
  const TPDFXObjects::TListedImage& kept = handler.ListedImages()[0];
  // The key is the reference 4 0 R with dots for the spaces.
  EXPECT_EQ(kept.Key, "4.0.R");
  EXPECT_EQ(kept.Kind, images::TEncodedKind::Tiff);
  EXPECT_EQ(kept.Width, 64);
  // The fax data starts 128 bytes into the TIFF. This check is fatal, so the comparison below
  // can't run past the end of a shorter buffer.
  ASSERT_GT(kept.Data.size(), 128u + fax.size());
  // A little-endian TIFF starts with these four bytes; the last is zero, so the length is given.
  EXPECT_EQ(std::string(kept.Data.begin(), kept.Data.begin() + 4), std::string("II*\0", 4));
  EXPECT_TRUE(std::equal(fax.begin(), fax.end(), kept.Data.begin() + 128));
  const TPDFXObjects::TListedImage& raw = handler.ListedImages()[1];
  EXPECT_EQ(raw.Key, "5.0.R");
  // Raw samples report the kind None although their bytes are a complete BMP, so the kind alone
  // doesn't tell what Data holds.
  EXPECT_EQ(raw.Kind, images::TEncodedKind::None);
  EXPECT_EQ(std::string(raw.Data.begin(), raw.Data.begin() + 2), "BM");
  ExpectColour(page, 62, 87, 255, 0, 0);
}

// GDI+ reads the TIFF that wraps fax data as the picture the data was made from.
TEST(ImageServices, GdiPlusTranscodesTheFaxTiff) {
  images::TImageServices* services = images::GdiPlusImageServices();
  ASSERT_NE(services, nullptr);
  std::vector<std::uint8_t> fax = test_support::ReadTestData("pdf_images/fax/checker_g4.fax");
  std::vector<std::uint8_t> pbm = test_support::ReadTestData("pdf_images/fax/checker.pbm");
  const int width = 64, height = 32;
  reader::TPDFStructure structure;
  reader::TPDFStream* stream = structure.NewStream();
  stream->SetDictionary(reader::As<reader::TPDFDictionary>(structure.ParseObject(
      "<< /Width 64 /Height 32 /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 64 >> >>")));
  stream->SetRawData(std::string(fax.begin(), fax.end()));
  images::TPDFImageDecoder decoder;
  decoder.SetKeepEncoded(true);
  decoder.LoadImageObject(*stream);
  ASSERT_EQ(decoder.EncodedKind(), images::TEncodedKind::Tiff);
  std::vector<std::uint8_t> png = services->TranscodeToPng(decoder.Encoded());
  ASSERT_GT(png.size(), 8u);
  // two palette entries, so that a stencil mask that came this way is recoloured
  paint::TPNGReader scan;
  scan.ScanOnly = true;
  scan.Read(png);
  EXPECT_EQ(scan.PaletteEntries, 2);
  paint::TBitmap bitmap(width, height);
  // Mid-grey is neither of the two colours in the picture, so a pixel that the drawing misses
  // counts as wrong.
  bitmap.Fill(0x808080);
  {
    // The block destroys the painter before the pixels are read below.
    paint::TPDFPicasso painter;
    painter.AttachCanvasGDIPlus(bitmap.Canvas(), paint::TGDIPlusSettings{});
    // The target has the size of the picture, so pixels map one to one and can be compared
    // exactly.
    painter.DrawImageStream(png, 1, false, 0, 0, width, height);
  }
  // The PBM's text header comes first and its length isn't fixed, so the rows are found from the
  // end: 64 / 8 * 32 = 256 bytes.
  const std::size_t rows = pbm.size() - static_cast<std::size_t>(width / 8 * height);
  // Counting gives one failure with a total rather than up to 2048 separate ones.
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // In a PBM a set bit is black and the highest bit is the leftmost pixel: x = 10 reads byte 1
      // of the row with the mask 0x20.
      bool black = pbm[rows + static_cast<std::size_t>(y) * (width / 8) + x / 8] & (0x80 >> (x % 8));
      if (bitmap.Pixel(x, y) != (black ? 0x000000u : 0xFFFFFFu)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(Patterns, StepOfZeroTilesByTheBox) {
  std::pair<std::string, std::string> pattern = {
      "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 0 /YStep 0 "
      "/Resources << >> >>",
      "1 0 0 rg 0 0 5 10 re f"};
  // With steps of 0 the cells follow each other at the box's width of 10, so x = 52 is again 2
  // units into a cell and red.
  TRendered page = Render("/Pattern cs /P scn 0 0 100 100 re f", "<< /Pattern << /P 4 0 R >> >>", {pattern});
  ExpectColour(page, 2, 50, 255, 0, 0);
  ExpectColour(page, 7, 50, 255, 255, 255);
  ExpectColour(page, 52, 50, 255, 0, 0);
}

// A form and a pattern that draw themselves end at the depth limit, and the
// page goes on after them.
TEST(XObjects, SelfDrawingFormsAndPatternsEnd) {
  // The form's own resources name it as /F and its content draws /F; the pattern below fills its
  // cell with itself in the same way.
  std::pair<std::string, std::string> form = {
      "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /F 4 0 R >> >> >>", "/F Do"};
  std::pair<std::string, std::string> pattern = {
      "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
      "/Resources << /Pattern << /P 5 0 R >> >> >>",
      "/Pattern cs /P scn 0 0 10 10 re f"};
  TRendered page = Render("/F Do /Pattern cs /P scn 0 0 50 50 re f 0 0 1 rg 60 60 30 30 re f",
                          "<< /XObject << /F 4 0 R >> /Pattern << /P 5 0 R >> >>", {form, pattern});
  // The blue square comes last in the content, so it shows up only if drawing carries on after
  // both recursions.
  ExpectColour(page, 75, 75, 0, 0, 255);
}

TEST(XObjects, FormIsClippedToItsBox) {
  // The matrix moves the box from 0..50 to 10..60. The content would fill up to 110, so a white
  // pixel at 70 shows the clip, and one at 5 shows the shift.
  std::pair<std::string, std::string> form = {
      "<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Matrix [1 0 0 1 10 10] >>", "1 0 0 rg 0 0 100 100 re f"};
  TRendered page = Render("/F Do", "<< /XObject << /F 4 0 R >> >>", {form});
  ExpectColour(page, 30, 30, 255, 0, 0);
  ExpectColour(page, 70, 70, 255, 255, 255);
  ExpectColour(page, 5, 5, 255, 255, 255);
}

TEST(XObjects, FormInAHiddenLayerDrawsNothing) {
  std::pair<std::string, std::string> form = {"<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /OC 5 0 R >>",
                                              "1 0 0 rg 0 0 100 100 re f"};
  std::pair<std::string, std::string> group = {"<< /Type /OCG /Name (Seal) >>", ""};
  const std::string resources = "<< /XObject << /F 4 0 R >> >>";
  TRendered hidden =
      Render("/F Do", resources, {form, group}, "", "/OCProperties << /OCGs [5 0 R] /D << /OFF [5 0 R] >> >>");
  ExpectColour(hidden, 50, 50, 255, 255, 255);
  // The same page with the group not listed under /OFF draws the form, which shows that the layer
  // state alone hid it above.
  TRendered shown = Render("/F Do", resources, {form, group}, "", "/OCProperties << /OCGs [5 0 R] /D << >> >>");
  ExpectColour(shown, 50, 50, 255, 0, 0);
}

TEST(XObjects, InlineImageDraws) {
  // The text is 58 bytes long, counted by hand because the first image sample is a zero byte; a
  // change to the content has to change the count too.
  TRendered page =
      Render(std::string("q 100 0 0 100 0 0 cm BI /W 2 /H 1 /CS /G /BPC 8 ID \x00\xFF EI Q", 58), "<< >>", {});
  ExpectColour(page, 25, 50, 0, 0, 0);
  ExpectColour(page, 75, 50, 255, 255, 255);
}

TEST(XObjects, AppearanceBoxFillsTheRect) {
  // The box is 50 x 10 and the Rect 50 x 20, so the appearance is stretched to twice its height.
  // Unstretched it would end at y = 30 and leave the point (65, 35) white.
  std::pair<std::string, std::string> appearance = {"<< /Type /XObject /Subtype /Form /BBox [0 0 50 10] >>",
                                                    "0 1 0 rg 0 0 50 10 re f"};
  std::pair<std::string, std::string> annotation = {
      "<< /Type /Annot /Subtype /Square /Rect [20 20 70 40] /AP << /N 4 0 R >> >>", ""};
  TRendered page = Render("", "<< >>", {appearance, annotation}, " /Annots [5 0 R]");
  ExpectColour(page, 25, 25, 0, 255, 0);
  ExpectColour(page, 65, 35, 0, 255, 0);
  ExpectColour(page, 75, 35, 255, 255, 255);
  ExpectColour(page, 25, 45, 255, 255, 255);
}

// On a page turned by 90 degrees, an annotation flagged NoRotate stays
// upright on the screen, turned about the upper-left corner of its Rect.
TEST(XObjects, NoRotateAnnotationStaysUprightOnATurnedPage) {
  std::pair<std::string, std::string> appearance = {"<< /Type /XObject /Subtype /Form /BBox [0 0 50 20] >>",
                                                    "0 1 0 rg 0 0 50 20 re f"};
  // Flag value 16 is NoRotate. Without it the Rect appears on the screen at x 20..40, y 30..80.
  // With it the Rect's upper-left corner, page (20, 40), lands at screen (40, 80) and the box
  // hangs upright from there, at x 40..90, y 60..80. Each point tested lies in just one of the
  // two.
  for (int flags : {0, 16}) {
    std::pair<std::string, std::string> annotation = {
        "<< /Type /Annot /Subtype /Square /F " + std::to_string(flags) + " /Rect [20 20 70 40] /AP << /N 4 0 R >> >>",
        ""};
    TRendered page = Render("", "<< >>", {appearance, annotation}, " /Rotate 90 /Annots [5 0 R]");
    // the screen's (x, y) shows the page's (100 - y, x)
    const bool upright = flags != 0;
    ExpectColour(page, 30, 40, upright ? 255 : 0, 255, upright ? 255 : 0);  // page (60, 30)
    ExpectColour(page, 80, 70, upright ? 0 : 255, 255, upright ? 0 : 255);  // page (30, 80)
  }
}

TEST(XObjects, LinkBorders) {
  std::pair<std::string, std::string> framed = {
      "<< /Type /Annot /Subtype /Link /Rect [10 10 90 90] /C [1 0 0] /Border [0 0 2] >>", ""};
  TRendered page = Render("", "<< >>", {framed}, " /Annots [4 0 R]");
  // The line is only 2 units wide and centred near the sampled pixel, which may be partly covered,
  // hence the tolerance of 40.
  ExpectColour(page, 10, 50, 255, 0, 0, 40);
  ExpectColour(page, 50, 50, 255, 255, 255);
  std::pair<std::string, std::string> borderless = {
      "<< /Type /Annot /Subtype /Link /Rect [10 10 90 90] /Border [0 0 0] >>", ""};
  TRendered none = Render("", "<< >>", {borderless}, " /Annots [4 0 R]");
  ExpectColour(none, 10, 50, 255, 255, 255);
}

TEST(XObjects, StampWithoutAppearanceDrawsTheBuiltInOneInItsRect) {
  // a 240 x 62.6 box is twice the built-in size: the frame fills it
  std::pair<std::string, std::string> stamp = {"<< /Type /Annot /Subtype /Stamp /Rect [0 20 100 60] /Name /Approved >>",
                                               ""};
  TRendered page = Render("", "<< >>", {stamp}, " /Annots [4 0 R]");
  // the green frame's left edge lies within the Rect, nothing outside it
  int green = 0, outside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      TColor c = page.At(x + 0.5, y + 0.5);
      // The limits surround the stamp's green, 0.25 0.95 0.00, which is about (64, 242, 0).
      bool isGreen = Green(c) > 200 && Red(c) < 120 && Blue(c) < 60;
      if (isGreen) ++green;
      // One unit beyond the Rect's 20..60 is allowed for blended edges.
      if (isGreen && (y < 19 || y > 61)) ++outside;
    }
  EXPECT_GT(green, 300);
  EXPECT_EQ(outside, 0);
}

TEST(Stamps, NamesAndFallback) {
  std::string draft = GetBuiltInStampContent("Draft");
  // Fatal, because the comparisons below would mean nothing if the text were empty.
  ASSERT_FALSE(draft.empty());
  // Names are matched without regard to case.
  EXPECT_EQ(GetBuiltInStampContent("draft"), draft);
  EXPECT_EQ(GetBuiltInStampContent(""), draft);
  EXPECT_NE(GetBuiltInStampContent("Sold"), draft);
  EXPECT_NE(GetBuiltInStampContent("Approved").find("0.25 0.95 0.00 rg"), std::string::npos);
}

}  // namespace
}  // namespace pdf::render
