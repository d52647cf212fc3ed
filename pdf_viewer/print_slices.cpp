#include "pdf_viewer/print_slices.h"

#include <algorithm>

namespace pdf_viewer {

std::vector<TPrintSlice> SlicePage(int width, int height, int pageWidth, int pageHeight) {
  std::vector<TPrintSlice> slices;
  if (width <= 0 || height <= 0 || pageWidth <= 0 || pageHeight <= 0) return slices;
  const double scale = static_cast<double>(pageWidth) / width;
  const int rows = std::max(1, static_cast<int>(static_cast<double>(width) * pageHeight / pageWidth));
  for (int top = 0; top < height; top += rows) {
    const int bottom = std::min(height - top, rows) + top;
    slices.push_back({top, bottom, static_cast<int>((bottom - top) * scale)});
  }
  return slices;
}

}  // namespace pdf_viewer
