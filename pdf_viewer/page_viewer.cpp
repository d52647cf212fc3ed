#include "pdf_viewer/page_viewer.h"

#include <stdexcept>

#include "platform/export_guard.h"

namespace pdf_viewer {

namespace {

constexpr wchar_t kClassName[] = L"PagewickPageViewer";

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

TScrollAxis& Axis(TScrollModel& model, int bar) { return bar == SB_VERT ? model.Vertical : model.Horizontal; }

void BlitTopDown(HDC dc, int x, int y, const TPageBitmap& bitmap, int sourceX, int sourceY, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = bitmap.Width();
  info.bmiHeader.biHeight = -height;  // only the rows from sourceY on
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), sourceX, 0, 0,
                    static_cast<UINT>(height), bitmap.Row(sourceY), &info, DIB_RGB_COLORS);
}

}  // namespace

void TPageViewer::RegisterClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("the page viewer's window class could not be registered");
}

void TPageViewer::UnregisterClass(HINSTANCE instance) { ::UnregisterClassW(kClassName, instance); }

TPageViewer::TPageViewer(HWND parent, HINSTANCE instance) {
  FWindow = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_HSCROLL | WS_VSCROLL, 0, 0,
                            185, 41, parent, nullptr, instance, this);
  if (!FWindow) throw std::runtime_error("the page viewer could not be created");
  FColumn.Supplier = [this](int index) {
    if (OnNeedPage) OnNeedPage(index);
  };
  UpdateScrollBars();
}

TPageViewer::~TPageViewer() {
  if (FWindow) {
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    DestroyWindow(FWindow);
  }
}

void TPageViewer::AddPage(int width, int height) {
  FColumn.AddPage(width, height);
  LayoutPages();
  Repaint();
}

void TPageViewer::Reset() {
  FColumn.ClearPages();
  FScroll.Horizontal.Position = FScroll.Vertical.Position = 0;
  LayoutPages();
  Repaint();
}

void TPageViewer::SetPageBitmap(int index, const TPageBitmap* bitmap) {
  if (bitmap) FColumn.SetPageBitmap(index, *bitmap);
}

void TPageViewer::SetFitMode(TFitMode mode) {
  if (!FColumn.SetFitMode(mode)) return;
  LayoutPages();
  Repaint();
}

void TPageViewer::SetPageMode(TPageMode mode) {
  if (!FColumn.SetPageMode(mode)) return;
  LayoutPages();
  Repaint();
}

void TPageViewer::WheelScroll(int delta) {
  if (!FScroll.Vertical.Shown()) return;
  SetPosition(SB_VERT, FScroll.Vertical.Position + WheelStep(delta));
}

void TPageViewer::LayoutPages() {
  TFlagGuard layout(FLayoutInProgress);
  TFlagGuard suppress(FPaintSuppressed);
  // Showing or hiding a bar changes the client area; two rounds settle it.
  for (int round = 0; round < 2; ++round) {
    RECT window{}, client{};
    GetWindowRect(FWindow, &window);
    GetClientRect(FWindow, &client);
    FColumn.SetSurface(window.right - window.left - GetSystemMetrics(SM_CXVSCROLL), client.bottom);
    FColumn.Layout();
    FScroll.Horizontal.Range = FColumn.LogicWidth();
    FScroll.Vertical.Range = FColumn.LogicHeight();
    UpdateScrollBars();
    RECT after{};
    GetClientRect(FWindow, &after);
    if (after.bottom == client.bottom) break;
  }
}

void TPageViewer::UpdateScrollBars() {
  RECT window{};
  GetWindowRect(FWindow, &window);
  FScroll.Fit(window.right - window.left, window.bottom - window.top, GetSystemMetrics(SM_CXVSCROLL),
              GetSystemMetrics(SM_CYHSCROLL));
  for (int bar : {SB_VERT, SB_HORZ}) {
    const TScrollAxis& axis = Axis(FScroll, bar);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    info.nMin = 0;
    info.nMax = axis.Shown() ? axis.Range : 0;
    info.nPage = axis.Shown() ? static_cast<UINT>(axis.Visible + 1) : 0;
    info.nPos = axis.Position;
    SetScrollInfo(FWindow, bar, &info, TRUE);
  }
}

void TPageViewer::SetPosition(int bar, int position) {
  TScrollAxis& axis = Axis(FScroll, bar);
  if (axis.SetPosition(position) && !FPaintSuppressed) Repaint();
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  if (GetScrollInfo(FWindow, bar, &info) && info.nPos != axis.Position) {
    info.nPos = axis.Position;
    SetScrollInfo(FWindow, bar, &info, TRUE);
  }
}

void TPageViewer::OnScroll(int bar, WPARAM wParam) {
  const TScrollAxis& axis = Axis(FScroll, bar);
  switch (LOWORD(wParam)) {
    case SB_LINEUP:
      SetPosition(bar, axis.Position - kLineStep);
      break;
    case SB_LINEDOWN:
      SetPosition(bar, axis.Position + kLineStep);
      break;
    case SB_PAGEUP:
      SetPosition(bar, axis.Position - axis.Visible);
      break;
    case SB_PAGEDOWN:
      SetPosition(bar, axis.Position + axis.Visible);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The 16-bit position of the message can't reach past 32767 pixels.
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(FWindow, bar, &info);
      SetPosition(bar, info.nTrackPos);
      break;
    }
    case SB_TOP:
      SetPosition(bar, 0);
      break;
    case SB_BOTTOM:
      SetPosition(bar, axis.CalculatedRange());
      break;
    default:
      break;
  }
}

void TPageViewer::OnResize() {
  if (FLayoutInProgress) return;
  const int first = FColumn.FirstVisible();
  {
    TFlagGuard suppress(FPaintSuppressed);
    LayoutPages();
    // The page that was at the top stays there.
    if (first >= 0 && first < FColumn.Count()) {
      SetPosition(SB_HORZ, FColumn.Slot(first).SlotRect.Left);
      SetPosition(SB_VERT, FColumn.Slot(first).SlotRect.Top);
    }
  }
  Repaint();
}

void TPageViewer::Repaint() { InvalidateRect(FWindow, nullptr, FALSE); }

void TPageViewer::Paint(HDC dc) {
  RECT client{};
  GetClientRect(FWindow, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP canvas = CreateCompatibleBitmap(dc, client.right, client.bottom);
  if (!memory || !canvas) {
    if (canvas) DeleteObject(canvas);
    if (memory) DeleteDC(memory);
    return;
  }
  HGDIOBJ previous = SelectObject(memory, canvas);
  HBRUSH background = CreateSolidBrush(kBackground);
  FillRect(memory, &client, background);
  DeleteObject(background);
  if (FColumn.Count() > 0) {
    // The surface is centred when the client area is wider than it.
    const int left = FColumn.SurfaceWidth() < client.right ? (client.right - FColumn.SurfaceWidth()) / 2 : 0;
    const int top = FColumn.SurfaceHeight() < client.bottom ? (client.bottom - FColumn.SurfaceHeight()) / 2 : 0;
    for (const TPageBlit& blit : FColumn.PlanPaint(FScroll.Horizontal.Position, FScroll.Vertical.Position)) {
      const TPageSlot& slot = FColumn.Slot(blit.Slot);
      BlitTopDown(memory, left + blit.TargetX, top + blit.TargetY, slot.Scaled, blit.SourceX, blit.SourceY, blit.Width,
                  blit.Height);
    }
  }
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, previous);
  DeleteObject(canvas);
  DeleteDC(memory);
}

LRESULT TPageViewer::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(FWindow, &paint);
      platform::Guarded([&] { Paint(dc); });
      EndPaint(FWindow, &paint);
      return 0;
    }
    case WM_SIZE:
      OnResize();
      return 0;
    case WM_VSCROLL:
      OnScroll(SB_VERT, wParam);
      return 0;
    case WM_HSCROLL:
      OnScroll(SB_HORZ, wParam);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(FWindow);
      return 0;
    default:
      return DefWindowProcW(FWindow, message, wParam, lParam);
  }
}

LRESULT CALLBACK TPageViewer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TPageViewer*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->FWindow = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TPageViewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  return platform::Guarded(LRESULT{0}, [&] { return self->Handle(message, wParam, lParam); });
}

}  // namespace pdf_viewer
