/*
 * Splits a text line into character boxes by trying out character counts. For each count it builds
 * a row of model slots, lays scaled copies of that row over the line's connected components and
 * scores how well slots and ink agree; the chosen count is then fitted once more. The fitted slots
 * are pulled onto the components, tightened to their ink and grown over nearby fragments. Scoring
 * and merging take list neighbours for neighbours on the line, so components and boxes must be
 * sorted by left first.
 */
#include "invoice_recognition/segment/count_search.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "invoice_recognition/segment/box_geometry.h"
#include "invoice_recognition/segment/components.h"

namespace invoice_recognition {
namespace {

// The final fit uses at most 40 slots; the count search tries models of up
// to 190 and no larger.
constexpr int kMaxSlots = 40;
constexpr int kMaxModelSlots = 190;
constexpr double kNoScore = -10000;

// Slot columns counted from the left of the first slot. Gap(i) is the space before slot i, so i
// must be at least 1.
struct TSlotModel {
  std::vector<int> starts;
  std::vector<int> ends;
  int FirstWidth() const { return ends[0] - starts[0]; }
  int Gap(std::size_t i) const { return starts[i] - ends[i - 1]; }
};

// The first and last slots are 1.4 times as wide as the others, cut to whole pixels. With count 3,
// w 24 and g 6 the slots are 0-33, 39-63 and 69-102.
TSlotModel BuildSlotModel(int count, int w, int g) {
  TSlotModel model;
  int end = 0;
  for (int i = 0; i < count; ++i) {
    const int start = i == 0 ? 0 : end + g;
    const int width = (i == 0 || i == count - 1) ? static_cast<int>(1.4 * w) : w;
    model.starts.push_back(start);
    end = start + width;
    model.ends.push_back(end);
  }
  return model;
}

int Width(const Box& b) { return b.right - b.left; }
int Height(const Box& b) { return b.bottom - b.top; }
int OverlapX(const Box& a, const Box& b) { return std::min(a.right, b.right) - std::max(a.left, b.left); }
int OverlapY(const Box& a, const Box& b) { return std::min(a.bottom, b.bottom) - std::max(a.top, b.top); }

// Sums the area that components share with slots, then takes off penalties for empty and crowded
// slots. Both lists must run from left to right, since their first and last entries decide the
// early exit.
double OverlapScore(const std::vector<Box>& components, const std::vector<Box>& slots, int w, int h) {
  if (components.empty() || slots.empty()) return 0;
  if (components.back().right < slots.back().left || slots.front().right < components.front().left) return 0;
  std::vector<bool> covered(slots.size(), false);
  std::vector<int> hits(slots.size(), 0);
  double sum = 0;
  for (const Box& c : components) {
    std::size_t first = slots.size();
    for (std::size_t s = 0; s < slots.size(); ++s)
      if (OverlapX(c, slots[s]) > 0) {
        first = s;
        break;
      }
    if (first == slots.size()) continue;
    const std::size_t last = std::min(slots.size(), first + 8);
    // A component this wide may hold several touching characters, so it counts for every slot it
    // overlaps enough. A narrower one counts only for the slot it shares most with.
    if (Width(c) > 1.5 * w) {
      for (std::size_t s = first; s < last; ++s) {
        const int ox = OverlapX(c, slots[s]), oy = OverlapY(c, slots[s]);
        const long long area = ox > 0 && oy > 0 ? static_cast<long long>(ox) * oy : 0;
        if (area > 10) {
          sum += static_cast<double>(area);
          covered[s] = true;
          if (ox > w / 2 && oy > h / 2) ++hits[s];
        }
      }
    } else {
      long long bestArea = 0;
      std::size_t best = last;
      for (std::size_t s = first; s < last; ++s) {
        const int ox = OverlapX(c, slots[s]), oy = OverlapY(c, slots[s]);
        const long long area = ox > 0 && oy > 0 ? static_cast<long long>(ox) * oy : 0;
        if (area > bestArea) {
          bestArea = area;
          best = s;
        }
      }
      if (best < last && bestArea > 20) {
        sum += static_cast<double>(bestArea);
        covered[best] = true;
        const int ox = OverlapX(c, slots[best]), oy = OverlapY(c, slots[best]);
        if (ox > w / 2 && oy > h / 2) ++hits[best];
      }
    }
  }
  // An uncovered slot costs twice its area: 1920 for 24 by 40. Each further component filling over
  // half of w and h in the same slot costs 384 when w is 24. Too many slots and too few are thus
  // both punished.
  const double hitPenalty = (2.0 * w / 3) * (2.0 * w / 3) * 1.5;
  for (std::size_t s = 0; s < slots.size(); ++s) {
    if (!covered[s]) sum -= 2.0 * Width(slots[s]) * Height(slots[s]);
    if (hits[s] > 1) sum -= hitPenalty * (hits[s] - 1);
  }
  return sum;
}

// Slot columns for an anchor and a stretch step.
std::vector<Box> ScaleSlots(const TSlotModel& model, const Box& anchor, int step) {
  // Every slot takes the anchor's width; from the model come only the gaps, scaled by the anchor's
  // width against the first slot's and by the step. Step -5 makes the factor 0, step 4 makes it
  // 1.8.
  const int cw = anchor.right - anchor.left;
  const double r = static_cast<double>(cw + 1) / std::max(1, model.FirstWidth());
  const double s = (1 + 0.2 * step) * r;
  std::vector<Box> slots{Box{0, 0, cw, 0}};
  double carry = 0;
  for (std::size_t i = 1; i < model.starts.size(); ++i) {
    const double product = model.Gap(i) * s;
    int gap = static_cast<int>(product);
    carry += product - gap;
    const bool last = i + 1 == model.starts.size();
    // The fractions cut from the gaps add up in carry. A gap gets one pixel more once carry passes
    // 1, or 0.5 at the last slot, and one less otherwise. Scaled gaps of 8.4 come out as 7, 7, 9
    // when more slots follow.
    if (last ? carry > 0.5 : carry > 1) {
      gap += 1;
      carry -= 1;
    } else {
      gap -= 1;
    }
    const int left = slots.back().right + gap;
    slots.push_back(Box{left, 0, left + cw, 0});
  }
  return slots;
}

double Area(const Box& a) { return static_cast<double>(std::max(0, Width(a))) * std::max(0, Height(a)); }
double CommonInclusive(const Box& a, const Box& b) {
  const int ox = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
  const int oy = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
  return ox > 0 && oy > 0 ? static_cast<double>(ox) * oy : 0;
}

// Moves each slot onto the union of the components that claim it. A claim needs at least 40
// percent of the smaller of the two areas; a slot without claims stays where the fit put it.
void SnapToComponents(std::vector<Box>& slots, const std::vector<Box>& components, int w, int g) {
  const int half = (w + g + 1) / 2;
  for (Box& slot : slots) {
    std::vector<Box> claims;
    for (const Box& c : components) {
      if (OverlapX(c, slot) <= 1 || OverlapY(c, slot) <= 1) continue;
      const double own = static_cast<double>(Width(c) + 1) * (Height(c) + 1);
      const double smaller = std::min(own, std::max(1.0, Area(slot)));
      if (CommonInclusive(c, slot) * 100 / smaller >= 40) claims.push_back(c);
    }
    // Weakest claim first: of the closest pair below, the one sharing less with the slot is
    // dropped, and the strongest claim is never dropped.
    std::stable_sort(claims.begin(), claims.end(),
                     [&](const Box& a, const Box& b) { return CommonInclusive(a, slot) < CommonInclusive(b, slot); });
    for (std::size_t pass = 0; claims.size() > 1 && pass + 1 < claims.size(); ++pass) {
      int bestD = -1;
      std::size_t drop = claims.size();
      for (std::size_t a = 0; a + 1 < claims.size(); ++a)
        for (std::size_t b = 0; b < claims.size(); ++b) {
          if (a == b) continue;
          const Box& A = claims[a];
          const Box& B = claims[b];
          if ((A.top < B.top && A.bottom > B.bottom) || (B.top < A.top && B.bottom > A.bottom)) continue;
          const double smaller = std::max(1.0, std::min(Area(A), Area(B)));
          if (CommonInclusive(A, B) * 100 / smaller > 60) continue;
          if (CommonInclusive(A, slot) * 100 / std::max(1.0, Area(A)) > 40 &&
              CommonInclusive(B, slot) * 100 / std::max(1.0, Area(B)) > 40)
            continue;
          const int d = std::min(std::abs(A.bottom - B.top), std::abs(B.bottom - A.top));
          if (bestD < 0 || d < bestD) {
            bestD = d;
            drop = a;
          }
        }
      // Only the closest of the remaining pairs is judged. If it lies less than 11 rows apart,
      // pruning ends and all claims left are joined.
      if (bestD >= 11 && drop < claims.size())
        claims.erase(claims.begin() + static_cast<std::ptrdiff_t>(drop));
      else
        break;
    }
    if (claims.empty()) continue;
    Box u = claims[0];
    for (const Box& c : claims) u = Union(u, c);
    // Left and right move together or not at all, and so do top and bottom. With w 24 and g 6 both
    // sides must shift by less than 15 pixels, so one stray union cannot drag a slot onto its
    // neighbour.
    if (std::abs(u.left - slot.left) < half && std::abs(u.right - slot.right) < half) {
      slot.left = u.left;
      slot.right = u.right;
    }
    if (std::abs(u.top - slot.top) <= 49 && std::abs(u.bottom - slot.bottom) <= 49) {
      slot.top = u.top;
      slot.bottom = u.bottom;
    }
  }
}

struct TFit {
  double score = 0;
  std::vector<Box> boxes;
};

// Tries each suitable component as anchor, at each stretch step and slot position, and keeps the
// best placement. Gives nothing unless some placement scores above 0. The model needs at least one
// slot, because the width limits are read by index.
std::optional<TFit> FitSlots(const std::vector<Box>& components, const TSlotModel& model, int w, int h, int g,
                             const Box& rect, int imageHeight) {
  const int m = static_cast<int>(model.starts.size());
  const int n = static_cast<int>(components.size());
  std::vector<int> widths;
  widths.reserve(static_cast<std::size_t>(std::max(m, 0)));
  // Missing components count as width 0. With 10 slots and 7 components the entry at index 2 is 0,
  // so minW is 0 as well.
  for (int i = 0; i < m; ++i) widths.push_back(i < n ? Width(components[static_cast<std::size_t>(i)]) : 0);
  std::sort(widths.begin(), widths.end());
  const int minW = static_cast<int>(std::min(0.8 * w, static_cast<double>(widths[static_cast<std::size_t>(m / 5)])));
  const int maxW =
      static_cast<int>(std::max(1.3 * w, 1.1 * widths[static_cast<std::size_t>(std::min(m - 1, 4 * m / 5))]));
  const int o = model.FirstWidth() / 3;
  double best = 0;
  std::vector<Box> kept;
  for (int i = 0; i < n; ++i) {
    const Box& anchor = components[static_cast<std::size_t>(i)];
    if (Width(anchor) < o || Height(anchor) < o || Width(anchor) > 2 * w) continue;
    const int top = anchor.top;
    const int bottom = std::min(anchor.top + h, imageHeight - 1);
    for (int step = -5; step <= 4; ++step) {
      std::vector<Box> slots = ScaleSlots(model, anchor, step);
      if (slots.back().right - slots.front().left > 1.2 * (rect.right - rect.left) || Width(slots.front()) > maxW)
        break;
      if (Width(slots.front()) < minW) continue;
      bool nextStep = false;
      // The anchor may be off by six places, counted from either end of the line. If the model has
      // over 12 slots more than there are components, this range is empty and nothing is scored.
      for (int k = std::max(0, m - n + i - 6); k <= std::min(i + 6, m - 1) && !nextStep; ++k) {
        std::vector<Box> candidate = slots;
        const int shift = anchor.left - slots[static_cast<std::size_t>(k)].left;
        bool skip = false;
        for (Box& s : candidate) {
          s.left += shift;
          s.right += shift;
          s.top = top;
          s.bottom = bottom;
          // A larger k shifts the row further left, so a slot left of the line ends this step. One
          // beyond the right end only skips this k, as a larger k may bring it back.
          if (s.right < rect.left) nextStep = true;
          if (s.left > rect.right - 1) skip = true;
        }
        if (nextStep || skip) continue;
        const double score = OverlapScore(components, candidate, w, h);
        if (score > best) {
          best = score;
          kept = candidate;
        }
      }
    }
  }
  if (kept.empty()) return std::nullopt;
  SnapToComponents(kept, components, w, g);
  // Snapping changed the boxes, so they are scored anew, less 50 times the root of the summed
  // squared width errors. Two slots off by 3 and 4 pixels cost 250.
  double spread = 0;
  for (const Box& b : kept) spread += static_cast<double>(Width(b) - w) * (Width(b) - w);
  return TFit{OverlapScore(components, kept, w, h) - 50 * std::sqrt(spread), kept};
}

// Grows boxes over components beside, above or below them, as long as size and spacing stay near
// the line's averages. The averages are taken once at the start, but a grown box is what the next
// fragment is measured against.
void MergeFragments(const std::vector<Box>& fragments, std::vector<Box>& boxes, int h) {
  if (boxes.empty()) return;
  double mw = 0, mh = 0, mg = 0;
  int tall = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    mw += Width(boxes[i]);
    if (Height(boxes[i]) >= 20) {
      mh += Height(boxes[i]);
      ++tall;
    }
    if (i > 0) mg += boxes[i].left - boxes[i - 1].right;
  }
  mw = std::max(1.0, mw / static_cast<double>(boxes.size()));
  mh = tall > 0 ? mh / tall : 20;
  mg = boxes.size() > 1 ? std::max(1.0, mg / static_cast<double>(boxes.size() - 1)) : 1.0;
  for (const Box& f : fragments)
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      Box& b = boxes[i];
      // Overlaps measured from the box further left (or higher) to the other
      // one; negative for a gap.
      const int o = f.left <= b.left ? f.right - b.left : b.right - f.left;
      const int v = f.top <= b.top ? f.bottom - b.top : b.bottom - f.top;
      if (!(std::abs(o) <= 6 || std::abs(v) <= 12)) continue;
      // Ink that already overlaps the box in both directions needs no merging.
      if (o > 0) {
        const int distance = std::min(std::abs(b.bottom - f.top), std::abs(f.bottom - b.top));
        if ((o > 0.8 * std::min(Width(f), Width(b)) && distance < h / 3) || v > 1) continue;
      }
      const Box u = Union(b, f);
      // The union may stray from the average by less than 0.2 more than the box did. With an
      // average width of 30, a box of 24 may grow to 41 but not to 42.
      if (!(std::fabs(Width(u) / mw - 1) < std::fabs(Width(b) / mw - 1) + 0.2 &&
            std::fabs(Height(u) / mh - 1) < std::fabs(Height(b) / mh - 1) + 0.2))
        continue;
      bool worse = false;
      if (i > 0)
        worse |= std::fabs((u.left - boxes[i - 1].right) / mg - 1) >
                 std::fabs((b.left - boxes[i - 1].right) / mg - 1) + 0.22;
      if (i + 1 < boxes.size())
        worse |= std::fabs((boxes[i + 1].left - u.right) / mg - 1) >
                 std::fabs((boxes[i + 1].left - b.right) / mg - 1) + 0.22;
      if (worse) continue;
      b = u;
    }
}

}  // namespace

// Appends to out on success and leaves it untouched on failure. An empty allowed list means that
// any count may be tried.
bool SegmentByCountSearch(const MImage& binary, int w, int h, int g, const std::vector<int>& allowed,
                          std::vector<Box>& out, const Box& line) {  // w, h, g: character width, height, gap
  CCCNAnalyzer analyzer;
  analyzer.Analyze(binary, line.left, line.top, line.right, line.bottom);
  std::vector<Box> components = analyzer.Boxes();
  SortBoxesByLeft(components);
  const int n = static_cast<int>(components.size());
  auto score = [&](int count) {
    const auto fit = FitSlots(components, BuildSlotModel(count, w, g), w, h, g, line, binary.Height());
    return fit ? fit->score : 0.0;
  };
  int chosen = -1;
  if (allowed.empty()) {
    double best = kNoScore;
    // With 20 components the counts 10 to 24 are tried. On a tie the larger count wins.
    for (int i = std::max(3, n - 10); i <= std::min(n + 4, kMaxModelSlots); ++i) {
      const double s = score(i);
      if (s >= best) {
        best = s;
        chosen = i;
      }
    }
  } else if (n == allowed.front() || allowed.size() == 1) {
    chosen = allowed.front();
  } else {
    double best = kNoScore;
    for (int length : allowed) {
      if (length <= 0 || length > kMaxModelSlots) continue;
      // Longer lengths must earn their extra slots: 20 characters of 24 by 40 cost 4800.
      const int penalty = length * w * h / 4;  // whole pixels
      const double s = score(length) - static_cast<double>(penalty);
      if (s >= best) {
        best = s;
        chosen = length;
      }
    }
  }
  // Reached when no count was tried or every score fell below kNoScore.
  if (chosen < 0) chosen = allowed.empty() ? 3 : allowed.front();
  // A larger choice is not refused but fitted again with 40 slots.
  const int m = std::min(chosen, kMaxSlots);
  if (m <= 0) return false;
  const auto fit = FitSlots(components, BuildSlotModel(m, w, g), w, h, g, line, binary.Height());
  if (!fit) return false;
  std::vector<Box> boxes = fit->boxes;
  std::vector<Box> fragments = components;
  SortBoxesByLeft(boxes);
  SortBoxesByLeft(fragments);
  // Tightening comes before merging, so that the averages there are taken from ink and not from
  // slot edges.
  RefineBoxesToInk(binary, boxes);
  MergeFragments(fragments, boxes, h);
  out.insert(out.end(), boxes.begin(), boxes.end());
  return true;
}

}  // namespace invoice_recognition
