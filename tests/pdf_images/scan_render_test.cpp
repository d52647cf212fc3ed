// A full-page 600 dpi A4 bilevel scan (4960 x 7016 pixels of Group 4 data,
// made by tiffcp) renders at the viewer's 200 dpi, which in a 32-bit host
// has to fit beside everything else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/reader/document.h"
#include "pdf/reader/page_tree.h"
#include "pdf/render/renderer.h"
#include "pdf/render/xobjects.h"
#include "tests/support/test_data.h"

namespace pdf::render {
namespace {

TEST(ScannedPage, A4At600DpiRendersAt200Dpi) {
  const std::vector<std::uint8_t> bytes = test_support::ReadTestData("pdf_images/scan_600dpi_a4.pdf");
  reader::TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(std::string(bytes.begin(), bytes.end()), u""), reader::TPDFDocument::kLoaded);
  TPDFXObjects handler;
  TPDFRenderer renderer;
  renderer.XObjects = &handler;
  renderer.Resolution = 200;
  renderer.Page = document.PageTree().FindPage(1);
  renderer.RenderPage();
  ASSERT_EQ(renderer.ErrorText(), "");
  ASSERT_NEAR(renderer.BitmapWidth(), 595.2 * 200 / 72, 1);
  ASSERT_NEAR(renderer.BitmapHeight(), 841.92 * 200 / 72, 1);
  // Points in PDF units from the top left: the black block near the top
  // corner, the left frame line, and the white margin outside the frame.
  auto at = [&](double x, double yFromTop) {
    return renderer.Bitmap().Pixel(static_cast<int>(x * 200 / 72), static_cast<int>(yFromTop * 200 / 72)) & 0xFFFFFF;
  };
  EXPECT_EQ(at(84, 66), 0x000000u);
  EXPECT_EQ(at(24.6, 400), 0x000000u);
  EXPECT_EQ(at(10, 10), 0xFFFFFFu);
  EXPECT_EQ(at(585, 830), 0xFFFFFFu);
}

}  // namespace
}  // namespace pdf::render
