#pragma once

#include <vector>

namespace pdf_viewer {

// One printed page: the bitmap rows [SourceTop, SourceBottom) stretched to
// the printable width and DestHeight printer rows, at the page's top.
struct TPrintSlice {
  int SourceTop, SourceBottom;
  int DestHeight;
};

// A page bitmap of width x height pixels scaled to the printable width and
// cut into slices of one printable page height each.
std::vector<TPrintSlice> SlicePage(int width, int height, int pageWidth, int pageHeight);

}  // namespace pdf_viewer
