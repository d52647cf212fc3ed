/*
 * Drives a child window's two scroll bars over a logical area that can exceed its client area.
 * Changes of size, range or look end in UpdateScrollBars, which fits both axes, sends changed
 * looks and writes the bars' ranges. A requested position goes through SetPosition, which changes
 * the axis, reports through the virtual PositionChanged and then moves the thumb; bar messages
 * arrive there by way of WindowProc, Handle and OnScroll. The window's user data ties it to its
 * object, and that tie is cut before a window is destroyed or replaced. The panel class adds
 * borders, buffering and mouse capture.
 */
#include "pdf_viewer/my_scrolling_control.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/export_guard.h"
#include "platform/window_owner.h"

namespace pdf_viewer {

namespace {

int Bar(TScrollBarKind kind) { return kind == TScrollBarKind::Vertical ? SB_VERT : SB_HORZ; }

// The flat scroll-bar properties of each direction, and the system metric
// that a size of 0 stands for.
struct TFlatProperties {
  // Filled by position in the two tables below, so the order matters. A horizontal bar's button
  // size is a width (CXHSCROLL) and its own size a height (CYHSCROLL); for a vertical bar it is
  // the other way round.
  UINT Style, ButtonSize, Size, ThumbSize, Color;
  int SystemButtonSize, SystemSize, SystemThumbSize;
};
constexpr TFlatProperties kHorizontalProperties{WSB_PROP_HSTYLE,   WSB_PROP_CXHSCROLL, WSB_PROP_CYHSCROLL,
                                                WSB_PROP_CXHTHUMB, WSB_PROP_HBKGCOLOR, SM_CXHSCROLL,
                                                SM_CYHSCROLL,      SM_CXHTHUMB};
constexpr TFlatProperties kVerticalProperties{WSB_PROP_VSTYLE,   WSB_PROP_CYVSCROLL, WSB_PROP_CXVSCROLL,
                                              WSB_PROP_CYVTHUMB, WSB_PROP_VBKGCOLOR, SM_CYVSCROLL,
                                              SM_CXVSCROLL,      SM_CYVTHUMB};

INT_PTR FlatStyle(TScrollBarStyle style) {
  switch (style) {
    case TScrollBarStyle::Flat:
      return FSB_FLAT_MODE;
    case TScrollBarStyle::HotTrack:
      return FSB_ENCARTA_MODE;
    default:
      return FSB_REGULAR_MODE;
  }
}

int SizeOrSystem(int size, int metric) { return size > 0 ? size : GetSystemMetrics(metric); }

COLORREF ColorToRgb(TColor color) {
  return (color & kSystemColorFlag) == kSystemColorFlag ? GetSysColor(static_cast<int>(color & 0xFF)) : color;
}

// Flat scroll bars draw themselves only where the system's themed bars
// are older than they are; elsewhere the calls reach the standard bars.
bool FlatBarsWanted() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  if (!GetVersionExW(&version)) return false;
  return version.dwMajorVersion < 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion < 1);
}

// Whether a child's notification says that it took the focus.
bool IsFocusNotification(HWND child, WORD code) {
  struct TFocusCode {
    const wchar_t* ClassName;
    WORD Code;
  };
  // Notification codes overlap between classes, so a code counts only together with the class
  // name: 4 is LBN_SETFOCUS from a list box but CBN_KILLFOCUS from a combo box. A child of another
  // class isn't recognised.
  static constexpr TFocusCode kCodes[] = {
      {L"Edit", EN_SETFOCUS}, {L"Button", BN_SETFOCUS}, {L"ListBox", LBN_SETFOCUS}, {L"ComboBox", CBN_SETFOCUS}};
  wchar_t name[32] = {};
  if (!GetClassNameW(child, name, 32)) return false;
  for (const TFocusCode& entry : kCodes)
    if (code == entry.Code && lstrcmpiW(name, entry.ClassName) == 0) return true;
  return false;
}

RECT ChildRect(HWND parent, HWND child) {
  RECT box{};
  GetWindowRect(child, &box);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&box), 2);
  return box;
}

}  // namespace

// The settings live in the owning control's FScroll, where FKind picks the axis; setters that
// change more than the position call Changed to have both bars fitted again.
TScrollAxis& TMyControlScrollBar::Axis() { return FControl.FScroll.Axis(FKind); }
const TScrollAxis& TMyControlScrollBar::Axis() const { return FControl.FScroll.Axis(FKind); }
void TMyControlScrollBar::Changed() { FControl.UpdateScrollBars(); }

void TMyControlScrollBar::SetPosition(int position) { FControl.SetPosition(FKind, position); }

void TMyControlScrollBar::SetRange(int range) {
  FControl.FScroll.SetRange(FKind, range);
  Changed();
}

void TMyControlScrollBar::SetSmooth(bool smooth) {
  Axis().Smooth = smooth;
  Changed();
}

void TMyControlScrollBar::SetVisible(bool visible) {
  if (Axis().Visible == visible) return;
  Axis().Visible = visible;
  Changed();
}

void TMyControlScrollBar::SetStyle(TScrollBarStyle style) {
  Axis().Look.Style = style;
  Changed();
}

void TMyControlScrollBar::SetButtonSize(int size) {
  // Negative sizes become 0, which SizeOrSystem later replaces with the system metric.
  Axis().Look.ButtonSize = std::max(size, 0);
  Changed();
}

void TMyControlScrollBar::SetSize(int size) {
  Axis().Look.Size = std::max(size, 0);
  Changed();
}

void TMyControlScrollBar::SetThumbSize(int size) {
  Axis().Look.ThumbSize = std::max(size, 0);
  Changed();
}

void TMyControlScrollBar::SetColor(TColor color) {
  Axis().SetColor(color);
  Changed();
}

void TMyControlScrollBar::SetParentColor(bool parent) {
  Axis().SetParentColor(parent);
  Changed();
}

void TMyScrollingControl::RegisterClass(HINSTANCE instance, const wchar_t* className) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  // No redraw-on-resize styles: a resize repaints only what it uncovers.
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = className;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("a scrolling control's window class could not be registered");
}

void TMyScrollingControl::UnregisterClass(HINSTANCE instance, const wchar_t* className) {
  ::UnregisterClassW(className, instance);
}

TMyScrollingControl::TMyScrollingControl(HWND parent, HINSTANCE instance, const wchar_t* className, int width,
                                         int height)
    : FInstance(instance), FClassName(className) {
  FScroll.Horizontal.Tracking = true;
  // No descendant is built yet, so the window starts with the plain
  // styles; a descendant whose styles differ recreates it.
  DWORD style = 0, exStyle = 0;
  TMyScrollingControl::CreationStyles(style, exStyle);
  CreateHandle(parent, 0, 0, width, height, style | WS_VISIBLE, exStyle);
}

TMyScrollingControl::~TMyScrollingControl() {
  if (!FWindow) return;
  // Cut off first, because DestroyWindow sends messages while it works, and by now the
  // descendants' parts of the object are gone. With no owner found, WindowProc leaves these
  // messages to the default handling.
  SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
  if (FFlatBars) UninitializeFlatSB(FWindow);
  DestroyWindow(FWindow);
}

void TMyScrollingControl::CreationStyles(DWORD& style, DWORD& exStyle) const {
  style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL;
  exStyle = 0;
}

void TMyScrollingControl::CreateHandle(HWND parent, int x, int y, int width, int height, DWORD style, DWORD exStyle) {
  if (FRightToLeft) exStyle |= WS_EX_LEFTSCROLLBAR;
  // What was recorded as applied belongs to an earlier window, so the next ApplyLooks must send
  // every property to the new one.
  FLooksApplied = false;
  // The returned handle is just tested: WindowProc has already stored it in FWindow at
  // WM_NCCREATE, so that messages sent during creation find it.
  if (!CreateWindowExW(exStyle, FClassName.c_str(), L"", style, x, y, width, height, parent, nullptr, FInstance, this))
    throw std::runtime_error("a scrolling control could not be created");
  FFlatBars = FlatBarsWanted() && InitializeFlatSB(FWindow);
  UpdateScrollBars();
}

// Replaces the window by one with the current creation styles and hands over place, caption,
// children, Z order, visibility and focus. The old window must live until its children have moved,
// as DestroyWindow would take them with it. FWindow holds a different handle afterwards, so a
// handle kept from before is dead.
void TMyScrollingControl::RecreateWindow() {
  HWND old = FWindow;
  HWND parent = GetParent(old);
  const RECT box = ChildRect(parent, old);
  const bool visible = (GetWindowLongPtrW(old, GWL_STYLE) & WS_VISIBLE) != 0;
  HWND focus = GetFocus();
  const bool focused = focus == old || IsChild(old, focus);
  wchar_t caption[256] = {};
  GetWindowTextW(old, caption, 256);
  // From here on the old window is on its own: its messages get default handling.
  SetWindowLongPtrW(old, GWLP_USERDATA, 0);
  FWindow = nullptr;
  try {
    DWORD style = 0, exStyle = 0;
    CreationStyles(style, exStyle);
    CreateHandle(parent, box.left, box.top, box.right - box.left, box.bottom - box.top, style, exStyle);
  } catch (...) {
    // If creation fails, the object takes its old window back; no child has been moved and nothing
    // of the old window destroyed yet.
    FWindow = old;
    SetWindowLongPtrW(old, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    throw;
  }
  SetWindowTextW(FWindow, caption);
  for (HWND child = GetWindow(old, GW_CHILD); child;) {
    // Fetched before SetParent, which takes the child out of the old window's sibling list.
    HWND next = GetWindow(child, GW_HWNDNEXT);
    SetParent(child, FWindow);
    child = next;
  }
  // Places the new window right behind the old one, whose place in the Z order it inherits once
  // that is destroyed.
  SetWindowPos(FWindow, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (FFlatBars) UninitializeFlatSB(old);
  DestroyWindow(old);
  if (visible) ShowWindow(FWindow, SW_SHOWNA);
  if (focused) SetFocus(FWindow);
}

// Standard bars keep the system's thickness whatever the look asks for, so the look's size counts
// only with flat bars.
int TMyScrollingControl::BarThickness(TScrollBarKind kind) const {
  const int size = FScroll.Axis(kind).Look.Size;
  if (FFlatBars && size > 0) return size;
  return GetSystemMetrics(kind == TScrollBarKind::Vertical ? SM_CXVSCROLL : SM_CYHSCROLL);
}

void TMyScrollingControl::ApplyLooks() {
  for (TScrollBarKind kind : {TScrollBarKind::Vertical, TScrollBarKind::Horizontal}) {
    const TFlatBarLook& wanted = FScroll.Axis(kind).Look;
    TFlatBarLook& applied = FAppliedLook[kind == TScrollBarKind::Vertical ? 1 : 0];
    if (FLooksApplied && wanted == applied) continue;
    const TFlatProperties& property = kind == TScrollBarKind::Vertical ? kVerticalProperties : kHorizontalProperties;
    const auto set = [&](bool changed, UINT index, INT_PTR value) {
      if (!FLooksApplied || changed) FlatSB_SetScrollProp(FWindow, index, value, TRUE);
    };
    set(wanted.Style != applied.Style, property.Style, FlatStyle(wanted.Style));
    set(wanted.ButtonSize != applied.ButtonSize, property.ButtonSize,
        SizeOrSystem(wanted.ButtonSize, property.SystemButtonSize));
    set(wanted.Size != applied.Size, property.Size, SizeOrSystem(wanted.Size, property.SystemSize));
    set(wanted.ThumbSize != applied.ThumbSize, property.ThumbSize,
        SizeOrSystem(wanted.ThumbSize, property.SystemThumbSize));
    set(wanted.Color != applied.Color, property.Color, static_cast<INT_PTR>(ColorToRgb(wanted.Color)));
    // Copied after the last set, because each of them compares with the old values through this
    // reference.
    applied = wanted;
  }
  // Set after the loop: inside it, the flag could make the horizontal bar, which comes second,
  // skip properties that this window has not been sent.
  FLooksApplied = true;
}

void TMyScrollingControl::UpdateScrollBars() {
  if (!FWindow) return;
  RECT client{};
  GetClientRect(FWindow, &client);
  const LONG_PTR style = GetWindowLongPtrW(FWindow, GWL_STYLE);
  const int vertical = BarThickness(TScrollBarKind::Vertical), horizontal = BarThickness(TScrollBarKind::Horizontal);
  // Adds the bars that show now to get the area free of both, so that Fit starts from the same
  // size whether they show or not: client width 783 beside a 17-pixel bar gives 800.
  const int width = client.right + ((style & WS_VSCROLL) ? vertical : 0);
  const int height = client.bottom + ((style & WS_HSCROLL) ? horizontal : 0);
  const int before[2] = {FScroll.Horizontal.Position, FScroll.Vertical.Position};
  FScroll.Fit(width, height, vertical, horizontal);
  ApplyLooks();
  for (TScrollBarKind kind : {TScrollBarKind::Vertical, TScrollBarKind::Horizontal}) {
    const TScrollAxis& axis = FScroll.Axis(kind);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    info.nMin = 0;
    // Windows lets the thumb reach nMax - nPage + 1, so a page of ViewSize + 1 makes the last
    // position Range - ViewSize: range 2000 and view 600 give 2000 - 601 + 1 = 1400. For an axis
    // that isn't shown, the empty range makes Windows remove the bar.
    info.nMax = axis.Shown() ? axis.Range : 0;
    info.nPage = axis.Shown() ? static_cast<UINT>(axis.ViewSize + 1) : 0;
    info.nPos =
        FRightToLeft && kind == TScrollBarKind::Horizontal ? MirroredPosition(axis, axis.Position) : axis.Position;
    FlatSB_SetScrollInfo(FWindow, Bar(kind), &info, TRUE);
  }
  // A smaller range can have pulled a position back.
  if (FScroll.Vertical.Position != before[1])
    PositionChanged(TScrollBarKind::Vertical, before[1], FScroll.Vertical.Position);
  if (FScroll.Horizontal.Position != before[0])
    PositionChanged(TScrollBarKind::Horizontal, before[0], FScroll.Horizontal.Position);
}

void TMyScrollingControl::SetLogicSize(int width, int height) {
  // An unchanged size returns without fitting, so a caller whose client area has changed must call
  // UpdateScrollBars itself, as LayoutPages does.
  if (width == FScroll.LogicWidth && height == FScroll.LogicHeight) return;
  FScroll.SetLogicSize(width, height);
  if (FScroll.Horizontal.Visible || FScroll.Vertical.Visible) UpdateScrollBars();
}

void TMyScrollingControl::ShowBarPosition(TScrollBarKind kind) {
  const TScrollAxis& axis = FScroll.Axis(kind);
  const int position =
      FRightToLeft && kind == TScrollBarKind::Horizontal ? MirroredPosition(axis, axis.Position) : axis.Position;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  if (FlatSB_GetScrollInfo(FWindow, Bar(kind), &info) && info.nPos != position) {
    info.nPos = position;
    FlatSB_SetScrollInfo(FWindow, Bar(kind), &info, TRUE);
  }
}

void TMyScrollingControl::SetPosition(TScrollBarKind kind, int position) {
  TScrollAxis& axis = FScroll.Axis(kind);
  const int previous = axis.Position;
  // The handler runs before the thumb moves. ShowBarPosition reads the axis afresh, so a position
  // set by the handler is the one shown; it also runs without a change, so a thumb left elsewhere
  // is put back.
  if (axis.SetPosition(position)) PositionChanged(kind, previous, axis.Position);
  if (FWindow) ShowBarPosition(kind);
}

void TMyScrollingControl::PositionChanged(TScrollBarKind kind, int previous, int position) {
  if (!FEventsSuppressed && OnMyScroll) OnMyScroll(*this, kind, previous, position);
}

void TMyScrollingControl::ThumbTracking(TScrollBarKind kind, int position) {
  if (position != FScroll.Axis(kind).Position && OnMyThumbTrack) OnMyThumbTrack(*this, kind, position);
}

void TMyScrollingControl::Move(TScrollBarKind kind, int step, int divisions) {
  TScrollAxis& axis = FScroll.Axis(kind);
  if (!axis.Smooth) {
    SetPosition(kind, axis.Position + step);
    return;
  }
  // Steps are timed with the steady clock: the tick count moves in 10-16 ms
  // jumps, which would make some steps shorter than the delay.
  for (int part : SmoothSteps(step, divisions)) {
    // The deadline is taken before the scroll and the repaint, so their time counts towards the
    // delay. If they take longer, the next part follows at once.
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSmoothDelayMs);
    SetPosition(kind, axis.Position + part);
    // Paints now, since this loop fetches no messages and the steps in between might not be seen.
    UpdateWindow(FWindow);
    // Repeated because Sleep can return early; rounding up turns a remaining 0.3 ms into Sleep(1),
    // where Sleep(0) would spin.
    for (auto now = std::chrono::steady_clock::now(); now < due; now = std::chrono::steady_clock::now())
      Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count()));
  }
}

int TMyScrollingControl::ThumbPosition(TScrollBarKind kind, WPARAM wParam) {
  const TScrollAxis& axis = FScroll.Axis(kind);
  int position = HIWORD(wParam);
  // The message's 16 bits can't reach past 32767 pixels; the bar's own
  // track position can.
  if (axis.CalculatedRange() > 32767) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_TRACKPOS;
    if (FlatSB_GetScrollInfo(FWindow, Bar(kind), &info)) position = info.nTrackPos;
  }
  // The bar holds mirrored positions, so its answer is turned back into a logical one. The same
  // function mirrors positions on their way to the bar.
  return FRightToLeft && kind == TScrollBarKind::Horizontal ? MirroredPosition(axis, position) : position;
}

void TMyScrollingControl::OnScroll(TScrollBarKind kind, WPARAM wParam) {
  const TScrollAxis& axis = FScroll.Axis(kind);
  // A mirrored bar's left arrow moves towards the logical end.
  const int forward = FRightToLeft && kind == TScrollBarKind::Horizontal ? -1 : 1;
  const WORD code = LOWORD(wParam);
  // Gives the step its sign: normally SB_LINEUP yields -1 and SB_LINEDOWN 1. On a mirrored bar
  // SB_LINEUP yields -(-1) = 1, so an increment of 8 adds 8 to the position.
  const int direction = code == SB_LINEUP || code == SB_PAGEUP ? -forward : forward;
  switch (code) {
    case SB_LINEUP:
    case SB_LINEDOWN:
      Move(kind, direction * axis.Increment, kLineDivisions);
      break;
    case SB_PAGEUP:
    case SB_PAGEDOWN:
      Move(kind, direction * axis.ViewSize, kPageDivisions);
      break;
    case SB_THUMBPOSITION:
      SetPosition(kind, ThumbPosition(kind, wParam));
      break;
    case SB_THUMBTRACK:
      if (axis.Tracking) {
        SetPosition(kind, ThumbPosition(kind, wParam));
      } else if (kind == TScrollBarKind::Vertical) {
        // Without tracking only the vertical bar tells of the drag, and
        // nothing scrolls until the thumb is let go.
        ThumbTracking(kind, ThumbPosition(kind, wParam));
      }
      break;
    case SB_TOP:
      // On a mirrored bar the left end is the logical end, so SB_TOP goes to the far position and
      // SB_BOTTOM to 0.
      SetPosition(kind, forward > 0 ? 0 : axis.CalculatedRange());
      break;
    case SB_BOTTOM:
      SetPosition(kind, forward > 0 ? axis.CalculatedRange() : 0);
      break;
    default:
      break;
  }
}

// Gives the whole logical area in client coordinates, stretched to the client size if it is
// smaller. With vertical range 2000, position 300 and client height 600, top is -300 and bottom is
// 2000 - 300 = 1700; a range of 400 at position 0 gives 0 to 600.
RECT TMyScrollingControl::ScrolledClientRect() const {
  RECT client{};
  GetClientRect(FWindow, &client);
  const TScrollAxis &horizontal = FScroll.Horizontal, &vertical = FScroll.Vertical;
  return {-horizontal.Position, -vertical.Position,
          std::max(horizontal.Range, static_cast<int>(client.right)) - horizontal.Position,
          std::max(vertical.Range, static_cast<int>(client.bottom)) - vertical.Position};
}

void TMyScrollingControl::ScrollInView(HWND child) {
  if (!child || !IsChild(FWindow, child)) return;
  const RECT box = ChildRect(FWindow, child);
  const TScrollAxis& horizontal = FScroll.Horizontal;
  // Passing 0 as the position makes the result a shift relative to the present view, whose sign
  // can be turned for right-to-left before it is added. The vertical call passes the real position
  // and gets the new one directly.
  const int shift = PositionToShow(0, box.left, box.right, horizontal.Margin, horizontal.ViewSize);
  SetPosition(TScrollBarKind::Horizontal, horizontal.Position + (FRightToLeft ? -shift : shift));
  const TScrollAxis& vertical = FScroll.Vertical;
  SetPosition(TScrollBarKind::Vertical,
              PositionToShow(vertical.Position, box.top, box.bottom, vertical.Margin, vertical.ViewSize));
}

void TMyScrollingControl::AutoScrollInView(HWND child) {
  if (AutoScrollEnabled()) ScrollInView(child);
}

void TMyScrollingControl::ChangeScale(int multiplier, int divisor) {
  if (multiplier == divisor || divisor == 0) return;
  // Both positions go back to 0 before the ranges are scaled, so that no position measured in the
  // old scale is carried over.
  SetPosition(TScrollBarKind::Horizontal, 0);
  SetPosition(TScrollBarKind::Vertical, 0);
  FScroll.ScaleRanges(multiplier, divisor);
  UpdateScrollBars();
}

void TMyScrollingControl::MirrorChildren() {
  RECT client{};
  GetClientRect(FWindow, &client);
  // MoveWindow leaves the sibling order as it is, so the walk can go on from a child just moved.
  for (HWND child = GetWindow(FWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const RECT box = ChildRect(FWindow, child);
    const int width = box.right - box.left;
    MoveWindow(child, MirroredLeft(box.left, width, client.right, FScroll.Horizontal.Range), box.top, width,
               box.bottom - box.top, TRUE);
  }
}

void TMyScrollingControl::SetRightToLeft(bool rightToLeft) {
  if (rightToLeft == FRightToLeft) return;
  FRightToLeft = rightToLeft;
  MirrorChildren();
  LONG_PTR exStyle = GetWindowLongPtrW(FWindow, GWL_EXSTYLE);
  exStyle = rightToLeft ? exStyle | WS_EX_LEFTSCROLLBAR : exStyle & ~static_cast<LONG_PTR>(WS_EX_LEFTSCROLLBAR);
  SetWindowLongPtrW(FWindow, GWL_EXSTYLE, exStyle);
  // Windows keeps the frame as last computed; SWP_FRAMECHANGED makes it compute the frame again,
  // so that the vertical bar changes sides.
  SetWindowPos(FWindow, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  UpdateScrollBars();
}

void TMyScrollingControl::OnSize() {
  // Showing or hiding a bar resizes the client area while we fit them.
  if (FSizing) return;
  FSizing = true;
  // Clears the flag even when an exception leaves OnSize; otherwise later size messages would be
  // ignored.
  struct TSizingEnds {
    bool& Sizing;
    ~TSizingEnds() { Sizing = false; }
  } sizingEnds{FSizing};
  UpdateScrollBars();
  Resizing();
}

LRESULT TMyScrollingControl::DefaultHandle(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(FWindow, message, wParam, lParam);
}

LRESULT TMyScrollingControl::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      OnSize();
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A scroll-bar control of its own gets the default handling.
      if (lParam != 0) break;
      OnScroll(message == WM_VSCROLL ? TScrollBarKind::Vertical : TScrollBarKind::Horizontal, wParam);
      return 0;
    case WM_COMMAND:
      if (lParam != 0 && IsFocusNotification(reinterpret_cast<HWND>(lParam), HIWORD(wParam)))
        AutoScrollInView(reinterpret_cast<HWND>(lParam));
      return 0;
    default:
      break;
  }
  return DefaultHandle(message, wParam, lParam);
}

LRESULT CALLBACK TMyScrollingControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = platform::WindowOwner<TMyScrollingControl>(window, message, lParam);
  if (self && message == WM_NCCREATE) self->FWindow = window;
  // A window being replaced by RecreateWindow is no longer the control's.
  if (!self || self->FWindow != window) return DefWindowProcW(window, message, wParam, lParam);
  // Exceptions must not cross the system code that calls a window procedure, so Handle runs inside
  // Guarded.
  return platform::Guarded(LRESULT{0}, [&] { return self->Handle(message, wParam, lParam); });
}

TMyScrollPanel::TMyScrollPanel(HWND parent, HINSTANCE instance, const wchar_t* className)
    : TMyScrollingControl(parent, instance, className, 185, 41),
      FSystemHorzBarHeight(GetSystemMetrics(SM_CYHSCROLL)),
      FSystemVertBarWidth(GetSystemMetrics(SM_CXVSCROLL)) {}

void TMyScrollPanel::CreationStyles(DWORD& style, DWORD& exStyle) const {
  // Must come first, as it assigns both values and would wipe out border bits set before.
  TMyScrollingControl::CreationStyles(style, exStyle);
  if (FBorderStyle != TBorderStyle::Single) return;
  if (FCtl3D)
    exStyle |= WS_EX_CLIENTEDGE;
  else
    style |= WS_BORDER;
}

void TMyScrollPanel::SetBorderStyle(TBorderStyle style) {
  if (style == FBorderStyle) return;
  FBorderStyle = style;
  // RecreateWindow reads the field through CreationStyles, so the field has to be set first.
  RecreateWindow();
}

void TMyScrollPanel::SetCtl3D(bool ctl3D) {
  if (ctl3D == FCtl3D) return;
  FCtl3D = ctl3D;
  RecreateWindow();
}

void TMyScrollPanel::Paint(HDC dc, const RECT& client) { FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE)); }

// Draws into a memory bitmap and copies it in one go, which avoids flicker. BeginPaint and
// EndPaint run even if the client area is empty or no bitmap could be made; otherwise the window
// would stay invalid and WM_PAINT would keep coming.
void TMyScrollPanel::PaintBuffered() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(Window(), &paint);
  RECT client{};
  GetClientRect(Window(), &client);
  HDC memory = client.right > 0 && client.bottom > 0 ? CreateCompatibleDC(dc) : nullptr;
  HBITMAP canvas = memory ? CreateCompatibleBitmap(dc, client.right, client.bottom) : nullptr;
  if (canvas) {
    HGDIOBJ previous = SelectObject(memory, canvas);
    // Guarded so that an exception from Paint doesn't skip the copy and the clean-up below.
    platform::Guarded([&] { Paint(memory, client); });
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    // The canvas must be out of the device context before it can be deleted.
    SelectObject(memory, previous);
    DeleteObject(canvas);
  }
  if (memory) DeleteDC(memory);
  EndPaint(Window(), &paint);
}

LRESULT TMyScrollPanel::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintBuffered();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      SetFocus(Window());
      // Capture makes the button's release arrive here even when the mouse has left the window.
      // The first button let go releases it, even if another is still down.
      SetCapture(Window());
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (GetCapture() == Window()) ReleaseCapture();
      return 0;
    default:
      return TMyScrollingControl::Handle(message, wParam, lParam);
  }
}

}  // namespace pdf_viewer
