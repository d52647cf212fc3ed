#include "pdf_viewer/printing.h"

#include <commdlg.h>

#include <stdexcept>

#include "pdf_viewer/print_slices.h"

namespace pdf_viewer {

namespace {

// The dialog's printer: its device context and the settings it allocated.
class TPrinterChoice {
 public:
  explicit TPrinterChoice(HWND owner) {
    FDialog.lStructSize = sizeof(FDialog);
    FDialog.hwndOwner = owner;
    FDialog.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE;
    FDialog.nCopies = 1;
    FChosen = PrintDlgW(&FDialog) != 0;
    if (!FChosen && CommDlgExtendedError() != 0) throw std::runtime_error("打印机不可用");
  }
  ~TPrinterChoice() {
    if (FDialog.hDC) DeleteDC(FDialog.hDC);
    if (FDialog.hDevMode) GlobalFree(FDialog.hDevMode);
    if (FDialog.hDevNames) GlobalFree(FDialog.hDevNames);
  }
  TPrinterChoice(const TPrinterChoice&) = delete;
  TPrinterChoice& operator=(const TPrinterChoice&) = delete;

  bool Chosen() const { return FChosen && FDialog.hDC; }
  HDC Dc() const { return FDialog.hDC; }

 private:
  PRINTDLGW FDialog{};
  bool FChosen = false;
};

void Check(bool ok) {
  if (!ok) throw std::runtime_error("打印出错");
}

void PrintSlice(HDC dc, const TPageBitmap& page, const TPrintSlice& slice, int pageWidth) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = page.Width();
  info.bmiHeader.biHeight = -(slice.SourceBottom - slice.SourceTop);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  SetStretchBltMode(dc, HALFTONE);
  Check(StretchDIBits(dc, 0, 0, pageWidth, slice.DestHeight, 0, 0, page.Width(), slice.SourceBottom - slice.SourceTop,
                      page.Row(slice.SourceTop), &info, DIB_RGB_COLORS, SRCCOPY) != 0);
}

}  // namespace

void PrintPages(HWND owner, const TImageList& pages, const wchar_t* documentName) {
  TPrinterChoice PrintDialog1(owner);
  if (!PrintDialog1.Chosen()) return;
  HDC dc = PrintDialog1.Dc();
  const int pageWidth = GetDeviceCaps(dc, HORZRES), pageHeight = GetDeviceCaps(dc, VERTRES);
  bool started = false;
  // Pages may be added while the job runs; print those there were.
  const std::size_t count = pages.size();
  try {
    for (std::size_t i = 0; i < count; ++i) {
      const TPageBitmap& page = pages[i];
      for (const TPrintSlice& slice : SlicePage(page.Width(), page.Height(), pageWidth, pageHeight)) {
        if (started) {
          Check(EndPage(dc) > 0);
        } else {
          DOCINFOW document{};
          document.cbSize = sizeof(document);
          document.lpszDocName = documentName;
          Check(StartDocW(dc, &document) > 0);
          started = true;
        }
        Check(StartPage(dc) > 0);
        PrintSlice(dc, page, slice, pageWidth);
      }
    }
    if (started) {
      Check(EndPage(dc) > 0);
      Check(EndDoc(dc) > 0);
    }
  } catch (...) {
    if (started) AbortDoc(dc);
    throw;
  }
}

}  // namespace pdf_viewer
