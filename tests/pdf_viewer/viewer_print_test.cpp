// Prints for real: the built Pagewick.dll, unpatched, shows a file, its
// print button opens the system's print dialog, which is accepted with the
// default printer. print_to_pdf_printer.sh gives Wine a PDF printer and
// compares what it printed with the file's pages.
#include <windows.h>
#include <commctrl.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/pdf_viewer/window_test_support.h"
#include "tests/support/test_data.h"

namespace {

using TViewPdf = int(__stdcall*)(const char*, int, const char*);
using namespace std::chrono_literals;
using test_support::WaitFor;

HWND Form() { return FindWindowW(L"PagewickViewerForm", nullptr); }

bool Loaded() {
  HWND form = Form();
  if (!form || !IsWindowVisible(form)) return false;
  wchar_t text[512] = {};
  SendMessageW(FindWindowExW(form, nullptr, STATUSCLASSNAMEW, nullptr), SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(text));
  return text[0] != 0;
}

// The print dialog is the only dialog the viewer opens here.
HWND Dialog() {
  HWND dialog = FindWindowW(L"#32770", nullptr);
  return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

// What the comparison needs to know of the printer: its resolution, the
// printable area and where that lies on the paper.
void ReportPrinter(const char* path) {
  wchar_t name[256] = {};
  DWORD length = 256;
  ASSERT_TRUE(GetDefaultPrinterW(name, &length));
  HDC dc = CreateDCW(L"WINSPOOL", name, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  std::ofstream out(path);
  out << "{\"dpi_x\": " << GetDeviceCaps(dc, LOGPIXELSX) << ", \"dpi_y\": " << GetDeviceCaps(dc, LOGPIXELSY)
      << ", \"width\": " << GetDeviceCaps(dc, HORZRES) << ", \"height\": " << GetDeviceCaps(dc, VERTRES)
      << ", \"offset_x\": " << GetDeviceCaps(dc, PHYSICALOFFSETX)
      << ", \"offset_y\": " << GetDeviceCaps(dc, PHYSICALOFFSETY) << "}\n";
  DeleteDC(dc);
  out.close();
  ASSERT_TRUE(out) << path;
}

TEST(ViewerPrinting, PrintsEveryPageThroughTheSystemDialog) {
  const char* report = std::getenv("VAT_PRINTER_REPORT");
  ASSERT_NE(report, nullptr) << "run through print_to_pdf_printer.sh";
  ReportPrinter(report);
  HMODULE library = LoadLibraryW((test_support::BinaryFolder() / L"Pagewick.dll").c_str());
  ASSERT_NE(library, nullptr);
  auto view = reinterpret_cast<TViewPdf>(reinterpret_cast<void*>(GetProcAddress(library, "ViewPDF")));
  ASSERT_NE(view, nullptr);

  std::atomic<bool> printed = false, failed = false;
  std::thread driver([&] {
    if (!WaitFor(Loaded, 120s)) return;
    HWND panel = FindWindowExW(Form(), nullptr, L"PagewickButtonPanel", nullptr);
    PostMessageW(FindWindowExW(panel, nullptr, L"Button", L"打印输出"), BM_CLICK, 0, 0);
    HWND dialog = nullptr;
    if (!WaitFor([&] { return (dialog = Dialog()) != nullptr; })) return;
    std::this_thread::sleep_for(500ms);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    // The job is spooled once the dialog has gone and the click returned.
    printed = WaitFor([&] { return !IsWindow(dialog); });
    std::this_thread::sleep_for(2s);
    // A message box here says that the print failed.
    if (HWND box = Dialog()) {
      failed = true;
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      WaitFor([&] { return !IsWindow(box); });
    }
    PostMessageW(Form(), WM_CLOSE, 0, 0);
  });
  const int result = view(test_support::TestData("pdf_viewer/mixed.pdf").string().c_str(), 100, "Print test");
  driver.join();
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(printed);
  EXPECT_FALSE(failed) << "the viewer reported a print error";
  FreeLibrary(library);
}

}  // namespace
