#pragma once

namespace pdf_viewer {

// The positions of a scrolling control whose ranges come from a logical
// size set by its owner: which bars show, how far each can move, and the
// clamped positions.
struct TScrollAxis {
  int Range = 0;     // the logical extent
  int Visible = 0;   // the client extent along this axis
  int Position = 0;  // 0..CalculatedRange()
  int CalculatedRange() const { return Range > Visible ? Range - Visible : 0; }
  bool Shown() const { return CalculatedRange() > 0; }
  // Clamps and stores; true when the position changed.
  bool SetPosition(int position);
};

struct TScrollModel {
  TScrollAxis Horizontal, Vertical;
  // Sizes the axes for a window whose inside is width x height without
  // bars, given the thickness of the bars; the vertical bar is settled
  // first, and a horizontal bar can make it needed after all.
  void Fit(int width, int height, int verticalBarWidth, int horizontalBarHeight);
};

}  // namespace pdf_viewer
