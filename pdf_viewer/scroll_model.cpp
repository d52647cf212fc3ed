#include "pdf_viewer/scroll_model.h"

#include <algorithm>

namespace pdf_viewer {

bool TScrollAxis::SetPosition(int position) {
  position = std::clamp(position, 0, CalculatedRange());
  if (position == Position) return false;
  Position = position;
  return true;
}

void TScrollModel::Fit(int width, int height, int verticalBarWidth, int horizontalBarHeight) {
  Horizontal.Range = std::max(Horizontal.Range, 0);
  Vertical.Range = std::max(Vertical.Range, 0);
  bool vertical = Vertical.Range > height;
  bool horizontal = Horizontal.Range > width - (vertical ? verticalBarWidth : 0);
  if (horizontal && !vertical) vertical = Vertical.Range > height - horizontalBarHeight;
  Vertical.Visible = std::max(0, height - (horizontal ? horizontalBarHeight : 0));
  Horizontal.Visible = std::max(0, width - (vertical ? verticalBarWidth : 0));
  Horizontal.SetPosition(Horizontal.Position);
  Vertical.SetPosition(Vertical.Position);
}

}  // namespace pdf_viewer
