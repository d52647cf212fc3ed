#pragma once

#include <windows.h>

#include <functional>

#include "pdf_viewer/page_layout.h"
#include "pdf_viewer/scroll_model.h"

namespace pdf_viewer {

// The scrolling page control: a child window with its own scroll bars whose
// ranges are the page column's logical size. It paints only what is in
// view and asks its owner for a page's bitmap when the page comes into it.
class TPageViewer {
 public:
  static constexpr COLORREF kBackground = 0x333333;
  static constexpr int kLineStep = 8;

  static void RegisterClass(HINSTANCE instance);
  static void UnregisterClass(HINSTANCE instance);

  TPageViewer(HWND parent, HINSTANCE instance);
  ~TPageViewer();
  TPageViewer(const TPageViewer&) = delete;
  TPageViewer& operator=(const TPageViewer&) = delete;

  HWND Window() const { return FWindow; }
  void AddPage(int width, int height);
  void Reset();
  void SetPageBitmap(int index, const TPageBitmap* bitmap);
  void SetFitMode(TFitMode mode);
  void SetPageMode(TPageMode mode);
  void WheelScroll(int delta);
  int Count() const { return FColumn.Count(); }
  const TScrollModel& Scroll() const { return FScroll; }
  TFitMode FitMode() const { return FColumn.FitMode(); }

  std::function<void(int pageIndex)> OnNeedPage;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void LayoutPages();
  void UpdateScrollBars();
  void SetPosition(int bar, int position);
  void OnScroll(int bar, WPARAM wParam);
  void OnResize();
  void Paint(HDC dc);
  void Repaint();

  HWND FWindow = nullptr;
  TPageColumn FColumn;
  TScrollModel FScroll;
  bool FLayoutInProgress = false;
  bool FPaintSuppressed = false;
};

}  // namespace pdf_viewer
