#include "invoice_recognition/segment/box_geometry.h"

#include <algorithm>
#include <optional>
#include <cmath>

#include "invoice_recognition/image/binarize.h"

namespace invoice_recognition {

void SortBoxesByLeft(std::vector<Box>& boxes) {
  std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
}

std::optional<TLine> LineFit(const std::vector<float>& xs, const std::vector<float>& ys) {
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n == 0) return std::nullopt;
  float sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sx += xs[i];
    sy += ys[i];
    sxx += xs[i] * xs[i];
    sxy += xs[i] * ys[i];
  }
  const float count = static_cast<float>(n);
  const float d = std::trunc(count * sxx - sx * sx);
  TLine line;
  if (d == 0) {
    line.slope = 0;
    line.intercept = sy / count;
  } else {
    line.slope = (count * sxy - sx * sy) / d;
    line.intercept = (sxx * sy - sx * sxy) / d;
  }
  return line;
}

std::optional<TBaseLines> FitBaseLines(const std::vector<Box>& boxes) {
  std::vector<float> xs, tops, bottoms;
  for (const Box& b : boxes) {
    const int centre = (b.left + b.right) / 2;  // whole pixels
    xs.push_back(static_cast<float>(centre));
    tops.push_back(static_cast<float>(b.top));
    bottoms.push_back(static_cast<float>(b.bottom));
  }
  const auto top = LineFit(xs, tops);
  const auto bottom = LineFit(xs, bottoms);
  if (!top || !bottom) return std::nullopt;
  TBaseLines lines{*top, *bottom};
  lines.top.intercept -= 2;
  lines.bottom.intercept += 2;
  return lines;
}

std::optional<TLineExtent> LineExtent(std::vector<Box>& boxes, int imageHeight) {
  if (boxes.size() < 3) return std::nullopt;
  SortBoxesByLeft(boxes);
  const auto lines = FitBaseLines(boxes);
  if (!lines) return std::nullopt;
  const float x0 = static_cast<float>(boxes.front().left);
  const float x1 = static_cast<float>(boxes.back().right);
  auto at = [](const TLine& l, float x) { return static_cast<int>(l.slope * x + l.intercept); };
  TLineExtent extent;
  extent.top = std::max(0, std::min(at(lines->top, x0), at(lines->top, x1)));
  extent.bottom = std::min(imageHeight - 1, std::max(at(lines->bottom, x0), at(lines->bottom, x1)));
  return extent;
}

void CropBinarise(const MImage& gray, MImage& binary, int method, int x0, int y0, int x1, int y1) {
  MImage crop, result;
  if (!Crop(gray, crop, x0, y0, x1, y1) || !Binarize(result, crop, method)) return;
  const int left = std::max(0, x0);
  const int top = std::max(0, y0);
  for (int y = 0; y < result.Height(); ++y)
    for (int x = 0; x < result.Width(); ++x)
      if (left + x < binary.Width() && top + y < binary.Height())
        binary.SetBlack(left + x, top + y, result.Black(x, y));
}

Box Union(const Box& a, const Box& b) {
  return Box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
             std::max(a.bottom, b.bottom)};
}

bool ClipBox(Box& box, int width, int height) {
  box.left = std::clamp(box.left, 0, width);
  box.right = std::clamp(box.right, 0, width);
  box.top = std::clamp(box.top, 0, height);
  box.bottom = std::clamp(box.bottom, 0, height);
  return box.left < box.right && box.top < box.bottom;
}

namespace {

// Counts of one box's rows and columns; pixels outside the image are white.
int RowCount(const MImage& binary, int y, int left, int right) { return CountBlack(binary, left, y, right, y + 1); }
int ColumnCount(const MImage& binary, int x, int top, int rowEnd) { return CountBlack(binary, x, top, x + 1, rowEnd); }

// Walks from `from` towards `to` (not reached) and answers the first line
// with more than one black pixel after a line with at least one. previous
// holds the count of the line before the first and is left at the last.
template <typename Count>
std::optional<int> FirstInk(int from, int to, int step, int& previous, Count count) {
  for (int at = from; step > 0 ? at < to : at > to; at += step) {
    const int n = count(at);
    if (n > 1 && previous >= 1) return at;
    previous = n;
  }
  return std::nullopt;
}

// Where the blank runs near an edge end, walking from `from` towards `to`.
// Runs shorter than `third` are forgotten until one of at least a third is
// met: that run's end becomes the cut, and from then on the count goes on,
// so the end of each later run moves the cut there. cut is -1 when no run
// was wide enough.
struct TGapEnd {
  int cut = -1;
  int blank = 0;
};
template <typename Count>
TGapEnd WideGapEnd(int from, int to, int step, int third, Count count) {
  TGapEnd gap;
  bool inBlank = false;
  for (int at = from; step > 0 ? at < to : at > to; at += step) {
    if (count(at) <= 1) {
      ++gap.blank;
      inBlank = true;
    } else if (inBlank) {
      inBlank = false;
      if (gap.blank < third)
        gap.blank = 0;
      else
        gap.cut = at;
    }
  }
  return gap;
}

void RefineOne(const MImage& binary, Box& box) {
  const int width = binary.Width();
  const int height = binary.Height();
  const auto row = [&](int y) { return RowCount(binary, y, box.left, box.right); };
  // The bottom edge's scan starts with the count where the top edge's ended.
  int previous = 0;
  if (const auto y = FirstInk(box.top, box.bottom, 1, previous, row)) box.top = std::max(0, *y - 1);
  if (const auto y = FirstInk(box.bottom, box.top, -1, previous, row)) box.bottom = std::min(height - 1, *y + 1);

  const int rowEnd = std::min(box.bottom + 1, height);
  const int r0 = box.right;
  const int third = (r0 - box.left) / 3;
  const auto column = [&](int x) { return ColumnCount(binary, x, box.top, rowEnd); };
  // A fragment cut off by a wide blank gap near an edge is dropped; then the
  // edge moves to the ink.
  const TGapEnd left = WideGapEnd(box.left, r0, 1, third, column);
  if (left.cut >= 0 && left.cut - box.left - left.blank < third) box.left = left.cut;
  int previousColumn = 0;
  if (const auto x = FirstInk(box.left, r0, 1, previousColumn, column)) box.left = std::max(0, *x - 1);
  // The right side measures its third against the box as the left side left it.
  const int rightThird = (r0 - box.left) / 3;
  const TGapEnd right = WideGapEnd(r0, box.left, -1, rightThird, column);
  if (right.cut >= 0 && r0 - right.blank - right.cut < rightThird) box.right = right.cut;
  previousColumn = 0;
  if (const auto x = FirstInk(box.right, box.left, -1, previousColumn, column)) box.right = std::min(width - 1, *x + 1);
}

}  // namespace

void RefineBoxesToInk(const MImage& binary, std::vector<Box>& boxes) {
  for (Box& box : boxes) {
    box.left = std::clamp(box.left, 0, std::max(0, binary.Width() - 1));
    box.right = std::clamp(box.right, 0, std::max(0, binary.Width() - 1));
    box.top = std::clamp(box.top, 0, std::max(0, binary.Height() - 1));
    box.bottom = std::clamp(box.bottom, 0, std::max(0, binary.Height() - 1));
    RefineOne(binary, box);
  }
}

void MergeOverlappingBoxes(std::vector<Box>& boxes) {
  if (boxes.size() < 2) return;
  for (std::size_t j = 0; j < boxes.size(); ++j) {
    for (std::size_t k = j + 1; k < boxes.size();) {
      const double overlap = std::min(boxes[j].right, boxes[k].right) - std::max(boxes[j].left, boxes[k].left);
      const double wk = boxes[k].right - boxes[k].left;
      const double wj = boxes[j].right - boxes[j].left;
      if (wk != 0 && wj != 0 && 0.5 * (overlap / wk + overlap / wj) > 0.1) {
        boxes[j] = Union(boxes[j], boxes[k]);
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(k));
        k = j + 1;
      } else {
        ++k;
      }
    }
  }
}

void MergeContainedBoxes(std::vector<Box>& boxes) {
  auto inside = [](const Box& a, const Box& b) {
    return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
  };
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size();) {
      if (inside(boxes[i], boxes[j]) || inside(boxes[j], boxes[i])) {
        boxes[i] = Union(boxes[i], boxes[j]);
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
      } else {
        ++j;
      }
    }
}

void MergeOverlappingNeighbours(std::vector<Box>& boxes, int charWidth) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i + 1 < boxes.size(); ++i) {
      const Box& a = boxes[i];
      const Box& b = boxes[i + 1];
      if (b.left < a.right && std::max(a.right, b.right) - std::min(a.left, b.left) < 1.3 * charWidth) {
        boxes[i] = Box{a.left, std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i + 1));
        merged = true;
      }
    }
  }
}

void MergeNarrowNeighbours(std::vector<Box>& boxes, int charWidth) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i + 1 < boxes.size(); ++i) {
      const Box& a = boxes[i];
      const Box& b = boxes[i + 1];
      const bool narrow = a.right - a.left <= 0.8 * charWidth || b.right - b.left <= 0.8 * charWidth;
      const Box u = Union(a, b);
      if (narrow && u.right - u.left < 1.3 * charWidth) {
        boxes[i] = u;
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i + 1));
        merged = true;
      }
    }
  }
}

}  // namespace invoice_recognition
