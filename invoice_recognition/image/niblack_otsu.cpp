/*
 * Turns 8-bit gray into black and white, either with a threshold for each pixel's surroundings or
 * with one for the whole image. Both routes copy the source and pass the copy through
 * FlattenBackground, which evens out the bright levels; the local route also uses the level it
 * returns as an upper limit for its thresholds. Black bits are set and never cleared, so the
 * target must arrive as a white 1-bit image at least as large as the source.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "invoice_recognition/image/binarize.h"

namespace invoice_recognition {
namespace {

// Share of the standard deviation taken off the mean: mean 200 and deviation 30 give a threshold
// of 194.
constexpr float kNiblackWeight = 0.2f;

std::array<long long, 256> Histogram(const MImage& gray) {
  std::array<long long, 256> h{};
  for (int y = 0; y < gray.Height(); ++y)
    for (int x = 0; x < gray.Width(); ++x) ++h[gray.Row(y)[x]];
  return h;
}

void SplitAt128(const MImage& gray, MImage& target) {
  for (int y = 0; y < gray.Height(); ++y)
    for (int x = 0; x < gray.Width(); ++x)
      if (gray.Row(y)[x] < 128) target.SetBlack(x, y, true);
}

}  // namespace

// Estimates a dark and a bright level from the histogram, places a cut between them and paints
// everything above the cut with the bright level. For more than 100 pixels all at 230, dark is
// capped at 180, bright is 230, mixed is 201 and the cut is 1761 / 8 = 220.
int FlattenBackground(MImage& gray) {
  const std::array<long long, 256> h = Histogram(gray);
  const long long n = static_cast<long long>(gray.Width()) * gray.Height();
  long long count = 0, weighted = 0;
  int level = 100;
  for (; level < 256; ++level) {
    count += h[static_cast<std::size_t>(level)];
    weighted += h[static_cast<std::size_t>(level)] * level;
    // Stops once the levels from 100 upward hold 2% of all pixels; darker ones are not counted.
    if (50 * count >= n) break;
  }
  const int dark = count > 100 ? static_cast<int>(std::min<long long>(180, weighted / count)) : 100;

  count = 0;
  int top = 255;
  // Finds the level at which the brightest quarter of the pixels is reached. The next loop starts
  // there again and averages levels downward until they hold half the image.
  for (level = 255; level >= 0 && 4 * count < n; --level) {
    count += h[static_cast<std::size_t>(level)];
    top = level;
  }
  count = 0;
  weighted = 0;
  int stop = top - 1;
  for (level = top; level >= 0 && 2 * count < n; --level) {
    count += h[static_cast<std::size_t>(level)];
    weighted += h[static_cast<std::size_t>(level)] * level;
    stop = level - 1;
  }
  stop = std::max(stop, 0);
  const int bright = count > 100 ? static_cast<int>(weighted / count) : stop;

  long long spreadCount = 0, spreadSum = 0;
  for (level = stop; level <= top; ++level) {
    spreadCount += h[static_cast<std::size_t>(level)];
    spreadSum += h[static_cast<std::size_t>(level)] * std::abs(level - bright);
  }
  const long long spread = spreadCount > 0 ? spreadSum / spreadCount : 0;
  // The harmonic mean of the two levels, which lies nearer the darker one.
  const int mixed = 2 * dark * bright / std::max(1, dark + bright);
  // A narrow background, with a mean distance from bright under 5, lets the cut move closer to
  // bright. With 180, 201 and 230 that is 220 instead of 214.
  int cut = spreadCount > 100 && spread < 5 ? (dark + mixed + 6 * bright) / 8 : (dark + mixed + 3 * bright) / 5;
  cut = std::max(cut, 128);
  for (int y = 0; y < gray.Height(); ++y)
    for (int x = 0; x < gray.Width(); ++x)
      if (gray.Row(y)[x] > cut) gray.Row(y)[x] = static_cast<std::uint8_t>(std::clamp(bright, 0, 255));
  return cut;
}

void NiblackBinary(const MImage& source, MImage& target) {
  const int w = source.Width();
  const int h = source.Height();
  if (w < 8 || h < 8) {
    SplitAt128(source, target);
    return;
  }
  MImage gray;
  gray.CopyFrom(source);
  const int cap = FlattenBackground(gray);
  const int aw = w - 1;  // the last row and column stay white
  const int ah = h - 1;
  // l is the window's half size, so 7 means 15 x 15. It shrinks until 2 * l + 1 fits the work
  // area: h = 12 leaves ah = 11 and l = 4.
  int l = w >= 17 ? 7 : (w - 1) / 2 - 1;
  if (ah < 2 * l + 2) l = ah / 2 - 1;

  // Inclusive-exclusive prefix sums of p and of floor(p^2 / 256) over the work area.
  const std::size_t stride = static_cast<std::size_t>(aw) + 1;
  std::vector<long long> sum(stride * static_cast<std::size_t>(ah + 1), 0), squares(sum.size(), 0);
  for (int y = 0; y < ah; ++y)
    for (int x = 0; x < aw; ++x) {
      const long long p = gray.Row(y)[x];
      const std::size_t i = static_cast<std::size_t>(y + 1) * stride + static_cast<std::size_t>(x + 1);
      sum[i] = p + sum[i - 1] + sum[i - stride] - sum[i - stride - 1];
      squares[i] = p * p / 256 + squares[i - 1] + squares[i - stride] - squares[i - stride - 1];
    }
  auto window = [&](const std::vector<long long>& table, int x0, int y0, int x1, int y1) {
    return table[static_cast<std::size_t>(y1) * stride + static_cast<std::size_t>(x1)] -
           table[static_cast<std::size_t>(y0) * stride + static_cast<std::size_t>(x1)] -
           table[static_cast<std::size_t>(y1) * stride + static_cast<std::size_t>(x0)] +
           table[static_cast<std::size_t>(y0) * stride + static_cast<std::size_t>(x0)];
  };
  auto thresholdOf = [&](int x0, int y0, int x1, int y1) {
    const long long area = static_cast<long long>(x1 - x0) * (y1 - y0);
    if (area <= 0) return 128;
    const long long s = window(sum, x0, y0, x1, y1);
    const long long mean = s / area;
    // Flooring p^2 / 256 can make the difference negative: a flat area of 10 gives 0 - 100. The
    // absolute value keeps the square root defined.
    const long long variance = std::llabs(256 * window(squares, x0, y0, x1, y1) / area - mean * mean);
    return static_cast<int>(mean - static_cast<long long>(kNiblackWeight * std::sqrt(static_cast<float>(variance))));
  };
  // Too little area for local statistics: one threshold from the whole work area serves all
  // pixels.
  if (l < 3 || static_cast<long long>(aw) * ah < 500) {
    const int t = (w < 3 || h < 3) ? 128 : std::min(cap, thresholdOf(0, 0, aw, ah));
    for (int y = 0; y < ah; ++y)
      for (int x = 0; x < aw; ++x)
        if (gray.Row(y)[x] < t) target.SetBlack(x, y, true);
    return;
  }
  for (int y = 0; y < ah; ++y) {
    // Near an edge the window stops moving instead of shrinking. With l = 7, rows 0 to 7 share the
    // same vertical span.
    const int cy = std::clamp(y, l, ah - 1 - l);
    for (int x = 0; x < aw; ++x) {
      const int cx = std::clamp(x, l, aw - 1 - l);
      const int t = thresholdOf(cx - l, cy - l, cx + l + 1, cy + l + 1);
      if (gray.Row(y)[x] < std::min(cap, t)) target.SetBlack(x, y, true);
    }
  }
}

// Picks the level that best separates two classes, by squared distance of their means times both
// pixel counts. Unlike NiblackBinary, it also marks the last row and column.
void OtsuBinary(const MImage& source, MImage& target) {
  MImage gray;
  gray.CopyFrom(source);
  FlattenBackground(gray);
  const std::array<long long, 256> h = Histogram(gray);
  long long total = 0, totalSum = 0;
  for (int t = 0; t < 256; ++t) {
    total += h[static_cast<std::size_t>(t)];
    totalSum += h[static_cast<std::size_t>(t)] * t;
  }
  int best = 128;
  double bestValue = -1.0;
  long long count0 = 0, sum0 = 0;
  std::array<double, 256> values{};
  for (int t = 0; t < 256; ++t) {
    count0 += h[static_cast<std::size_t>(t)];
    sum0 += h[static_cast<std::size_t>(t)] * t;
    const long long count1 = total - count0;
    const double mean0 = count0 > 0 ? static_cast<double>(sum0) / count0 : 0.0;
    const double mean1 = count1 > 0 ? static_cast<double>(totalSum - sum0) / count1 : 0.0;
    values[static_cast<std::size_t>(t)] =
        (mean0 - mean1) * (mean0 - mean1) * static_cast<double>(count0) * static_cast<double>(count1);
  }
  // Starting from 128 with a strict comparison makes 128 win ties. If only 50 and 200 occur,
  // levels 50 to 199 score alike; taking the first would leave nothing below the threshold.
  bestValue = values[128];
  for (int t = 0; t < 256; ++t)
    if (values[static_cast<std::size_t>(t)] > bestValue) {
      bestValue = values[static_cast<std::size_t>(t)];
      best = t;
    }
  for (int y = 0; y < gray.Height(); ++y)
    for (int x = 0; x < gray.Width(); ++x)
      if (gray.Row(y)[x] < best) target.SetBlack(x, y, true);
}

}  // namespace invoice_recognition
