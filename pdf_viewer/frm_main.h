#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pdf_viewer/button_glyphs.h"
#include "pdf_viewer/page_bitmap.h"
#include "pdf_viewer/my_image_viewer.h"

namespace pdf_viewer {

// The viewer window: six buttons on a panel at the right, the page viewer
// filling the rest, a status bar with a progress bar at the bottom. It is
// shown modally by ViewPDF, renders the file's pages in its own load loop
// and keeps every page as a bitmap until it is closed.
class TfrmMain {
 public:
  static constexpr UINT WM_LOAD_PDF = 0x800;
  static constexpr int kDefaultDpi = 200;

  explicit TfrmMain(HINSTANCE instance);
  ~TfrmMain();
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;

  static void UnregisterClasses(HINSTANCE instance);

  // The export's work: 8-bit texts in the system code page; always 1.
  int View(const char* fileName, int dpi, const char* caption);

  HWND Window() const { return FWindow; }
  bool Showing() const { return FModal; }

 private:
  enum TButton { btnFitPage, btnFitWidth, btnOrgSize, btnSinglePage, btnDoublePage, btnPrint, ButtonCount };
  struct TButtonState {
    HWND Window = nullptr;
    bool Down = false;
    int Group = 0;
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void ArrangeControls();
  void PlaceProgressBar();
  void DrawButton(const DRAWITEMSTRUCT& item);
  void Click(int index);
  void btnFitPageClick();
  void btnSinglePageClick();
  void btnPrintClick();
  void MouseWheel(int delta, POINT screen);
  void ResetViewer();
  void ShowModal();
  int LoadAndRenderPdf();
  void ProcessMessages();
  void SetStatus(int panel, const std::wstring& text);
  void ShowMessage(const std::wstring& text);
  void SupplyPageBitmap(int index);

  HINSTANCE FInstance;
  HWND FWindow = nullptr;
  HWND StatusBar1 = nullptr;
  HWND ProgressBar1 = nullptr;
  HWND Panel2 = nullptr;
  HFONT FFont = nullptr;
  std::array<TButtonState, ButtonCount> FButtons;
  std::unique_ptr<TMyImageViewer> FViewer;
  TImageList FPages;
  std::string FFileName;
  int FDpi = 0;
  bool FModal = false;
  bool FCloseRequested = false;
  bool FQuitReceived = false;
  WPARAM FQuitCode = 0;
};

}  // namespace pdf_viewer
