#pragma once

#include <vector>

namespace pdf_viewer {

// The positions of a scrolling control whose ranges come from a logical
// size set by its owner: which bars show, how far each can move, and the
// clamped positions.
struct TScrollAxis {
  int Range = 0;         // the logical extent
  int Visible = 0;       // the client extent along this axis
  int Position = 0;      // 0..CalculatedRange()
  int Increment = 8;     // line step
  bool Tracking = true;  // the view follows the thumb while it is dragged
  bool Smooth = false;   // line and page moves in small repainted steps
  int CalculatedRange() const { return Range > Visible ? Range - Visible : 0; }
  bool Shown() const { return CalculatedRange() > 0; }
  // Clamps and stores; true when the position changed.
  bool SetPosition(int position);
};

// Line and page moves, split into sub-steps when smooth scrolling is on.
constexpr int kLineDivisions = 4, kPageDivisions = 12, kSmoothDelayMs = 10;
// The n moves of step div n, then the remainder step mod n when there is one.
std::vector<int> SmoothSteps(int step, int divisions);

struct TScrollModel {
  TScrollAxis Horizontal, Vertical;
  // Sizes the axes for a window whose inside is width x height without
  // bars, given the thickness of the bars; the vertical bar is settled
  // first, and a horizontal bar can make it needed after all.
  void Fit(int width, int height, int verticalBarWidth, int horizontalBarHeight);
  // The page step that follows a fit: nine tenths of the view; with smooth
  // scrolling the line step is a tenth of that.
  static int PageIncrement(const TScrollAxis& axis) { return axis.Visible * 9 / 10; }
};

}  // namespace pdf_viewer
