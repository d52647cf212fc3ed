// Loads Pagewick.dll as an invoicing host would and shows the sample
// invoice. When VAT_DEMO_SCREENSHOT names a file, the viewer's window is
// saved there as a BMP once its pages are in, and closed.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using TViewPdf = int(__stdcall*)(const char*, int, const char*);

std::string ScreenshotPath;

HWND FindViewer() { return FindWindowW(L"PagewickViewerForm", nullptr); }

// The load loop writes the file's name in the second status panel when
// every page is in.
bool PagesLoaded(HWND viewer) {
  HWND status = FindWindowExW(viewer, nullptr, STATUSCLASSNAMEW, nullptr);
  if (!status) return false;
  wchar_t text[512] = {};
  SendMessageW(status, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(text));
  return text[0] != 0;
}

bool SaveWindow(HWND window, const std::string& path) {
  RECT box{};
  GetWindowRect(window, &box);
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
  const DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4, size = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0, 0,
                        sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof(file));
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
  out.write(static_cast<const char*>(bits), size);
  out.close();
  const bool ok = !out.fail();
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

DWORD WINAPI TakeScreenshot(void*) {
  for (int i = 0; i < 1200; ++i) {
    Sleep(100);
    HWND viewer = FindViewer();
    if (!viewer || !IsWindowVisible(viewer) || !PagesLoaded(viewer)) continue;
    Sleep(1000);  // let the window manager finish drawing the frame
    std::printf("screenshot %s: %s\n", ScreenshotPath.c_str(), SaveWindow(viewer, ScreenshotPath) ? "saved" : "failed");
    PostMessageW(viewer, WM_CLOSE, 0, 0);
    return 0;
  }
  std::printf("the viewer did not show its pages\n");
  if (HWND viewer = FindViewer()) PostMessageW(viewer, WM_CLOSE, 0, 0);
  return 1;
}

}  // namespace

int main() {
  HMODULE library = LoadLibraryA("Pagewick.dll");
  if (!library) {
    std::printf("Pagewick.dll did not load\n");
    return 1;
  }
  const auto viewPdf = reinterpret_cast<TViewPdf>(reinterpret_cast<void*>(GetProcAddress(library, "ViewPDF")));
  if (!viewPdf) {
    std::printf("ViewPDF is missing\n");
    return 1;
  }
  if (const char* path = std::getenv("VAT_DEMO_SCREENSHOT"); path && *path) {
    ScreenshotPath = path;
    CloseHandle(CreateThread(nullptr, 0, TakeScreenshot, nullptr, 0, nullptr));
  }
  const int result = viewPdf("invoice.pdf", 0, "\xb5\xe7\xd7\xd3\xb7\xa2\xc6\xb1");  // "电子发票" in GBK
  std::printf("ViewPDF(invoice.pdf): %d\n", result);
  FreeLibrary(library);
  return result == 1 ? 0 : 1;
}
