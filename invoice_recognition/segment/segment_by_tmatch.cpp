#include "invoice_recognition/segment/segment_by_tmatch.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "invoice_recognition/segment/box_geometry.h"

namespace invoice_recognition::SEG {
namespace {

constexpr int kLongRun = 40;
constexpr int kStretchSteps = 10;

using TComponents = std::vector<SegComponent>;

int Width(const SegComponent& c) { return c.right - c.left; }
int Height(const SegComponent& c) { return c.bottom - c.top; }

void RemoveAt(TComponents& list, std::size_t i) {
  list[i] = list.back();
  list.pop_back();
}

// 4-connected labelling of the line; long horizontal runs (ruling lines)
// are left out.
TComponents LabelRuns(const MImage& binary, const Box& line, std::size_t capacity) {
  TComponents list;
  const int left = line.left, right = line.right;
  std::vector<int> labels(static_cast<std::size_t>(std::max(0, right - left)), -1), next(labels.size(), -1);
  auto root = [&](int l) {
    while (list[static_cast<std::size_t>(l)].merged) l = list[static_cast<std::size_t>(l)].parent;
    return l;
  };
  // Labelling stops once the list is full; what was found is still cleaned up.
  const std::size_t limit = std::min(capacity, static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()));
  bool full = limit == 0;
  for (int y = line.top; y < line.bottom && !full; ++y) {
    std::fill(next.begin(), next.end(), -1);
    int x = left;
    while (x < right && !full) {
      const bool black = binary.Black(x, y);
      const int start = x;
      while (x < right && binary.Black(x, y) == black) ++x;
      const int length = x - start;
      if (!black) continue;
      if (x < right ? length >= kLongRun : length > kLongRun) continue;
      int receiver = -1;
      for (int c = start; c < x; ++c) {
        int& above = labels[static_cast<std::size_t>(c - left)];
        if (above < 0) continue;
        above = root(above);
        if (receiver < 0) {
          receiver = above;
          SegComponent& r = list[static_cast<std::size_t>(receiver)];
          r.left = std::min(r.left, start);
          r.right = std::max(r.right, x - 1);
          r.bottom = y;
        } else if (above != receiver) {
          SegComponent& r = list[static_cast<std::size_t>(receiver)];
          SegComponent& o = list[static_cast<std::size_t>(above)];
          r.left = std::min(r.left, o.left);
          r.top = std::min(r.top, o.top);
          r.right = std::max(r.right, o.right);
          o.merged = 1;
          o.parent = static_cast<std::int16_t>(receiver);
        }
      }
      if (receiver < 0) {
        receiver = static_cast<int>(list.size());
        list.push_back(SegComponent{start, y, x - 1, y, static_cast<std::int16_t>(receiver), 0, 1});
        full = list.size() >= limit;
      }
      for (int c = start; c < x; ++c) next[static_cast<std::size_t>(c - left)] = receiver;
    }
    std::swap(labels, next);
  }
  // A merged receiver's bottom may lag behind the absorbed part's.
  for (SegComponent& c : list)
    if (c.merged) {
      SegComponent& r = list[static_cast<std::size_t>(root(c.parent))];
      r.bottom = std::max(r.bottom, c.bottom);
    }
  for (std::size_t i = 0; i < list.size();) {
    const SegComponent& c = list[i];
    const int h = c.bottom - c.top + 1;
    if (c.merged || h < 3 || h > binary.Height() || c.right - c.left < 3)
      RemoveAt(list, i);
    else
      ++i;
  }
  return list;
}

bool Inside(const SegComponent& a, const SegComponent& b) {
  return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

void Absorb(SegComponent& into, const SegComponent& other) {
  into.left = std::min(into.left, other.left);
  into.top = std::min(into.top, other.top);
  into.right = std::max(into.right, other.right);
  into.bottom = std::max(into.bottom, other.bottom);
}

void CleanComponents(TComponents& list, const std::vector<std::uint8_t>& pattern, int count) {
  for (std::size_t i = 0; i < list.size();) {
    bool removed = false;
    for (std::size_t j = 0; j < list.size(); ++j)
      if (j != i && Inside(list[i], list[j])) {
        RemoveAt(list, i);
        removed = true;
        break;
      }
    if (!removed) ++i;
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < list.size() && !changed; ++i)
      for (std::size_t j = i + 1; j < list.size(); ++j) {
        const int overlap = std::min(list[i].right, list[j].right) - std::max(list[i].left, list[j].left);
        if (overlap >= -1 && overlap * 2 >= std::min(Width(list[i]), Width(list[j]))) {
          Absorb(list[i], list[j]);
          RemoveAt(list, j);
          changed = true;
          break;
        }
      }
  }
  bool anySingle = false;
  for (int i = 0; i < count && i < static_cast<int>(pattern.size()); ++i)
    anySingle |= pattern[static_cast<std::size_t>(i)] == 1;
  if (!anySingle) {
    auto touch = [](int a0, int a1, int b0, int b1) { return std::min(a1, b1) - std::max(a0, b0) >= -1; };
    for (bool changed = true; changed;) {
      changed = false;
      for (std::size_t i = 0; i < list.size() && !changed; ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j)
          if (touch(list[i].left, list[i].right, list[j].left, list[j].right) &&
              touch(list[i].top, list[i].bottom, list[j].top, list[j].bottom)) {
            Absorb(list[i], list[j]);
            RemoveAt(list, j);
            changed = true;
            break;
          }
    }
    std::sort(list.begin(), list.end(), [](const SegComponent& a, const SegComponent& b) { return a.left < b.left; });
    for (std::size_t i = 0; i + 1 < list.size();) {
      const SegComponent& a = list[i];
      const SegComponent& b = list[i + 1];
      const int distance = b.left - a.right;
      SegComponent u = a;
      Absorb(u, b);
      const int height = std::max(1, u.bottom - u.top);
      const int ratio = (u.right - u.left) * 100 / height;
      if ((distance == 1 || distance == 2) && std::min(a.bottom, b.bottom) - std::max(a.top, b.top) >= -1 &&
          ratio >= 80 && ratio <= 120) {
        list[i] = u;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i + 1));
      } else {
        ++i;
      }
    }
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const SegComponent& a, const SegComponent& b) { return a.left < b.left; });
}

int MedianCharWidth(TComponents list, int fallback) {
  if (list.size() < 2) return fallback;
  std::stable_sort(list.begin(), list.end(),
                   [](const SegComponent& a, const SegComponent& b) { return Width(a) > Width(b); });
  const SegComponent& c = list[list.size() / 2];
  return c.right - c.left + 1;
}

std::optional<Box> SingleCharBox(const TComponents& list, int w0) {
  if (list.empty()) return std::nullopt;
  if (list.size() == 1) return Box{list[0].left, list[0].top, list[0].right, list[0].bottom};
  std::vector<SegComponent> kept;
  for (const SegComponent& c : list) {
    const bool small = Width(c) < w0 / 4 && Height(c) < w0 / 4;
    if (small || 2 * Width(c) > 3 * w0 || Height(c) > 2 * w0) continue;
    kept.push_back(c);
  }
  if (kept.empty()) return std::nullopt;
  Box u{kept[0].left, kept[0].top, kept[0].right, kept[0].bottom};
  for (const SegComponent& c : kept) u = Union(u, Box{c.left, c.top, c.right, c.bottom});
  return u;
}

using TSlots = std::vector<Box>;

TSlots BuildTemplate(const SegComponent& anchor, const std::vector<std::uint8_t>& pattern, int count, int w0, int gap) {
  bool anySingle = false, allZero = true;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t p = i < static_cast<int>(pattern.size()) ? pattern[static_cast<std::size_t>(i)] : 1;
    anySingle |= p == 1;
    allZero &= p == 0;
  }
  int unit = Width(anchor);
  if (allZero ||
      (anySingle &&
       !std::all_of(pattern.begin(),
                    pattern.begin() + std::min<std::ptrdiff_t>(count, static_cast<std::ptrdiff_t>(pattern.size())),
                    [](std::uint8_t p) { return p == 1; }) &&
       w0 / 2 < Width(anchor) && Height(anchor) * 10 < 12 * Width(anchor)))
    unit = Width(anchor) / 2;
  TSlots slots;
  int start = 0;
  for (int i = 0; i < count; ++i) {
    const bool doubleWidth = i < static_cast<int>(pattern.size()) && pattern[static_cast<std::size_t>(i)] == 0;
    const int w = doubleWidth ? 2 * unit : unit;
    slots.push_back(Box{start, anchor.top, start + w, anchor.bottom});
    start = start + w + gap;
  }
  return slots;
}

TSlots StretchGaps(const TSlots& base, double factor) {
  TSlots slots = base;
  slots[0].right = base[0].right - base[0].left;
  slots[0].left = 0;
  double carry = 0;
  for (std::size_t i = 1; i < base.size(); ++i) {
    const int blank = base[i].left - base[i - 1].right - 1;
    const double product = blank * factor;
    int gap = static_cast<int>(product);
    carry += product - gap;
    const bool last = i + 1 == base.size();
    if (last ? carry > 0.5 : carry > 1) {
      gap += 1;
      carry -= 1;
    } else {
      gap -= 1;
    }
    const int width = base[i].right - base[i].left;
    slots[i].left = slots[i - 1].right + 1 + gap;
    slots[i].right = slots[i].left + width;
  }
  return slots;
}

bool Overlaps(const Box& a, const SegComponent& c) {
  const int unionW = std::max(a.right, c.right) - std::min(a.left, c.left) + 1;
  const int unionH = std::max(a.bottom, c.bottom) - std::min(a.top, c.top) + 1;
  return unionW < (a.right - a.left + 1) + (c.right - c.left + 1) &&
         unionH < (a.bottom - a.top + 1) + (c.bottom - c.top + 1);
}

long long OverlapArea(const Box& a, const SegComponent& c) {
  const long long w = std::min(a.right, c.right) - std::max(a.left, c.left);
  const long long h = std::min(a.bottom, c.bottom) - std::max(a.top, c.top);
  return w > 0 && h > 0 ? w * h : 0;
}

double ScorePlacement(const TSlots& slots, std::size_t anchor, std::size_t aligned, const TComponents& list) {
  std::size_t cursor = 0;
  double running = 0;
  for (std::size_t s = 0; s < slots.size(); ++s) {
    const Box& slot = slots[s];
    const std::size_t last = s <= aligned ? anchor : list.size() - 1;
    bool matched = false;
    Box match{};
    for (std::size_t c = cursor; c <= last && c < list.size(); ++c) {
      const SegComponent& comp = list[c];
      if (comp.left > slot.right) break;
      const long long area = static_cast<long long>(Width(comp)) * Height(comp);
      if (!Overlaps(slot, comp) || area <= 0 || OverlapArea(slot, comp) * 100 / area < 20) continue;
      cursor = c;
      const Box b{comp.left, comp.top, comp.right, comp.bottom};
      match = matched ? Union(match, b) : b;
      matched = true;
    }
    double similarity = 0;
    if (matched) {
      const double slotWidth = std::max(1, slot.right - slot.left);
      // Centres in whole pixels.
      const int dx = (slot.left + slot.right) / 2 - (match.left + match.right) / 2;
      const int dy = (slot.top + slot.bottom) / 2 - (match.top + match.bottom) / 2;
      const double unionWidth = std::max(1, std::max(slot.right, match.right) - std::min(slot.left, match.left));
      similarity = (1 - (dx * dx + dy * dy) / (slotWidth * slotWidth)) * 100 +
                   (std::min(slot.right, match.right) - std::max(slot.left, match.left)) * 100.0 / unionWidth;
    }
    if (similarity > 0)
      running += similarity;
    else
      running = 0;
  }
  return running / static_cast<double>(slots.size());
}

bool Touches(const Box& a, const Box& b) {
  return std::min(a.right, b.right) - std::max(a.left, b.left) >= -1 &&
         std::min(a.bottom, b.bottom) - std::max(a.top, b.top) >= -1;
}

bool MapSlotsToComponents(TSlots& slots, const TComponents& list) {
  const int placementLeft = slots.front().left;
  const int placementRight = slots.back().right;
  std::size_t cursor = 0;
  for (Box& slot : slots) {
    bool matched = false;
    Box match{};
    for (std::size_t c = cursor; c < list.size(); ++c) {
      const SegComponent& comp = list[c];
      const Box b{comp.left, comp.top, comp.right, comp.bottom};
      const long long area = static_cast<long long>(std::max(1, Width(comp))) * std::max(1, Height(comp));
      if (!Touches(slot, b) || OverlapArea(slot, comp) * 5 < area) continue;
      match = matched ? Union(match, b) : b;
      matched = true;
      cursor = c;
    }
    if (!matched) {
      slot.left = slot.right = 0;
      continue;
    }
    if (std::abs(match.left - slot.left) <= 9 && std::abs(match.right - slot.right) <= 9) {
      slot.left = match.left;
      slot.right = match.right;
    }
    if (std::abs(match.top - slot.top) <= 19 && std::abs(match.bottom - slot.bottom) <= 19) {
      slot.top = match.top;
      slot.bottom = match.bottom;
    }
  }
  if (slots.front().left == 0 || slots.back().left == 0) return false;
  for (std::size_t i = 1; i + 1 < slots.size(); ++i)
    if (slots[i].left == 0) slots[i].left = slots[i - 1].right < 1 ? placementLeft : slots[i - 1].right + 2;
  for (std::size_t i = slots.size() - 1; i-- > 1;)
    if (slots[i].right == 0) slots[i].right = slots[i + 1].left < 1 ? placementRight : slots[i + 1].left - 2;
  return true;
}

int MedianWidth(std::vector<int> widths) {
  if (widths.empty()) return 0;
  std::sort(widths.begin(), widths.end());
  return widths[widths.size() / 2];
}

void AdjustSlotWidths(TSlots& boxes, const TSlots& placement, const std::vector<std::uint8_t>& pattern) {
  std::vector<int> single, doubled;
  auto isDouble = [&](std::size_t i) { return i < pattern.size() && pattern[i] == 0; };
  for (std::size_t i = 0; i < boxes.size(); ++i)
    (isDouble(i) ? doubled : single).push_back(boxes[i].right - boxes[i].left);
  const int b = MedianWidth(single);
  const int a = MedianWidth(doubled);
  auto fit = [&](std::size_t i) {
    Box& box = boxes[i];
    const Box& slot = placement[i];
    if (!Touches(box, Box{slot.left, box.top, slot.right, box.bottom})) {
      box.left = slot.left;
      box.right = slot.right;
    } else {
      box.left = std::max(box.left, slot.left);
      box.right = std::min(box.right, slot.right);
    }
  };
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const int w = boxes[i].right - boxes[i].left;
    if (isDouble(i) ? 3 * w >= 4 * a : w >= 2 * b) fit(i);
    if (i + 1 < boxes.size() && boxes[i + 1].left - boxes[i].right < 2) {
      fit(i);
      fit(i + 1);
    }
  }
}

int MatchTemplate(int count, const TComponents& list, const std::vector<std::uint8_t>& pattern, int w0, int gap,
                  int width, const MImage& binary, TSlots& result) {
  double best = 0;
  TSlots bestSlots;
  for (std::size_t a = 0; a < list.size(); ++a) {
    const SegComponent& anchor = list[a];
    if (Width(anchor) < 10 || Height(anchor) < 10 || Width(anchor) / Height(anchor) > 2) continue;
    const TSlots base = BuildTemplate(anchor, pattern, count, w0, gap);
    for (int step = 0; step < kStretchSteps; ++step) {
      const TSlots stretched = StretchGaps(base, 1 + 0.3 * step);
      bool abandon = false;
      for (std::size_t k = 0; k < stretched.size() && !abandon; ++k) {
        TSlots placed = stretched;
        const int shift = anchor.left - stretched[k].left;
        bool outside = false;
        for (Box& s : placed) {
          s.left += shift;
          s.right += shift;
          if (s.left < 0) abandon = true;
          if (s.right > width - 1) outside = true;
        }
        if (abandon) break;
        if (outside) continue;
        const double score = ScorePlacement(placed, a, k, list);
        if (score > best) {
          best = score;
          bestSlots = placed;
        }
      }
    }
  }
  if (bestSlots.empty()) return SegmentFailed;
  TSlots boxes = bestSlots;
  if (!MapSlotsToComponents(boxes, list)) return SegmentFailed;
  AdjustSlotWidths(boxes, bestSlots, pattern);
  RefineBoxesToInk(binary, boxes);
  result = boxes;
  return SegmentOk;
}

bool Valid(const Box& b, int width, int height) {
  return b.left > 0 && b.top > 0 && b.right > 0 && b.bottom > 0 && b.left < b.right && b.top < b.bottom &&
         b.left < width && b.right < width && b.top < height && b.bottom < height;
}

}  // namespace

std::vector<std::uint8_t> SingleWidthPattern() { return std::vector<std::uint8_t>(36, 1); }

int CSegmentByTMatch::Segment(int count, const MImage& binary, const Box& rect,
                              const std::vector<std::uint8_t>& pattern, int widthHint, int gapHint) {
  if (count <= 0 || binary.BitsPerPixel() != 1) return SegmentFailed;
  Box line = rect;
  if (!ClipBox(line, binary.Width(), binary.Height())) return SegmentFailed;
  const std::size_t capacity =
      static_cast<std::size_t>(line.right - line.left) * static_cast<std::size_t>(line.bottom - line.top) / 4;
  TComponents list = LabelRuns(binary, line, capacity);
  if (list.empty()) return SegmentFailed;
  CleanComponents(list, pattern, count);
  const int w0 = MedianCharWidth(list, charWidth);
  charWidth = widthHint;
  charGap = gapHint;
  TSlots result;
  if (count == 1) {
    const auto single = SingleCharBox(list, w0);
    if (!single) return SegmentFailed;
    result.push_back(*single);
  } else {
    const int code = MatchTemplate(count, list, pattern, w0, gapHint, binary.Width(), binary, result);
    if (code != SegmentOk) return code;
  }
  int status = SegmentOk;
  for (const Box& b : result) {
    if (Valid(b, binary.Width(), binary.Height()))
      boxes.push_back(b);
    else
      status = SegmentFailed;
  }
  return status;
}

}  // namespace invoice_recognition::SEG
