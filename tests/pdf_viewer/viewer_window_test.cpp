// Drives the built Pagewick.dll as a host would: ViewPDF runs on the test's
// thread while a second thread looks at the window, presses its buttons,
// scrolls, answers the message boxes and closes it. Printing goes through
// the DLL's own imports of the print dialog and the GDI print calls,
// redirected here to a recorder, since Wine has no printer.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/pdf_viewer/window_test_support.h"
#include "tests/support/test_data.h"

namespace {

using TViewPdf = int(__stdcall*)(const char*, int, const char*);
using namespace std::chrono_literals;
using test_support::PatchImport;
using test_support::WaitFor;

constexpr COLORREF kBackground = 0x333333;

HWND Form() { return FindWindowW(L"PagewickViewerForm", nullptr); }
HWND Viewer() { return FindWindowExW(Form(), nullptr, L"PagewickPageViewer", nullptr); }
HWND Button(const wchar_t* caption) {
  return FindWindowExW(FindWindowExW(Form(), nullptr, L"PagewickButtonPanel", nullptr), nullptr, L"Button", caption);
}

std::wstring Status(int panel) {
  HWND bar = FindWindowExW(Form(), nullptr, STATUSCLASSNAMEW, nullptr);
  wchar_t text[1024] = {};
  const LRESULT length = SendMessageW(bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(panel), 0);
  if (LOWORD(length) < 1024) SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(text));
  return text;
}

std::wstring Wide(const std::string& ansi) {
  std::wstring text(ansi.size(), L'\0');
  text.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                                           text.data(), static_cast<int>(text.size()))));
  return text;
}

bool Loaded() { return Form() && IsWindowVisible(Form()) && Status(0) == L"当前PDF文件"; }

SCROLLINFO Scroll(int bar) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  GetScrollInfo(Viewer(), bar, &info);
  return info;
}

int MaxPosition(const SCROLLINFO& info) { return info.nMax == 0 ? 0 : info.nMax - static_cast<int>(info.nPage) + 1; }

// Shows a file and runs the driver on its own thread; the driver's last act
// should close the window, which is closed anyway if it doesn't.
int View(TViewPdf viewPdf, const std::string& file, int dpi, const char* caption, std::function<void()> driver) {
  std::atomic<bool> done = false;
  std::thread thread([&] {
    driver();
    done = true;
    if (HWND form = Form(); form && IsWindowVisible(form)) PostMessageW(form, WM_CLOSE, 0, 0);
  });
  const int result = viewPdf(file.c_str(), dpi, caption);
  thread.join();
  EXPECT_TRUE(done);
  return result;
}

void Click(const wchar_t* caption) {
  HWND button = Button(caption);
  ASSERT_NE(button, nullptr) << "no button";
  SendMessageW(button, BM_CLICK, 0, 0);
  std::this_thread::sleep_for(200ms);
}

COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF color = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return color;
}

// White paper, as the box filter leaves it (255 averages to 254).
bool Paper(COLORREF color) { return GetRValue(color) >= 250 && GetGValue(color) >= 250 && GetBValue(color) >= 250; }

// Saves the form as it is on screen, for people to look at.
void Screenshot(const std::string& name) {
  if (!std::getenv("VAT_VIEWER_SCREENS")) return;
  const std::filesystem::path folder = test_support::BinaryFolder() / "pdf_viewer_screens";
  std::filesystem::create_directories(folder);
  std::this_thread::sleep_for(300ms);
  RECT box{};
  GetWindowRect(Form(), &box);
  // A maximised window's frame lies off the screen, which has no pixels there.
  const RECT screenBox{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  IntersectRect(&box, &box, &screenBox);
  const int width = box.right - box.left, height = box.bottom - box.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY);
  GdiFlush();
  const DWORD size = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4 * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0, 0,
                        sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  std::ofstream out(folder / (name + ".bmp"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof(file));
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
  out.write(static_cast<const char*>(bits), size);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// The text of the message box the viewer shows, which is then closed.
std::wstring TakeMessage() {
  HWND box = nullptr;
  WaitFor([&] {
    box = FindWindowW(L"#32770", nullptr);
    return box != nullptr && IsWindowVisible(box);
  });
  if (!box) return L"(no message box)";
  wchar_t text[1024] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 1024);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  WaitFor([&] { return !IsWindow(box); });
  return text;
}

// What the viewer asked of the printer.
struct TPrintRecord {
  int Dialogs = 0, Documents = 0, Pages = 0, PagesEnded = 0, Ends = 0;
  std::vector<std::vector<int>> Copies;  // dest x, y, w, h, source x, y, w, h, pixel address, DIB width, height
  HDC Dc = nullptr;
};
TPrintRecord Printed;
bool CancelPrintDialog = false;
constexpr int kPrinterWidth = 4960, kPrinterHeight = 5000;

BOOL WINAPI FakePrintDlgW(PRINTDLGW* dialog) {
  ++Printed.Dialogs;
  if (CancelPrintDialog) return FALSE;
  dialog->hDC = CreateCompatibleDC(nullptr);
  Printed.Dc = dialog->hDC;
  return TRUE;
}
int WINAPI FakeGetDeviceCaps(HDC dc, int index) {
  if (dc == Printed.Dc && index == HORZRES) return kPrinterWidth;
  if (dc == Printed.Dc && index == VERTRES) return kPrinterHeight;
  return GetDeviceCaps(dc, index);
}
int WINAPI FakeStartDocW(HDC, const DOCINFOW*) { return ++Printed.Documents; }
int WINAPI FakeStartPage(HDC) { return ++Printed.Pages; }
int WINAPI FakeEndPage(HDC) { return ++Printed.PagesEnded; }
int WINAPI FakeEndDoc(HDC) { return ++Printed.Ends; }
int WINAPI FakeStretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                             const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (dc != Printed.Dc) return StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, bits, info, usage, rop);
  Printed.Copies.push_back({x, y, w, h, sx, sy, sw, sh, static_cast<int>(reinterpret_cast<std::intptr_t>(bits)),
                            static_cast<int>(info->bmiHeader.biWidth), static_cast<int>(info->bmiHeader.biHeight)});
  return sh;
}

class ViewerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    FLibrary = LoadLibraryW((test_support::BinaryFolder() / L"Pagewick.dll").c_str());
    ASSERT_NE(FLibrary, nullptr);
    FView = reinterpret_cast<TViewPdf>(reinterpret_cast<void*>(GetProcAddress(FLibrary, "ViewPDF")));
    ASSERT_NE(FView, nullptr);
    PatchImport(FLibrary, "comdlg32.dll", "PrintDlgW", reinterpret_cast<void*>(FakePrintDlgW));
    PatchImport(FLibrary, "gdi32.dll", "GetDeviceCaps", reinterpret_cast<void*>(FakeGetDeviceCaps));
    PatchImport(FLibrary, "gdi32.dll", "StartDocW", reinterpret_cast<void*>(FakeStartDocW));
    PatchImport(FLibrary, "gdi32.dll", "StartPage", reinterpret_cast<void*>(FakeStartPage));
    PatchImport(FLibrary, "gdi32.dll", "EndPage", reinterpret_cast<void*>(FakeEndPage));
    PatchImport(FLibrary, "gdi32.dll", "EndDoc", reinterpret_cast<void*>(FakeEndDoc));
    PatchImport(FLibrary, "gdi32.dll", "StretchDIBits", reinterpret_cast<void*>(FakeStretchDIBits));
    Printed = {};
    CancelPrintDialog = false;
  }
  void TearDown() override {
    if (FLibrary) FreeLibrary(FLibrary);
  }
  static std::string File(const char* name) {
    return test_support::TestData(std::string("pdf_viewer/") + name).string();
  }
  static std::string Invoice() {
    return (test_support::TestData("") / ".." / ".." / "examples" / "invoice.pdf").string();
  }

  HMODULE FLibrary = nullptr;
  TViewPdf FView = nullptr;
};

TEST_F(ViewerWindow, ShowsTheInvoiceUnderTheDefaultCaption) {
  const int result = View(FView, Invoice(), 0, "", [&] {
    ASSERT_TRUE(WaitFor(Loaded));
    wchar_t title[256] = {};
    GetWindowTextW(Form(), title, 256);
    EXPECT_STREQ(title, L"PDF查看器");
    EXPECT_TRUE(IsZoomed(Form()));
    EXPECT_EQ(Status(1), Wide(Invoice()));
    // At 200 dpi the invoice is 1890 pixels wide: fitted to the width, it
    // fills the viewer's top row with white paper.
    RECT viewer{};
    GetWindowRect(Viewer(), &viewer);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(ScreenPixel(viewer.left + 3, viewer.top + 3), kBackground);
    EXPECT_TRUE(Paper(ScreenPixel((viewer.left + viewer.right) / 2, viewer.top + 12)));
    Screenshot("fit_width");
  });
  EXPECT_EQ(result, 1);
}

TEST_F(ViewerWindow, ButtonsSwitchZoomAndPagesAcross) {
  View(FView, File("mixed.pdf"), 200, "Modes", [&] {
    ASSERT_TRUE(WaitFor(Loaded));
    RECT client{};
    GetClientRect(Viewer(), &client);
    const SCROLLINFO fitWidth = Scroll(SB_VERT);
    EXPECT_GT(MaxPosition(fitWidth), 0);
    EXPECT_EQ(MaxPosition(Scroll(SB_HORZ)), 0);

    Click(L"适应页面");
    Screenshot("fit_page");
    const SCROLLINFO fitPage = Scroll(SB_VERT);
    // Three pages, each at most one view high, plus their gaps.
    EXPECT_LE(fitPage.nMax, 3 * (client.bottom + 17));
    EXPECT_LT(fitPage.nMax, fitWidth.nMax);

    Click(L"原始尺寸");  // 200 dpi pages are wider than the view: both bars
    Screenshot("original_size");
    EXPECT_GT(Scroll(SB_VERT).nMax, fitWidth.nMax);
    EXPECT_GT(MaxPosition(Scroll(SB_HORZ)), 0);

    Click(L"双页显示");
    Screenshot("two_across");
    EXPECT_FALSE(IsWindowEnabled(Button(L"原始尺寸")));
    const SCROLLINFO twoAcross = Scroll(SB_VERT);
    EXPECT_LT(twoAcross.nMax, fitWidth.nMax);
    Click(L"单页显示");
    EXPECT_TRUE(IsWindowEnabled(Button(L"原始尺寸")));
    EXPECT_EQ(Scroll(SB_VERT).nMax, fitWidth.nMax);  // back in fit width
  });
}

TEST_F(ViewerWindow, ALongDocumentScrollsToItsEndByWheelAndThumb) {
  View(FView, File("long.pdf"), 72, "Long", [&] {
    ASSERT_TRUE(WaitFor(Loaded, 180s));
    const SCROLLINFO start = Scroll(SB_VERT);
    ASSERT_GT(start.nMax, 32767);
    RECT viewer{}, panel{};
    GetWindowRect(Viewer(), &viewer);
    GetWindowRect(Button(L"打印输出"), &panel);
    const auto wheel = [](int delta, LONG x, LONG y) {
      PostMessageW(Form(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(x, y));
      std::this_thread::sleep_for(200ms);
    };
    wheel(-120, (viewer.left + viewer.right) / 2, (viewer.top + viewer.bottom) / 2);
    EXPECT_EQ(Scroll(SB_VERT).nPos, 20);
    wheel(-240, (viewer.left + viewer.right) / 2, viewer.bottom - 2);
    EXPECT_EQ(Scroll(SB_VERT).nPos, 120);
    wheel(120, (viewer.left + viewer.right) / 2, viewer.top + 2);
    EXPECT_EQ(Scroll(SB_VERT).nPos, 100);
    wheel(-120, panel.left + 5, panel.top + 5);  // over the buttons: no scrolling
    EXPECT_EQ(Scroll(SB_VERT).nPos, 100);

    // Drag the thumb to the bottom of its bar with the mouse.
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof(bar);
    ASSERT_TRUE(GetScrollBarInfo(Viewer(), OBJID_VSCROLL, &bar));
    const int x = (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2;
    const int thumb = bar.rcScrollBar.top + (bar.xyThumbTop + bar.xyThumbBottom) / 2;
    SetCursorPos(x, thumb);
    std::this_thread::sleep_for(100ms);
    INPUT input[3] = {};
    for (INPUT& i : input) i.type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    input[1].mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input[1].mi.dy = (bar.rcScrollBar.bottom + 40) * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &input[0], sizeof(INPUT));
    std::this_thread::sleep_for(200ms);
    SendInput(1, &input[1], sizeof(INPUT));
    std::this_thread::sleep_for(500ms);
    // The view follows the thumb before it is let go.
    EXPECT_EQ(Scroll(SB_VERT).nPos, MaxPosition(Scroll(SB_VERT)));
    SendInput(1, &input[2], sizeof(INPUT));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Scroll(SB_VERT).nPos, MaxPosition(Scroll(SB_VERT)));
    Screenshot("long_end");
    // The last page is on screen just above the bottom.
    RECT client{};
    GetClientRect(Viewer(), &client);
    POINT bottom{client.right / 2, client.bottom - 20};
    ClientToScreen(Viewer(), &bottom);
    EXPECT_TRUE(Paper(ScreenPixel(bottom.x, bottom.y)));
  });
}

TEST_F(ViewerWindow, AfterAResizeThePageThatWasAtTheTopStartsTheView) {
  View(FView, File("long.pdf"), 72, "Resize", [&] {
    ASSERT_TRUE(WaitFor(Loaded, 180s));
    // At 72 dpi the pages are never scaled up, so each slot is a page and a gap high.
    const int slot = 842 + 12;
    SCROLLINFO info = Scroll(SB_VERT);
    info.fMask = SIF_POS;
    info.nPos = 2 * slot + 100;  // page 3 is the first in view, its top scrolled off
    SetScrollInfo(Viewer(), SB_VERT, &info, TRUE);
    SendMessageW(Viewer(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, info.nPos), 0);
    ASSERT_EQ(Scroll(SB_VERT).nPos, 2 * slot + 100);
    std::this_thread::sleep_for(300ms);  // painted, so the first page in view is known
    ShowWindow(Form(), SW_RESTORE);
    ASSERT_TRUE(WaitFor([] { return !IsZoomed(Form()); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Scroll(SB_VERT).nPos, 2 * slot);
    Screenshot("restored");
  });
}

TEST_F(ViewerWindow, ClosingWhileLoadingWaitsForTheLastPage) {
  int atClose = -1, afterClose = -1, last = -1;
  bool visibleAfterClose = false;
  View(FView, File("long.pdf"), 72, "Close", [&] {
    const auto progress = [] {
      HWND bar =
          FindWindowExW(FindWindowExW(Form(), nullptr, STATUSCLASSNAMEW, nullptr), nullptr, PROGRESS_CLASSW, nullptr);
      return bar && IsWindowVisible(bar) ? static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)) : -1;
    };
    ASSERT_TRUE(WaitFor([&] { return progress() >= 1; }));
    atClose = progress();
    PostMessageW(Form(), WM_CLOSE, 0, 0);
    std::this_thread::sleep_for(200ms);
    visibleAfterClose = IsWindowVisible(Form());
    afterClose = progress();
    WaitFor(
        [&] {
          if (const int now = progress(); now >= 0) last = now;
          return !IsWindowVisible(Form());
        },
        180s);
  });
  EXPECT_TRUE(visibleAfterClose);
  EXPECT_GT(afterClose, atClose);  // the pages kept coming
  // Up to the 40th (position 39); the bar is hidden as soon as the loop is
  // done, so the last step may fall between two looks.
  EXPECT_GE(last, 38);
}

TEST_F(ViewerWindow, FilesThatCantBeShownAreReportedInChinese) {
  const std::string missing = File("no such file.pdf");
  View(FView, missing, 0, nullptr, [&] {
    EXPECT_EQ(TakeMessage(), L"文件" + Wide(missing) + L" 不存在");
    EXPECT_EQ(Status(0), L"文件不存在");
    Screenshot("missing");
  });
  for (const char* name : {"damaged.pdf", "protected.pdf"}) {
    View(FView, File(name), 0, nullptr, [&] {
      EXPECT_EQ(TakeMessage(), L"载入文件" + Wide(File(name)) + L" 出错") << name;
      EXPECT_EQ(Status(0), L"载入文件出错") << name;
      EXPECT_EQ(Scroll(SB_VERT).nMax, 0) << name;
    });
  }
}

TEST_F(ViewerWindow, APageTooLargeForMemoryIsLeftOutAndTheOthersLoad) {
  // Its middle page is 200 inches square: no bitmap of it fits in memory.
  std::wstring message;
  View(FView, File("huge_page.pdf"), 0, "", [&] {
    message = TakeMessage();
    EXPECT_TRUE(WaitFor(Loaded));
    EXPECT_GT(Scroll(SB_VERT).nMax, 0);
    Click(L"打印输出");
  });
  EXPECT_EQ(message, L"内存不足");
  EXPECT_EQ(Printed.Copies.size(), 4u);  // the first and the last page, each in its two slices
}

// How many pixels of the box on screen the test accepts.
int CountScreenPixels(const RECT& box, bool (*accepts)(COLORREF)) {
  const int width = box.right - box.left, height = box.bottom - box.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY);
  GdiFlush();
  int count = 0;
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  for (int i = 0; i < width * height; ++i) {
    const std::uint32_t p = pixels[i];  // 0x00RRGGBB
    if (accepts(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF))) ++count;
  }
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return count;
}

bool Red(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60; }
bool Blue(COLORREF c) { return GetBValue(c) > 200 && GetRValue(c) < 60 && GetGValue(c) < 60; }

TEST_F(ViewerWindow, APageThatSpendsItsWorkBudgetShowsWhatItDrew) {
  // Twenty forms each drawing the next twice, between a red square and a
  // blue one: the page ends on its budget after the red one, quietly.
  const std::string file = test_support::TestData("pdf_render/hostile/nested_forms.pdf").string();
  View(FView, file, 0, "", [&] {
    ASSERT_TRUE(WaitFor(Loaded, 60s));
    EXPECT_EQ(FindWindowW(L"#32770", nullptr), nullptr);  // no message box
    Click(L"适应页面");
    RECT viewer{};
    GetWindowRect(Viewer(), &viewer);
    std::this_thread::sleep_for(300ms);
    EXPECT_GT(CountScreenPixels(viewer, Red), 100);
    EXPECT_EQ(CountScreenPixels(viewer, Blue), 0);
    Screenshot("work_budget");
  });
  EXPECT_FALSE(IsWindowVisible(Form()));
}

TEST_F(ViewerWindow, GdiPlusIsFreedWhenTheCallReturns) {
  View(FView, Invoice(), 0, "", [&] {
    ASSERT_TRUE(WaitFor(Loaded));
    EXPECT_NE(GetModuleHandleW(L"gdiplus.dll"), nullptr);
  });
  EXPECT_EQ(GetModuleHandleW(L"gdiplus.dll"), nullptr);
}

TEST_F(ViewerWindow, ASecondCallShowsOnlyTheSecondFile) {
  int alone = 0;
  View(FView, Invoice(), 0, "", [&] {
    ASSERT_TRUE(WaitFor(Loaded));
    alone = Scroll(SB_VERT).nMax;
  });
  View(FView, File("mixed.pdf"), 0, "", [&] { ASSERT_TRUE(WaitFor(Loaded)); });
  View(FView, Invoice(), 0, "", [&] {
    ASSERT_TRUE(WaitFor(Loaded));
    EXPECT_EQ(Scroll(SB_VERT).nMax, alone);
    EXPECT_EQ(Status(1), Wide(Invoice()));
  });
}

TEST_F(ViewerWindow, PrintsEachPageInPrinterPageSlices) {
  View(FView, File("mixed.pdf"), 200, "", [&] {
    ASSERT_TRUE(WaitFor(Loaded, 120s));
    Click(L"打印输出");
  });
  // A4 at 200 dpi is 1654 x 2339 here; on a printable page of 4960 x 5000
  // a slice holds Trunc(1654 * 5000 / 4960) = 1667 rows, so the portrait
  // pages take two printer pages and the landscape one fits on one.
  EXPECT_EQ(Printed.Dialogs, 1);
  EXPECT_EQ(Printed.Documents, 1);
  EXPECT_EQ(Printed.Ends, 1);
  EXPECT_EQ(Printed.Pages, 5);
  EXPECT_EQ(Printed.PagesEnded, 5);
  // dest width, dest height, source width, source rows
  const std::vector<std::vector<int>> expected = {{4960, 4998, 1654, 1667},
                                                  {4960, 2015, 1654, 672},
                                                  {4960, 3507, 2339, 1654},
                                                  {4960, 4998, 1654, 1667},
                                                  {4960, 2015, 1654, 672}};
  ASSERT_EQ(Printed.Copies.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::vector<int>& copy = Printed.Copies[i];
    EXPECT_EQ((std::vector<int>{copy[0], copy[1], copy[4], copy[5]}), (std::vector<int>{0, 0, 0, 0})) << i;
    EXPECT_EQ((std::vector<int>{copy[2], copy[3], copy[6], copy[7]}), expected[i]) << i;
  }
  // The second slice's pixels start at the page's row 1667 (rows of 4964
  // bytes), and each DIB describes only its slice's rows.
  EXPECT_EQ(Printed.Copies[1][8] - Printed.Copies[0][8], 1667 * 4964);
  EXPECT_EQ(Printed.Copies[1][10], -672);
}

TEST_F(ViewerWindow, PrintingWithNoPagesOrACancelledDialogStartsNoJob) {
  View(FView, File("missing.pdf"), 0, "", [&] {
    TakeMessage();
    Click(L"打印输出");
  });
  EXPECT_EQ(Printed.Dialogs, 1);
  CancelPrintDialog = true;
  View(FView, Invoice(), 0, "", [&] {
    ASSERT_TRUE(WaitFor(Loaded));
    Click(L"打印输出");
  });
  EXPECT_EQ(Printed.Dialogs, 2);
  EXPECT_EQ(Printed.Documents, 0);
  EXPECT_EQ(Printed.Pages, 0);
  EXPECT_EQ(Printed.Ends, 0);
}

TEST_F(ViewerWindow, UnloadingRemovesTheWindowAndALoadAgainWorks) {
  View(FView, Invoice(), 0, "", [&] { ASSERT_TRUE(WaitFor(Loaded)); });
  ASSERT_TRUE(FreeLibrary(FLibrary));
  HMODULE stale = FLibrary;
  FLibrary = nullptr;
  EXPECT_EQ(Form(), nullptr);
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  EXPECT_FALSE(GetClassInfoExW(stale, L"PagewickViewerForm", &info));
  SetUp();
  EXPECT_EQ(View(FView, Invoice(), 0, "Again", [&] { ASSERT_TRUE(WaitFor(Loaded)); }), 1);
}

TEST_F(ViewerWindow, TheHostWaitsAndAQuitIsPassedOn) {
  HWND host = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  bool hostEnabled = true;
  View(FView, Invoice(), 0, "", [&] {
    ASSERT_TRUE(WaitFor(Loaded));
    hostEnabled = IsWindowEnabled(host);
    PostThreadMessageW(GetWindowThreadProcessId(Form(), nullptr), WM_QUIT, 7, 0);
    WaitFor([] { return !IsWindowVisible(Form()); });
  });
  EXPECT_FALSE(hostEnabled);
  EXPECT_TRUE(IsWindowEnabled(host));
  DestroyWindow(host);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
}

}  // namespace
