#include "pdf_viewer/scroll_model.h"

#include <algorithm>
#include <cmath>

namespace pdf_viewer {

bool TScrollAxis::SetPosition(int position) {
  position = std::clamp(position, 0, CalculatedRange());
  if (position == Position) return false;
  Position = position;
  return true;
}

void TScrollModel::SetLogicSize(int width, int height) {
  LogicWidth = std::max(width, 0);
  LogicHeight = std::max(height, 0);
  if (!AutoRange) return;
  Horizontal.Range = LogicWidth;
  Vertical.Range = LogicHeight;
}

void TScrollModel::SetRange(TScrollBarKind kind, int range) {
  AutoRange = false;
  Axis(kind).Range = std::max(range, 0);
}

void TScrollModel::Fit(int width, int height, int verticalBarWidth, int horizontalBarHeight) {
  Horizontal.Range = std::max(Horizontal.Range, 0);
  Vertical.Range = std::max(Vertical.Range, 0);
  bool vertical = Vertical.Visible && Vertical.Range > height;
  bool horizontal = Horizontal.Visible && Horizontal.Range > width - (vertical ? verticalBarWidth : 0);
  if (horizontal && !vertical) vertical = Vertical.Visible && Vertical.Range > height - horizontalBarHeight;
  Vertical.ViewSize = std::max(0, height - (horizontal ? horizontalBarHeight : 0));
  Horizontal.ViewSize = std::max(0, width - (vertical ? verticalBarWidth : 0));
  for (TScrollAxis* axis : {&Horizontal, &Vertical}) {
    axis->PageIncrement = PageStep(*axis);
    if (axis->Smooth) axis->Increment = axis->PageIncrement / 10;
  }
  Horizontal.SetPosition(Horizontal.Position);
  Vertical.SetPosition(Vertical.Position);
}

void TScrollModel::ScaleRanges(int multiplier, int divisor) {
  if (AutoRange || divisor == 0) return;
  for (TScrollAxis* axis : {&Horizontal, &Vertical})
    axis->Range = static_cast<int>(std::llround(static_cast<double>(axis->Range) * multiplier / divisor));
}

std::vector<int> SmoothSteps(int step, int divisions) {
  std::vector<int> steps(static_cast<std::size_t>(divisions), step / divisions);
  if (step % divisions != 0) steps.push_back(step % divisions);
  return steps;
}

int PositionToShow(int position, int low, int high, int margin, int viewSize) {
  if (low - margin < 0) return position + low - margin;
  if (high + margin > viewSize) return position + std::min(high + margin - viewSize, low - margin);
  return position;
}

}  // namespace pdf_viewer
