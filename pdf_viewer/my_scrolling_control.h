#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "pdf_viewer/scroll_model.h"

namespace pdf_viewer {

class TMyScrollingControl;

// The scroll bar of one direction of a scrolling control. Its settings
// take effect on the control's bars at once.
class TMyControlScrollBar {
 public:
  TMyControlScrollBar(TMyScrollingControl& control, TScrollBarKind kind) : FControl(control), FKind(kind) {}
  TMyControlScrollBar(const TMyControlScrollBar&) = delete;
  TMyControlScrollBar& operator=(const TMyControlScrollBar&) = delete;

  TScrollBarKind Kind() const { return FKind; }
  int Position() const { return Axis().Position; }
  // Clamped to 0..CalculatedRange(); a change is reported to the control.
  void SetPosition(int position);
  int Range() const { return Axis().Range; }
  // Turns the control's automatic range off.
  void SetRange(int range);
  int CalculatedRange() const { return Axis().CalculatedRange(); }
  int ViewSize() const { return Axis().ViewSize; }
  bool Shown() const { return Axis().Shown(); }
  int Increment() const { return Axis().Increment; }
  void SetIncrement(int increment) { Axis().Increment = increment; }
  int PageIncrement() const { return Axis().PageIncrement; }
  bool Smooth() const { return Axis().Smooth; }
  void SetSmooth(bool smooth);
  bool Tracking() const { return Axis().Tracking; }
  void SetTracking(bool tracking) { Axis().Tracking = tracking; }
  bool Visible() const { return Axis().Visible; }
  void SetVisible(bool visible);
  int Margin() const { return Axis().Margin; }
  void SetMargin(int margin) { Axis().Margin = margin; }
  const TFlatBarLook& Look() const { return Axis().Look; }
  void SetStyle(TScrollBarStyle style);
  void SetButtonSize(int size);
  void SetSize(int size);
  void SetThumbSize(int size);
  void SetColor(TColor color);
  bool ParentColor() const { return Axis().ParentColor; }
  void SetParentColor(bool parent);

 private:
  TScrollAxis& Axis();
  const TScrollAxis& Axis() const;
  void Changed();

  TMyScrollingControl& FControl;
  TScrollBarKind FKind;
};

// A child window with its own two scroll bars whose ranges come from a
// logical size that its owner sets. Scrolling moves no child windows: it
// keeps positions and tells descendants, through PositionChanged and
// ThumbTracking, and the owner, through OnMyScroll and OnMyThumbTrack.
class TMyScrollingControl {
 public:
  using TScrollEvent =
      std::function<void(TMyScrollingControl& sender, TScrollBarKind kind, int previous, int position)>;
  using TThumbTrackEvent = std::function<void(TMyScrollingControl& sender, TScrollBarKind kind, int position)>;

  // Each kind of control has a window class of its own.
  static void RegisterClass(HINSTANCE instance, const wchar_t* className);
  static void UnregisterClass(HINSTANCE instance, const wchar_t* className);

  TMyScrollingControl(HWND parent, HINSTANCE instance, const wchar_t* className, int width, int height);
  virtual ~TMyScrollingControl();
  TMyScrollingControl(const TMyScrollingControl&) = delete;
  TMyScrollingControl& operator=(const TMyScrollingControl&) = delete;

  HWND Window() const { return FWindow; }
  TMyControlScrollBar& HorzScrollBar() { return FHorizontal; }
  TMyControlScrollBar& VertScrollBar() { return FVertical; }
  TMyControlScrollBar& ScrollBar(TScrollBarKind kind) {
    return kind == TScrollBarKind::Vertical ? FVertical : FHorizontal;
  }
  const TScrollModel& Scroll() const { return FScroll; }

  int LogicWidth() const { return FScroll.LogicWidth; }
  int LogicHeight() const { return FScroll.LogicHeight; }
  void SetLogicWidth(int width) { SetLogicSize(width, FScroll.LogicHeight); }
  void SetLogicHeight(int height) { SetLogicSize(FScroll.LogicWidth, height); }
  void SetLogicSize(int width, int height);
  bool AutoRange() const { return FScroll.AutoRange; }

  // The logical area in client coordinates: offset by the scroll positions
  // and at least as large as the ranges. Children are laid out in it.
  RECT ScrolledClientRect() const;
  // Scrolls so that the child window, with the bars' margins around it,
  // is in view.
  void ScrollInView(HWND child);
  // The control was scaled by multiplier / divisor (a change of the
  // screen's resolution): both positions go back to 0, and ranges set
  // directly scale with it.
  void ChangeScale(int multiplier, int divisor);
  // Right to left, the vertical bar sits at the left, the horizontal bar
  // starts at its right end, and the child windows are mirrored.
  bool RightToLeft() const { return FRightToLeft; }
  void SetRightToLeft(bool rightToLeft);
  // Fits the bars to the client area and the ranges, and shows them.
  void UpdateScrollBars();

  TScrollEvent OnMyScroll;
  // While the vertical thumb is dragged on a bar that doesn't track.
  TThumbTrackEvent OnMyThumbTrack;

 protected:
  friend class TMyControlScrollBar;

  // Whether a child window that takes the focus is scrolled into view.
  virtual bool AutoScrollEnabled() const { return true; }
  virtual void AutoScrollInView(HWND child);
  // After the control's size changed and its bars were fitted.
  virtual void Resizing() {}
  virtual void PositionChanged(TScrollBarKind kind, int previous, int position);
  virtual void ThumbTracking(TScrollBarKind kind, int position);
  virtual LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // The window styles the control is created with; a descendant whose
  // styles change calls RecreateWindow.
  virtual void CreationStyles(DWORD& style, DWORD& exStyle) const;
  void RecreateWindow();
  LRESULT DefaultHandle(UINT message, WPARAM wParam, LPARAM lParam);

  // Position changes while one of these lives are not reported to OnMyScroll.
  class TEventSuppression {
   public:
    explicit TEventSuppression(TMyScrollingControl& control) : FControl(control), FPrevious(control.FEventsSuppressed) {
      control.FEventsSuppressed = true;
    }
    ~TEventSuppression() { FControl.FEventsSuppressed = FPrevious; }
    TEventSuppression(const TEventSuppression&) = delete;
    TEventSuppression& operator=(const TEventSuppression&) = delete;

   private:
    TMyScrollingControl& FControl;
    bool FPrevious;
  };

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void CreateHandle(HWND parent, int x, int y, int width, int height, DWORD style, DWORD exStyle);
  void SetPosition(TScrollBarKind kind, int position);
  void Move(TScrollBarKind kind, int step, int divisions);
  void OnScroll(TScrollBarKind kind, WPARAM wParam);
  int ThumbPosition(TScrollBarKind kind, WPARAM wParam);
  int BarThickness(TScrollBarKind kind) const;
  void ApplyLooks();
  void ShowBarPosition(TScrollBarKind kind);
  void MirrorChildren();
  void OnSize();

  HWND FWindow = nullptr;
  HINSTANCE FInstance;
  std::wstring FClassName;
  TScrollModel FScroll;
  TMyControlScrollBar FHorizontal{*this, TScrollBarKind::Horizontal};
  TMyControlScrollBar FVertical{*this, TScrollBarKind::Vertical};
  // The looks last given to the flat bars, so that only changes are sent.
  TFlatBarLook FAppliedLook[2];
  bool FLooksApplied = false;
  bool FFlatBars = false;
  bool FRightToLeft = false;
  bool FEventsSuppressed = false;
  bool FSizing = false;
};

enum class TBorderStyle { None, Single };

// A scrolling control with a border: a single line, or a sunken client
// edge with the 3-D look. It takes clicks and double clicks, holds the
// mouse while a button is down, and paints through a memory bitmap, so
// that nothing flickers.
class TMyScrollPanel : public TMyScrollingControl {
 public:
  TMyScrollPanel(HWND parent, HINSTANCE instance, const wchar_t* className);

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle style);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool ctl3D);
  // The system's scroll-bar thickness when the panel was made.
  int SystemHorzBarHeight() const { return FSystemHorzBarHeight; }
  int SystemVertBarWidth() const { return FSystemVertBarWidth; }

 protected:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void CreationStyles(DWORD& style, DWORD& exStyle) const override;
  // Paints the client area onto the memory bitmap; the default fills it
  // with the button face.
  virtual void Paint(HDC dc, const RECT& client);

 private:
  void PaintBuffered();

  TBorderStyle FBorderStyle = TBorderStyle::None;
  bool FCtl3D = true;
  int FSystemHorzBarHeight, FSystemVertBarWidth;
};

}  // namespace pdf_viewer
