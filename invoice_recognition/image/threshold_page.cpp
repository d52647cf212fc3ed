#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "invoice_recognition/image/binarize.h"

namespace invoice_recognition {
namespace {

// Index into an axis extended by mirroring: -1 is 0, -2 is 1, n is n - 1.
int Mirror(int i, int n) {
  while (i < 0 || i >= n) i = i < 0 ? -i - 1 : 2 * n - i - 1;
  return i;
}

// Sliding sums of a square-ish window over the mirrored page: rows
// [r - up, r + down], columns [c - left, c + right]. Column sums are kept for
// the current row only, so memory stays at one row.
class TWindowSums {
 public:
  TWindowSums(const MImage& gray, int up, int down, int left, int right)
      : FGray(gray),
        FUp(up),
        FDown(down),
        FLeft(left),
        FRight(right),
        FColumns(static_cast<std::size_t>(gray.Width() + left + right + 1), 0) {}

  // Moves the window to row r (called for r = 0, 1, 2, ... in order).
  void MoveTo(int r) {
    const int h = FGray.Height();
    if (r == 0) {
      std::fill(FColumns.begin(), FColumns.end(), 0u);
      for (int y = -FUp; y <= FDown; ++y) AddRow(Mirror(y, h), 1);
    } else {
      AddRow(Mirror(r - FUp - 1, h), -1);
      AddRow(Mirror(r + FDown, h), 1);
    }
    // Prefix over the extended columns: sum of columns [c - left, c + right].
    FPrefix.assign(FColumns.size() + 1, 0u);
    for (std::size_t i = 0; i < FColumns.size(); ++i) FPrefix[i + 1] = FPrefix[i] + FColumns[i];
  }
  unsigned Sum(int c) const {
    // Extended column index e = c + FLeft for page column c.
    const std::size_t first = static_cast<std::size_t>(c);  // c - left + left
    const std::size_t last = static_cast<std::size_t>(c) + static_cast<std::size_t>(FLeft + FRight);
    return FPrefix[last + 1] - FPrefix[first];
  }

 private:
  void AddRow(int y, int sign) {
    const std::uint8_t* row = FGray.Row(y);
    const int w = FGray.Width();
    for (std::size_t e = 0; e < FColumns.size(); ++e) {
      const unsigned value = row[Mirror(static_cast<int>(e) - FLeft, w)];
      FColumns[e] = sign > 0 ? FColumns[e] + value : FColumns[e] - value;
    }
  }
  const MImage& FGray;
  int FUp, FDown, FLeft, FRight;
  std::vector<unsigned> FColumns;
  std::vector<unsigned> FPrefix;
};

}  // namespace

int ThresholdPage(const MImage& gray, MImage& binary) {
  const int w = gray.Width();
  const int h = gray.Height();
  if (w <= 0 || h <= 0) return -1;
  int a = w >= 42 ? 20 : w / 2 - 1;
  int b = 10;
  if (h < 2 * a + 2) {
    a = h / 2 - 1;
    if (a < 10) b = a / 2;
  }
  if (a < 5 || static_cast<long long>(w) * h < 500) {
    unsigned long long sum = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) sum += gray.Row(y)[x];
    const unsigned long long mean = sum / (static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (gray.Row(y)[x] < mean) binary.SetBlack(x, y, true);
    return 0;
  }
  const int large = 2 * a - 1;
  const int small = 2 * b;
  std::optional<TWindowSums> outer, inner;
  try {
    outer.emplace(gray, a - 1, a - 1, a - 1, a - 1);
    inner.emplace(gray, b - 1, b, b - 1, b);
    outer->MoveTo(0);
    inner->MoveTo(0);
  } catch (const std::bad_alloc&) {
    return -2;  // nothing marked yet: the page stays white
  }
  for (int r = 0; r < h; ++r) {
    if (r > 0) {
      outer->MoveTo(r);
      inner->MoveTo(r);
    }
    const std::uint8_t* above = gray.Row(Mirror(r - 1, h));
    const std::uint8_t* row = gray.Row(r);
    const std::uint8_t* below = gray.Row(Mirror(r + 1, h));
    for (int c = 0; c < w; ++c) {
      const int p = row[c];
      const int m1 = static_cast<int>(outer->Sum(c) / static_cast<unsigned>(large * large));
      if (p >= m1 - 15) continue;
      const int m2 = static_cast<int>(inner->Sum(c) / static_cast<unsigned>(small * small)) - 7;
      if (p >= m2) continue;
      const int l = Mirror(c - 1, w);
      const int rr = Mirror(c + 1, w);
      const int neighbourhood =
          above[l] + above[c] + above[rr] + row[l] + row[c] + row[rr] + below[l] + below[c] + below[rr];
      const int s = (neighbourhood + 3 * p) / 12;
      if (s < m2) binary.SetBlack(c, r, true);
    }
  }
  return 0;
}

}  // namespace invoice_recognition
