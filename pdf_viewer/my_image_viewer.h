#pragma once

#include <windows.h>

#include <functional>

#include "pdf_viewer/page_layout.h"
#include "pdf_viewer/my_scrolling_control.h"

namespace pdf_viewer {

// The scrolling page control: the page column's logical size is its
// scroll range. It paints only what is in view and asks its owner for a
// page's bitmap when the page comes into it.
class TMyImageViewer : public TMyScrollPanel {
 public:
  static constexpr COLORREF kBackground = 0x333333;

  static void RegisterClass(HINSTANCE instance);
  static void UnregisterClass(HINSTANCE instance);

  TMyImageViewer(HWND parent, HINSTANCE instance);

  void AddPage(int width, int height);
  void Reset();
  void SetPageBitmap(int index, const TPageBitmap* bitmap);
  void SetFitMode(TFitMode mode);
  void SetPageMode(TPageMode mode);
  void WheelScroll(int delta);
  int Count() const { return FColumn.Count(); }
  TFitMode FitMode() const { return FColumn.FitMode(); }

  std::function<void(int pageIndex)> OnNeedPage;

 protected:
  void PositionChanged(TScrollBarKind kind, int previous, int position) override;
  void Resizing() override;
  void Paint(HDC dc, const RECT& client) override;

 private:
  void LayoutPages();
  void Repaint();

  TPageColumn FColumn;
  bool FLayoutInProgress = false;
  bool FPaintSuppressed = false;
};

}  // namespace pdf_viewer
