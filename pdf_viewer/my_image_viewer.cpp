/*
 * Shows a column of page bitmaps in a scrolling child window. A change of pages, fit mode or page
 * mode goes to FColumn first; LayoutPages then turns the column's new size into scroll ranges, and
 * Repaint marks the window for drawing. Paint asks the column what lies at the current scroll
 * positions and copies those pieces out of the scaled bitmaps. Fitting the bars can cause nested
 * size and position notices, and two flags keep these from starting another layout or repaint.
 */
#include "pdf_viewer/my_image_viewer.h"

namespace pdf_viewer {

namespace {

constexpr wchar_t kClassName[] = L"PagewickPageViewer";

// Puts back the previous value, not false, so guards can nest: LayoutPages runs inside Resizing's
// guard, and painting must still be suppressed when it returns.
class TFlagGuard {
 public:
  explicit TFlagGuard(bool& flag) : FFlag(flag), FPrevious(flag) { flag = true; }
  ~TFlagGuard() { FFlag = FPrevious; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& FFlag;
  bool FPrevious;
};

void BlitTopDown(HDC dc, int x, int y, const TPageBitmap& bitmap, int sourceX, int sourceY, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  // The full bitmap width stays here, as GDI works out the row stride from it; sourceX picks the
  // columns. For sourceY 500 and height 300 the data begins at row 500 and the header describes
  // 300 rows, top row first because the height is negative.
  info.bmiHeader.biWidth = bitmap.Width();
  info.bmiHeader.biHeight = -height;  // only the rows from sourceY on
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), sourceX, 0, 0,
                    static_cast<UINT>(height), bitmap.Row(sourceY), &info, DIB_RGB_COLORS);
}

}  // namespace

void TMyImageViewer::RegisterClass(HINSTANCE instance) { TMyScrollingControl::RegisterClass(instance, kClassName); }

void TMyImageViewer::UnregisterClass(HINSTANCE instance) { TMyScrollingControl::UnregisterClass(instance, kClassName); }

TMyImageViewer::TMyImageViewer(HWND parent, HINSTANCE instance) : TMyScrollPanel(parent, instance, kClassName) {
  // Both bars follow the thumb while it is dragged.
  VertScrollBar().SetTracking(true);
  HorzScrollBar().SetTracking(true);
  // OnNeedPage is looked up at each call, so the owner can set it after construction; until then
  // requests are dropped.
  FColumn.Supplier = [this](int index) {
    if (OnNeedPage) OnNeedPage(index);
  };
  LayoutPages();
}

void TMyImageViewer::AddPage(int width, int height) {
  FColumn.AddPage(width, height);
  LayoutPages();
  Repaint();
}

void TMyImageViewer::Reset() {
  FColumn.ClearPages();
  LayoutPages();
  Repaint();
}

void TMyImageViewer::SetPageBitmap(int index, const TPageBitmap* bitmap) {
  if (bitmap) FColumn.SetPageBitmap(index, *bitmap);
}

void TMyImageViewer::SetFitMode(TFitMode mode) {
  if (!FColumn.SetFitMode(mode)) return;
  LayoutPages();
  Repaint();
}

void TMyImageViewer::SetPageMode(TPageMode mode) {
  if (!FColumn.SetPageMode(mode)) return;
  LayoutPages();
  Repaint();
}

void TMyImageViewer::WheelScroll(int delta) {
  if (!VertScrollBar().Shown()) return;
  VertScrollBar().SetPosition(VertScrollBar().Position() + WheelStep(delta));
}

void TMyImageViewer::LayoutPages() {
  TFlagGuard layout(FLayoutInProgress);
  TFlagGuard suppress(FPaintSuppressed);
  // Showing or hiding a bar changes the client area; two rounds settle it.
  for (int round = 0; round < 2; ++round) {
    RECT window{}, client{};
    GetWindowRect(Window(), &window);
    GetClientRect(Window(), &client);
    // The width leaves room for the vertical bar whether it shows or not, so the height is what a
    // round can change. With client height 600, a new 17-pixel horizontal bar leaves 583, and the
    // second round lays out for that.
    FColumn.SetSurface(window.right - window.left - SystemVertBarWidth(), client.bottom);
    FColumn.Layout();
    SetLogicSize(FColumn.LogicWidth(), FColumn.LogicHeight());
    UpdateScrollBars();
    RECT after{};
    GetClientRect(Window(), &after);
    if (after.bottom == client.bottom) break;
  }
}

void TMyImageViewer::Resizing() {
  if (FLayoutInProgress) return;
  // Has to be read before LayoutPages moves the slots.
  const int first = FColumn.FirstVisible();
  {
    TFlagGuard suppress(FPaintSuppressed);
    LayoutPages();
    // The page that was at the top stays there.
    if (first >= 0 && first < FColumn.Count()) {
      HorzScrollBar().SetPosition(FColumn.Slot(first).SlotRect.Left);
      VertScrollBar().SetPosition(FColumn.Slot(first).SlotRect.Top);
    }
  }
  Repaint();
}

void TMyImageViewer::PositionChanged(TScrollBarKind kind, int previous, int position) {
  if (!FPaintSuppressed) Repaint();
  TMyScrollPanel::PositionChanged(kind, previous, position);
}

// No erase is asked for, because Paint fills the whole client area itself.
void TMyImageViewer::Repaint() { InvalidateRect(Window(), nullptr, FALSE); }

void TMyImageViewer::Paint(HDC dc, const RECT& client) {
  HBRUSH background = CreateSolidBrush(kBackground);
  FillRect(dc, &client, background);
  DeleteObject(background);
  if (FColumn.Count() == 0) return;
  // The surface is centred when the client area is wider than it.
  const int left = FColumn.SurfaceWidth() < client.right ? (client.right - FColumn.SurfaceWidth()) / 2 : 0;
  const int top = FColumn.SurfaceHeight() < client.bottom ? (client.bottom - FColumn.SurfaceHeight()) / 2 : 0;
  for (const TPageBlit& blit : FColumn.PlanPaint(HorzScrollBar().Position(), VertScrollBar().Position())) {
    const TMyImageRect& slot = FColumn.Slot(blit.Slot);
    BlitTopDown(dc, left + blit.TargetX, top + blit.TargetY, slot.Scaled, blit.SourceX, blit.SourceY, blit.Width,
                blit.Height);
  }
}

}  // namespace pdf_viewer
