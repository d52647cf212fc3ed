#pragma once

#include <cstdint>
#include <vector>

namespace pdf_viewer {

enum class TScrollBarKind { Horizontal, Vertical };
// How a flat scroll bar draws itself: as a standard bar, flat, or flat with
// the part under the mouse lit.
enum class TScrollBarStyle { Regular, Flat, HotTrack };

// A colour as 0x00BBGGRR, or 0xFF000000 plus a system colour index.
using TColor = std::uint32_t;
constexpr TColor kSystemColorFlag = 0xFF000000;
constexpr TColor kButtonHighlight = kSystemColorFlag | 20;

// The look of one flat scroll bar. A size of 0 stands for the system's.
struct TFlatBarLook {
  TScrollBarStyle Style = TScrollBarStyle::Regular;
  int ButtonSize = 0;  // the arrow buttons' length along the bar
  int Size = 0;        // the bar's thickness
  int ThumbSize = 0;   // the thumb's length along the bar
  TColor Color = kButtonHighlight;
  bool operator==(const TFlatBarLook&) const = default;
};

// The positions of a scrolling control whose ranges come from a logical
// size set by its owner: which bars show, how far each can move, and the
// clamped positions.
struct TScrollAxis {
  int Range = 0;           // the logical extent
  int ViewSize = 0;        // the client extent along this axis
  int Position = 0;        // 0..CalculatedRange()
  int Increment = 8;       // line step
  int PageIncrement = 80;  // page step, recomputed at each fit
  bool Tracking = false;   // the view follows the thumb while it is dragged
  bool Smooth = false;     // line and page moves in small repainted steps
  bool Visible = true;     // the bar may be shown
  int Margin = 0;          // kept around a child scrolled into view
  TFlatBarLook Look;
  // True while the colour is the system's button highlight rather than one
  // set for this bar.
  bool ParentColor = true;

  int CalculatedRange() const { return Visible && Range > ViewSize ? Range - ViewSize : 0; }
  bool Shown() const { return CalculatedRange() > 0; }
  // Clamps and stores; true when the position changed.
  bool SetPosition(int position);
  void SetColor(TColor color) {
    Look.Color = color;
    ParentColor = false;
  }
  void SetParentColor(bool parent) {
    ParentColor = parent;
    if (parent) Look.Color = kButtonHighlight;
  }
};

// Line and page moves, split into sub-steps when smooth scrolling is on.
constexpr int kLineDivisions = 4, kPageDivisions = 12, kSmoothDelayMs = 10;
// The n moves of step div n, then the remainder step mod n when there is one.
std::vector<int> SmoothSteps(int step, int divisions);

struct TScrollModel {
  TScrollAxis Horizontal, Vertical;
  // The ranges follow the logical size until a range is set directly.
  bool AutoRange = true;
  int LogicWidth = 0, LogicHeight = 0;

  TScrollAxis& Axis(TScrollBarKind kind) { return kind == TScrollBarKind::Vertical ? Vertical : Horizontal; }
  const TScrollAxis& Axis(TScrollBarKind kind) const {
    return kind == TScrollBarKind::Vertical ? Vertical : Horizontal;
  }
  // Stores the logical size (negative values as 0) and, with the automatic
  // range on, makes it the ranges.
  void SetLogicSize(int width, int height);
  // Sets a range directly, which turns the automatic range off.
  void SetRange(TScrollBarKind kind, int range);
  // Sizes the axes for a window whose inside is width x height without
  // bars, given the thickness of the bars; the vertical bar is settled
  // first, and a horizontal bar can make it needed after all.
  void Fit(int width, int height, int verticalBarWidth, int horizontalBarHeight);
  // The page step that follows a fit: nine tenths of the view; with smooth
  // scrolling the line step is a tenth of that.
  static int PageStep(const TScrollAxis& axis) { return axis.ViewSize * 9 / 10; }
  // After the control was scaled by multiplier / divisor: the ranges scale
  // with it unless they follow the logical size, which its owner sets anew.
  // The positions go back to 0 (the caller moves them, so that the change
  // is reported).
  void ScaleRanges(int multiplier, int divisor);
};

// The position that brings the span [low, high) of client coordinates,
// with the margin around it, into a view of viewSize pixels, scrolled to
// position now; a span larger than the view shows its start.
int PositionToShow(int position, int low, int high, int margin, int viewSize);

// Right to left, a horizontal bar starts at its right end: the bar's own
// position is the mirror of the logical one, and back.
inline int MirroredPosition(const TScrollAxis& axis, int position) { return axis.CalculatedRange() - position; }
// A child's left edge mirrored within the scrolled width, which is the
// larger of the client width and the horizontal range.
inline int MirroredLeft(int left, int width, int clientWidth, int range) {
  return (range > clientWidth ? range : clientWidth) - left - width;
}

}  // namespace pdf_viewer
