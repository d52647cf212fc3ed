#include "invoice_recognition/segment/components.h"

#include <algorithm>

namespace invoice_recognition {
namespace {

constexpr std::uint8_t kMerged = 7;

}  // namespace

int CCCNAnalyzer::Analyze(const MImage& binary, int x0, int y0, int x1, int y1) {
  if (binary.BitsPerPixel() != 1) return 0;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, binary.Width());
  y1 = std::min(y1, binary.Height());
  if (x1 <= x0 || y1 <= y0) return 1;
  const std::size_t firstNew = FComponents.size();
  const int width = x1 - x0;
  // labels[c] is the component that owns column x0 + c in the previous row
  // (while scanning, columns left of the current run already hold this row's).
  std::vector<int> labels(static_cast<std::size_t>(width), -1);
  auto label = [&](int x) -> int& { return labels[static_cast<std::size_t>(x - x0)]; };
  for (int y = y0; y < y1; ++y) {
    int previousEnd = x0;
    int x = x0;
    while (x < x1) {
      if (!binary.Black(x, y)) {
        ++x;
        continue;
      }
      const int rs = x;
      while (x < x1 && binary.Black(x, y)) ++x;
      const int re = x;
      int h = -1;
      const int from = std::max(rs - 1, x0);
      const int to = std::min(x1, re + 1);
      for (int c = from; c < to; ++c) {
        // Columns before rs already belong to this row; only the run's left
        // diagonal neighbour (rs - 1) still holds the previous row, unless a
        // run of this row ended there (then it is this row's, and not touching).
        if (c < rs && c < previousEnd) continue;
        const int l = label(c);
        if (l < 0 || l == h) continue;
        if (h < 0) {
          h = l;
          continue;
        }
        const int survivor = std::min(h, l);
        const int absorbed = std::max(h, l);
        Component& s = FComponents[static_cast<std::size_t>(survivor)];
        Component& a = FComponents[static_cast<std::size_t>(absorbed)];
        s.left = std::min(s.left, a.left);
        s.top = std::min(s.top, a.top);
        s.right = std::max(s.right, a.right);
        s.bottom = y + 1;
        s.pixels += a.pixels;
        a.state = kMerged;
        const int rewriteFrom = std::max(x0, std::min(s.left, a.left));
        const int rewriteTo = std::min(x1, std::max(s.right, a.right));
        for (int k = rewriteFrom; k < rewriteTo; ++k)
          if (label(k) == absorbed) label(k) = survivor;
        h = survivor;
      }
      if (h >= 0) {
        Component& c = FComponents[static_cast<std::size_t>(h)];
        c.left = std::min(c.left, rs);
        c.right = std::max(c.right, re);
        c.pixels += re - rs;
        c.bottom = y + 1;
      } else {
        FComponents.push_back(Component{rs, y, re, y + 1, re - rs, 0, rs, y});
        h = static_cast<int>(FComponents.size() - 1);
      }
      for (int c = previousEnd; c < rs; ++c) label(c) = -1;
      for (int c = rs; c < re; ++c) label(c) = h;
      previousEnd = re;
    }
    for (int c = previousEnd; c < x1; ++c) label(c) = -1;
  }
  auto keep = std::remove_if(
      FComponents.begin() + static_cast<std::ptrdiff_t>(firstNew), FComponents.end(),
      [](const Component& c) { return c.state == kMerged || c.right - c.left + 1 <= 2 || c.bottom - c.top + 1 <= 2; });
  FComponents.erase(keep, FComponents.end());
  return 1;
}

std::vector<Box> CCCNAnalyzer::Boxes() const {
  std::vector<Box> boxes;
  boxes.reserve(FComponents.size());
  for (const Component& c : FComponents) boxes.push_back(Box{c.left, c.top, c.right, c.bottom});
  return boxes;
}

}  // namespace invoice_recognition
