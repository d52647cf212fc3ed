/*
 * Finds where the printed form lies on the page and moves the template's rectangles there. The
 * work is done at one fifth scale: the window with the most ink gives a first place for the cipher
 * block, offsets around it are scored by the ink under all fields together, and each rectangle is
 * then tightened and scaled back to page pixels. Later steps read the rectangles from the
 * template, which is changed in place.
 */
#include "invoice_recognition/fields/field_location.h"

#include <algorithm>
#include <vector>

namespace invoice_recognition {
namespace {

// The cipher block's size at one fifth scale.
constexpr int kBlockWidth = 166;
constexpr int kBlockHeight = 37;
// In steps of 2 this gives 50 offsets along each axis, so 2,500 placements are scored.
constexpr int kOffsetReach = 50;

// Field 0 takes r itself and the others keep their template distance from it: a left edge of 424
// with field 0 moved from 1648 / 5 = 329 to 340 lands at 84 + 11 = 95.
std::vector<Box> PlaceTemplate(const IntegralImage& integral, const InvoiceTemplate& invoice, const Box& r) {
  const int w5 = integral.width, h5 = integral.height;
  const Box& r0 = invoice.fields[0].innerRect;
  std::vector<Box> placed{r};
  for (std::size_t k = 1; k < invoice.fields.size(); ++k) {
    const Box& K = invoice.fields[k].innerRect;
    Box b;
    b.left = std::max(0, K.left / 5 + r.left - r0.left / 5);
    b.right = std::min(w5 - 1, b.left + (K.right - K.left) / 5);
    b.top = std::max(0, K.top / 5 + r.top - r0.top / 5);
    b.bottom = std::min(h5 - 1, b.top + (K.bottom - K.top) / 5);
    // A field beyond the page becomes an empty box instead of being dropped, so that indices still
    // match the template's fields.
    if (b.left > w5 - 1 || b.top > h5 - 1) b = Box{};
    placed.push_back(b);
  }
  return placed;
}

long long ScorePlacement(const IntegralImage& integral, const InvoiceTemplate& invoice, const Box& r) {
  // A block reaching outside the picture scores 0 and can't win, as the search accepts only scores
  // above 0.
  if (r.left < 0 || r.top < 0 || r.right > integral.width - 1 || r.bottom > integral.height - 1) return 0;
  long long score = 0;
  for (const Box& b : PlaceTemplate(integral, invoice, r))
    if (b.right <= integral.width) score += std::max(0, integral.Count(b.left, b.top, b.right, b.bottom));
  return score;
}

// Slides a strip of height h from 3 rows above the box to about 3 below it and keeps the one with
// the most ink, then draws in the sides. Without ink the rows stay as they were.
void Tighten(const IntegralImage& integral, Box& r, int h) {
  const int w5 = integral.width, h5 = integral.height;
  int best = 0, bestJ = -1;
  for (int j = std::max(0, r.top - 3); j < std::min(h5 - 1, r.bottom - h + 3); ++j) {
    const int n = r.right > w5 ? 0
                               : integral.Count(std::max(0, r.left), std::max(0, j), std::min(w5 - 1, r.right),
                                                std::min(h5 - 1, j + h));
    if (bestJ < 0 || n > best) {
      best = n;
      bestJ = j;
    }
  }
  if (best > 0) {
    r.top = bestJ;
    r.bottom = std::min(h5 - 1, bestJ + h);
  }
  const int oldLeft = r.left;
  for (int j = r.left + 1; j < r.right && j <= w5; ++j)
    if (integral.Count(r.left, r.top, j, r.bottom) >= 3) {
      r.left = j;
      break;
    }
  if (r.right <= w5)
    for (int k = r.right - 1; k >= oldLeft + 1; --k)
      if (integral.Count(k, r.top, r.right, r.bottom) >= 3) {
        r.right = k;
        break;
      }
}

}  // namespace

void LocateCipherArea(const IntegralImage& integral, const MImage& binary, InvoiceTemplate& invoice) {
  if (invoice.fields.empty() || integral.width <= 0 || integral.height <= 0) return;
  const int w5 = integral.width, h5 = integral.height;
  const Box r0 = invoice.fields[0].innerRect;
  int bx = 0, by = 0, best = -1;
  for (int y = r0.top / 5; y < r0.bottom / 5; ++y)
    for (int x = r0.left / 5; x < r0.right / 5; ++x) {
      const int n = integral.Count(x, y, std::min(w5 - 1, x + kBlockWidth), std::min(h5 - 1, y + kBlockHeight));
      if (n > best) {
        best = n;
        bx = x;
        by = y;
      }
    }
  const int t = r0.top / 5 - by;
  long long bestScore = 0;
  int bdx = 0, bdy = 0;
  for (int dy = t - kOffsetReach; dy < t + kOffsetReach; dy += 2)
    for (int dx = t - kOffsetReach; dx < t + kOffsetReach; dx += 2) {
      const long long score =
          ScorePlacement(integral, invoice, Box{bx + dx, by + dy, bx + kBlockWidth + dx, by + kBlockHeight + dy});
      if (score > bestScore) {
        bestScore = score;
        bdx = dx;
        bdy = dy;
      }
    }
  std::vector<Box> placed =
      PlaceTemplate(integral, invoice, Box{bx + bdx, by + bdy, bx + kBlockWidth, by + kBlockHeight});
  for (std::size_t i = 0; i < placed.size(); ++i) {
    Box& r = placed[i];
    // Field 0 keeps its whole height because it holds several lines; the others shrink to one
    // line, a charHeight of 35 giving 7 rows.
    const int h = i == 0 ? r.bottom - r.top : invoice.fields[i].charHeight / 5;
    Tighten(integral, r, h);
    // Back on the page each box gains 25 pixels at the sides and 5 above and below: a left edge of
    // 95 becomes 450.
    invoice.fields[i].innerRect =
        Box{std::max(0, 5 * r.left - 25), std::max(0, 5 * r.top - 5), std::min(binary.Width() - 1, 5 * r.right + 25),
            std::min(binary.Height() - 1, 5 * r.bottom + 5)};
  }
}

}  // namespace invoice_recognition
