/*
 * Drives the toolkit through its public calls: a PDF built in memory is opened, a page is rendered
 * into a memory stream, and the resulting BMP is checked by reading header fields at fixed
 * offsets. Each test makes its own toolkit, which starts with a blank one-page document selected;
 * opening another selects that one but leaves the blank one reachable by its handle. Return codes
 * are 1 for success and 0 for failure, while errors in page content show only in the error text.
 * The last test compares process memory and GDI handles before and after many renderings.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "pdf/render/toolkit.h"
#include "platform/file.h"
#include "tests/pdf_render/pdf_maker.h"
#include "tests/support/test_data.h"

namespace pdf::render {
namespace {

using testing_support::TOnePage;

// Copies the bytes because BMP header fields such as the width at 18 are not aligned for a direct
// 32-bit read. Nothing checks the range, so the caller must know that at + 4 bytes exist.
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Page 1 has no MediaBox and inherits 595 x 842 from the page tree, while pages 2 and 3 set their
// own. The three widths differ, so a rendered width tells which page was drawn.
std::string ThreePages() {
  testing_support::TPdfMaker maker;
  maker.Add("<< /Type /Catalog /Pages 2 0 R >>");
  maker.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 595 842] >>");
  maker.Add("<< /Type /Page /Parent 2 0 R >>");
  maker.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>");
  maker.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] >>");
  return maker.Build(1);
}

TEST(Toolkit, WritesBmpWithSizeAndResolution) {
  TPDFToolkitCore toolkit;
  ASSERT_EQ(toolkit.OpenStream(ThreePages(), u""), 1);
  EXPECT_EQ(toolkit.CountPages(), 3);
  paint::TMemoryStream stream;
  ASSERT_EQ(toolkit.RenderPageImage(200, 1, stream), 1);
  const std::vector<std::uint8_t>& bmp = stream.Bytes();
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp[0], 'B');
  // Sizes are points scaled by dpi / 72 and rounded: 595 * 200 / 72 = 1652.8 gives 1653, and 842
  // gives 2338.9, so 2339. The resolution fields hold pixels per metre: 200 / 0.0254 = 7874.
  EXPECT_EQ(U32At(bmp, 18), 1653u);
  EXPECT_EQ(U32At(bmp, 22), 2339u);
  EXPECT_EQ(U32At(bmp, 38), 7874u);
  EXPECT_EQ(U32At(bmp, 42), 7874u);
  EXPECT_EQ(bmp[28], 24);
  // BMP rows are padded to a multiple of 4 bytes: 1653 * 3 = 4959 becomes 4960. The 54 bytes
  // before them are the file and info headers.
  EXPECT_EQ(bmp.size(), 54u + 2339u * ((1653u * 3 + 3) & ~3u));
  EXPECT_EQ(bmp[60], 0xFF);  // a white page
}

TEST(Toolkit, ClampsPageNumbersAndKeepsTheCurrentPage) {
  TPDFToolkitCore toolkit;
  ASSERT_EQ(toolkit.OpenStream(ThreePages(), u""), 1);
  ASSERT_EQ(toolkit.GoToPage(2), 1);
  // Numbers below 1 draw the first page and numbers past the end the last. At 72 dpi a pixel is
  // one unit, so the widths are those of the media boxes.
  for (auto [asked, width] : {std::pair{0, 595}, {-4, 595}, {3, 300}, {9, 300}}) {
    paint::TMemoryStream stream;
    ASSERT_EQ(toolkit.RenderPageImage(72, asked, stream), 1) << asked;
    EXPECT_EQ(U32At(stream.Bytes(), 18), static_cast<std::uint32_t>(width)) << asked;
    EXPECT_EQ(toolkit.GetCurrentPage(), 2);
  }
}

TEST(Toolkit, PageOfAnEmptyDocumentIsWhiteLetter) {
  testing_support::TPdfMaker maker;
  maker.Add("<< /Type /Catalog /Pages 2 0 R >>");
  maker.Add("<< /Type /Pages /Kids [] /Count 0 >>");
  TPDFToolkitCore toolkit;
  ASSERT_EQ(toolkit.OpenStream(maker.Build(1), u""), 1);
  EXPECT_EQ(toolkit.CountPages(), 0);
  paint::TMemoryStream stream;
  ASSERT_EQ(toolkit.RenderPageImage(72, 1, stream), 1);
  EXPECT_EQ(U32At(stream.Bytes(), 18), 612u);
  EXPECT_EQ(U32At(stream.Bytes(), 22), 792u);
  // 72 / 0.0254 is 2834.6, so this value shows that the resolution is cut off, not rounded.
  EXPECT_EQ(U32At(stream.Bytes(), 38), 2834u);
}

TEST(Toolkit, ReportsLoadFailuresAndHandles) {
  TPDFToolkitCore toolkit;
  EXPECT_EQ(toolkit.OpenFile(L"Z:\\no\\such\\file.pdf", u""), 0);
  // A file that can't be opened leaves the error code at 0; only data that was read but is no PDF
  // sets kLoadFailed.
  EXPECT_EQ(toolkit.LoadErrorCode, 0);
  EXPECT_EQ(toolkit.OpenStream("not a pdf at all", u""), 0);
  EXPECT_EQ(toolkit.LoadErrorCode, TPDFToolkitCore::kLoadFailed);
  EXPECT_EQ(toolkit.CountPages(), 1);  // the blank document stays selected
  EXPECT_EQ(toolkit.GetDocumentByHandle(0), nullptr);
  EXPECT_NE(toolkit.GetDocumentByHandle(TPDFToolkitCore::kHandleBase), nullptr);
  // Neither failed load above took a handle, so the blank document's is still the only one.
  EXPECT_EQ(toolkit.GetDocumentByHandle(TPDFToolkitCore::kHandleBase + 1), nullptr);
  reader::TPDFDocument* blank = toolkit.GetDocumentByHandle(TPDFToolkitCore::kHandleBase);
  EXPECT_EQ(toolkit.GetObjectHandle(blank), TPDFToolkitCore::kHandleBase);
}

TEST(Toolkit, StandardFontsAreAddedSelectedAndEnterThePageResources) {
  TPDFToolkitCore toolkit;
  EXPECT_EQ(toolkit.GetCurrentFontHandle(), 0u);
  // Standard fonts are numbered 0 to 13; a number outside that range returns handle 0 and adds
  // nothing.
  EXPECT_EQ(toolkit.AddStandardFont(14), 0u);
  EXPECT_EQ(toolkit.AddStandardFont(-1), 0u);
  EXPECT_EQ(toolkit.GetFontCount(), 0);

  // Setting a size without a font adds Helvetica first.
  ASSERT_EQ(toolkit.SetTextSize(0), 1);
  ASSERT_EQ(toolkit.GetFontCount(), 1);
  fonts::TPDFFont* helvetica = toolkit.CurrentFont();
  ASSERT_NE(helvetica, nullptr);
  EXPECT_EQ(helvetica->BaseFontName(), "Helvetica");
  EXPECT_EQ(helvetica->ResourceName().rfind("TovelF", 0), 0u);
  EXPECT_EQ(helvetica->ResourceName().size(), 14u);
  EXPECT_EQ(toolkit.GetTextSize(), 1);  // a size of 0 or less becomes 1
  const std::uint32_t helveticaHandle = toolkit.GetCurrentFontHandle();
  EXPECT_EQ(toolkit.GetFontByHandle(helveticaHandle), helvetica);
  EXPECT_EQ(toolkit.GetDocumentByHandle(helveticaHandle), nullptr);           // a font is no document
  EXPECT_EQ(toolkit.GetFontByHandle(TPDFToolkitCore::kHandleBase), nullptr);  // the blank document

  // The argument is the font's number, not a size. The new font becomes current and the text size
  // goes from 1 to 12, which the page writer's font selection then shows.
  const std::uint32_t symbol = toolkit.AddStandardFont(12);
  ASSERT_NE(symbol, 0u);
  EXPECT_EQ(toolkit.CurrentFont()->BaseFontName(), "Symbol");
  EXPECT_EQ(toolkit.GetTextSize(), 12);
  EXPECT_EQ(toolkit.SelectedDocument().PageTree().Writer().FontSelection(),
            "/" + toolkit.CurrentFont()->ResourceName() + " 12 Tf");

  reader::TPDFDictionary* fontResources =
      toolkit.SelectedDocument().PageTree().GetPageResources()->Get<reader::TPDFDictionary>("Font");
  ASSERT_NE(fontResources, nullptr);
  for (fonts::TPDFFont* font : {helvetica, toolkit.CurrentFont()})
    EXPECT_NE(reader::As<reader::TPDFIndRef>(fontResources->GetValue(font->ResourceName())), nullptr)
        << font->ResourceName();

  ASSERT_EQ(toolkit.SelectFont(helveticaHandle), 1);
  EXPECT_EQ(toolkit.CurrentFont(), helvetica);
  EXPECT_EQ(toolkit.SetTextSize(9.5), 1);
  EXPECT_EQ(toolkit.GetTextSize(), 9.5);
  EXPECT_EQ(toolkit.GetFontCount(), 2);  // a current font needs no new one

  // Another document's font can't be selected; the new document starts without one.
  ASSERT_EQ(toolkit.OpenStream(ThreePages(), u""), 1);
  EXPECT_EQ(toolkit.CurrentFont(), nullptr);
  // The handle is still valid, but its font belongs to the blank document, which is no longer
  // selected.
  EXPECT_EQ(toolkit.SelectFont(symbol), 0);
  EXPECT_EQ(toolkit.SelectFont(0), 0);
  ASSERT_EQ(toolkit.GoToPage(2), 1);
  EXPECT_EQ(toolkit.GetFontCount(), 0);  // page selection adds no font
  ASSERT_EQ(toolkit.SelectDocument(TPDFToolkitCore::kHandleBase), 1);
  EXPECT_EQ(toolkit.CurrentFont(), helvetica);  // its first font
}

// The tint function divides by zero when sc sets the colour, yet the call still returns 1 and
// writes an image. A page too large for a bitmap returns 0 instead: 20000 * 600 / 72 is about
// 166,667 pixels a side.
TEST(Toolkit, PageFailureShowsOnlyAsTheRenderError) {
  TOnePage page;
  page.Resources = "<< /ColorSpace << /Bad [/Separation /S /DeviceGray 5 0 R] >> >>";
  page.AddStream("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 1 0 idiv }");
  page.Content = "/Bad cs 1 sc";
  TPDFToolkitCore toolkit;
  ASSERT_EQ(toolkit.OpenStream(page.Build(), u""), 1);
  paint::TMemoryStream stream;
  EXPECT_EQ(toolkit.RenderPageImage(72, 1, stream), 1);
  EXPECT_NE(toolkit.LastRenderError().find("division by zero"), std::string::npos);
  paint::TMemoryStream huge;
  TOnePage big;
  big.PageEntries = "/MediaBox [0 0 20000 20000]";
  ASSERT_EQ(toolkit.OpenStream(big.Build(), u""), 1);
  EXPECT_EQ(toolkit.RenderPageImage(600, 1, huge), 0);
  EXPECT_NE(toolkit.LastRenderError(), "");
}

// Committed private memory of the process, summed over its address space
// (Wine answers 0 to the process memory counters).
std::size_t PrivateBytes() {
  std::size_t total = 0;
  MEMORY_BASIC_INFORMATION info;
  // Each step starts where the last region ended; VirtualQuery returns 0 past the end of the
  // address space, which ends the loop.
  for (const char* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;
       at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
    if (info.RegionSize == 0) break;
  }
  return total;
}

// How many GDI objects the process can still make: brushes are made until
// the system refuses, then freed (Wine answers 0 to GetGuiResources).
int FreeGdiHandles() {
  std::vector<HBRUSH> brushes;
  // The cap ends the loop on a system that sets no lower limit. All brushes are held until the
  // count is known, since freeing them earlier would hide the limit.
  while (brushes.size() < 100000) {
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(brushes.size()));
    if (!brush) break;
    brushes.push_back(brush);
  }
  for (HBRUSH brush : brushes) DeleteObject(brush);
  return static_cast<int>(brushes.size());
}

TEST(Toolkit, RepeatedRenderingLeaksNeitherMemoryNorHandles) {
  TOnePage page;
  page.Resources =
      "<< /ExtGState << /H << /ca 0.5 >> >> /Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB "
      "/Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> "
      ">> >> >>";
  page.Content = "q 10 10 50 50 re W n /Sh sh Q /H gs 1 0 0 rg 0 0 100 100 re f 0 0 1 RG 5 w 0 0 m 100 100 l S";
  TPDFToolkitCore toolkit;
  ASSERT_EQ(toolkit.OpenStream(page.Build(), u""), 1);
  auto renderOnce = [&] {
    paint::TMemoryStream stream;
    ASSERT_EQ(toolkit.RenderPageImage(72, 1, stream), 1);
  };
  // Warm-up renderings let caches and heaps fill first, so that one-time allocations don't count
  // as leaks.
  for (int i = 0; i < 20; ++i) renderOnce();
  const int gdiBefore = FreeGdiHandles();
  const std::size_t memoryBefore = PrivateBytes();
  for (int i = 0; i < 500; ++i) renderOnce();
  // A low starting count would make the next check pass without proving anything. One handle
  // leaked per rendering would cost 500, far beyond the slack of 5.
  EXPECT_GT(gdiBefore, 1000);
  EXPECT_GE(FreeGdiHandles(), gdiBefore - 5);
  // One page bitmap is 30 KB: 500 leaked ones would be 15 MB.
  EXPECT_LT(PrivateBytes(), memoryBefore + 4u * 1024 * 1024);
}

}  // namespace
}  // namespace pdf::render
