/*
 * Binarises with a threshold for each block of 8 by 8 pixels. The smoothed extremes of a block
 * give its threshold if their contrast is high enough; flat blocks borrow one from their
 * neighbours over several rounds. Each pixel is then compared, lightly smoothed, with the
 * threshold of its block. Throughout the filling a threshold of 0 means undecided, which can't
 * clash with a real one because a contrast above 40 puts the midpoint at 20 or more.
 */
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "invoice_recognition/image/binarize.h"

namespace invoice_recognition {
namespace {

constexpr int kBlock = 8;
constexpr int kContrast = 40;
constexpr int kFillRounds = 100;
constexpr int kUndecided = 128;

// Smoothing weights by vertical distance 3, 2, 1, 0, 1, 2, 3 (rows) and
// horizontal distance 3, 2, 1, 0 (columns).
constexpr std::array<std::array<int, 4>, 7> kSmoothing = {{
    {23, 117, 211, 234},
    {117, 540, 915, 1056},
    {211, 915, 1549, 1807},
    {234, 1056, 1807, 2113},
    {211, 915, 1549, 1807},
    {117, 540, 915, 1056},
    {23, 117, 211, 234},
}};

int Weight(int dx, int dy) {
  const int row = 3 + dy, column = 3 - std::abs(dx);
  return kSmoothing[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// Smoothed value of one pixel; an interior pixel uses the offsets of even
// parity (their weights sum to about 2^14), a border pixel all 49 offsets with
// columns clamped to the edge (about 2^15).
int Smoothed(const MImage& gray, int x, int y) {
  const int w = gray.Width();
  long long sum = 0;
  if (x >= 3 && x <= w - 4) {
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        if (((dx + dy) & 1) == 0) sum += static_cast<long long>(Weight(dx, dy)) * gray.Row(y + dy)[x + dx];
    return static_cast<int>(sum >> 14);
  }
  // Only columns are clamped, so the caller must keep y at least three rows away from the top and
  // bottom.
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx)
      sum += static_cast<long long>(Weight(dx, dy)) * gray.Row(y + dy)[std::clamp(x + dx, 0, w - 1)];
  return static_cast<int>(sum >> 15);
}

}  // namespace

void BlockBinary(const MImage& gray, MImage& target) {
  const int w = gray.Width();
  const int h = gray.Height();
  // Too small for block statistics, so a fixed threshold of 128 decides.
  if (w < 8 || h < 8) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (gray.Row(y)[x] < 128) target.SetBlack(x, y, true);
    return;
  }
  const int blocksX = (w + kBlock - 1) / kBlock;
  const int blocksY = (h + kBlock - 1) / kBlock;
  const std::size_t blockCount = static_cast<std::size_t>(blocksX) * static_cast<std::size_t>(blocksY);
  // Start values are reversed on purpose: a block that receives no pixel has a contrast of -255
  // and stays undecided.
  std::vector<int> low(blockCount, 255), high(blockCount, 0);
  for (int y = 3; y <= h - 4; ++y) {
    const int by = (y - 3) / kBlock;
    if (by >= blocksY) break;
    for (int x = 0; x < w; ++x) {
      const int value = Smoothed(gray, x, y);
      const std::size_t b =
          static_cast<std::size_t>(by) * static_cast<std::size_t>(blocksX) + static_cast<std::size_t>(x / kBlock);
      low[b] = std::min(low[b], value);
      high[b] = std::max(high[b], value);
    }
  }
  std::vector<int> threshold(blockCount, 0);
  // Extremes 60 and 180 give 120; extremes 100 and 140 differ by exactly 40 and leave the block
  // undecided.
  for (std::size_t b = 0; b < blockCount; ++b)
    if (high[b] - low[b] > kContrast) threshold[b] = (high[b] + low[b]) / 2;

  for (int round = 0; round < kFillRounds; ++round) {
    // Reading from a copy keeps the result independent of the order in which blocks are visited.
    const std::vector<int> previous = threshold;
    bool anyFilled = false;
    for (int by = 0; by < blocksY; ++by)
      for (int bx = 0; bx < blocksX; ++bx) {
        const std::size_t b =
            static_cast<std::size_t>(by) * static_cast<std::size_t>(blocksX) + static_cast<std::size_t>(bx);
        // The first two rounds also recompute decided blocks, which evens out the thresholds;
        // later rounds fill only the undecided ones.
        if (round >= 2 && previous[b] != 0) continue;
        int sum = 0;
        int count = 0;
        for (int ny = std::max(0, by - 1); ny <= std::min(blocksY - 1, by + 1); ++ny)
          for (int nx = std::max(0, bx - 1); nx <= std::min(blocksX - 1, bx + 1); ++nx) {
            const int value = previous[static_cast<std::size_t>(ny) * static_cast<std::size_t>(blocksX) +
                                       static_cast<std::size_t>(nx)];
            if (value != 0) {
              sum += value;
              ++count;
            }
          }
        // The block itself counts among its neighbours, so a lone decided block neither changes
        // nor spreads. The mean is rounded: 100 and 121 give (221 + 1) / 2 = 111.
        if (count >= 2) {
          threshold[b] = (sum + count / 2) / count;
          anyFilled = true;
        }
      }
    // Without a filled block the next round would see the same values.
    if (!anyFilled) break;
  }
  for (int& value : threshold)
    if (value == 0) value = kUndecided;

  for (int y = 1; y <= h - 2; ++y) {
    const std::uint8_t* above = gray.Row(y - 1);
    const std::uint8_t* row = gray.Row(y);
    const std::uint8_t* below = gray.Row(y + 1);
    for (int x = 0; x < w; ++x) {
      // At the left and right edges the missing neighbour is mirrored from the inner side. The
      // first and last rows have no such treatment and stay white.
      const int l = x == 0 ? 1 : x - 1;
      const int r = x == w - 1 ? w - 2 : x + 1;
      const int sum = above[l] + 2 * above[x] + above[r] + 2 * row[l] + 4 * row[x] + 2 * row[r] + below[l] +
                      2 * below[x] + below[r];
      const std::size_t b = static_cast<std::size_t>(y / kBlock) * static_cast<std::size_t>(blocksX) +
                            static_cast<std::size_t>(x / kBlock);
      // The weights 1, 2, 1 by 1, 2, 1 add up to 16, so scaling the threshold saves a division.
      if (sum < 16 * threshold[b]) target.SetBlack(x, y, true);
    }
  }
}

}  // namespace invoice_recognition
