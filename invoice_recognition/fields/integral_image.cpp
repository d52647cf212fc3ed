/*
 * Turns the binary page into a fifth-size picture of text blocks whose ink in any rectangle can be
 * counted with four look-ups. Reducing drops thin noise, smearing closes the gaps between
 * neighbouring characters, and the prefix sums come last because they describe the smeared
 * picture. The field search relies on this to try thousands of windows cheaply.
 */
#include "invoice_recognition/fields/integral_image.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace invoice_recognition {
namespace {

// How many pixels of the 5 x 5 neighbourhood make a reduced pixel black.
constexpr int kReduceInk = 8;
constexpr int kSmearReach = 8;

MImage Reduce(const MImage& binary, int w5, int h5) {
  MImage reduced;
  if (!reduced.Create(1, w5, h5)) return reduced;
  const double ry = static_cast<double>(binary.Height()) / h5;
  const double rx = static_cast<double>(binary.Width()) / w5;
  // The outermost rows and columns are left white, which keeps the 5 x 5 neighbourhood clear of
  // the top and left edges: at i = 3 and a ratio of 5 it covers rows 12 to 16.
  for (int i = 3; i <= h5 - 2; ++i) {
    const int c = static_cast<int>(ry * i);
    for (int j = 3; j <= w5 - 2; ++j) {
      const int e = static_cast<int>(rx * j);
      int n = 0;
      for (int y = c - 3; y <= c + 1; ++y)
        for (int x = e - 3; x <= e + 1; ++x) n += binary.BlackAt(x, y) ? 1 : 0;
      // The comparison is strict, so 9 of the 25 pixels must be black.
      if (n > kReduceInk && j < w5 && i < h5) reduced.SetBlack(j, i, true);
    }
  }
  return reduced;
}

int RowBlack(const MImage& image, int y, int first, int last) {
  int n = 0;
  for (int x = std::max(first, 0); x <= std::min(last, image.Width() - 1); ++x) n += image.Black(x, y) ? 1 : 0;
  return n;
}

// Blackens a pixel that has ink on both sides within about eight columns. It reads one picture and
// writes another, so filled pixels don't spread further.
MImage Smear(const MImage& reduced) {
  MImage smeared;
  const int w5 = reduced.Width();
  const int h5 = reduced.Height();
  if (!smeared.Create(1, w5, h5)) return smeared;
  // The right part stops at the last whole byte of 8 columns before W5 - 7.
  const int rightLimit = (w5 - 7) / 8 * 8 - 1;
  for (int o = 1; o <= h5 - 2; ++o)
    for (int x = kSmearReach; x <= w5 - 9; ++x) {
      int leftFirst = x - kSmearReach, leftLast = x, rightFirst = x, rightLast = std::min(x + kSmearReach, rightLimit);
      // Elsewhere column x counts on both sides; at multiples of 8 it belongs to the right side
      // only.
      if (x % 8 == 0) {
        leftLast = x - 1;
        rightLast = std::min(x + 7, rightLimit);
      }
      // Ink in the pixel's own row weighs 5, ink in the row above 3.
      const int l = 3 * RowBlack(reduced, o - 1, leftFirst, leftLast) + 5 * RowBlack(reduced, o, leftFirst, leftLast);
      const int r =
          3 * RowBlack(reduced, o - 1, rightFirst, rightLast) + 5 * RowBlack(reduced, o, rightFirst, rightLast);
      // One pixel in the own row on each side is enough, 5 and 5. With only 3 on one side the
      // other must bring at least 18; a side without ink never fills.
      if ((l > 2 && r > 2 && l + r > 20) || (l > 3 && r > 3)) smeared.SetBlack(x, o, true);
    }
  return smeared;
}

}  // namespace

std::int32_t IntegralImage::Count(int left, int top, int right, int bottom) const {
  if (width <= 0 || height <= 0) return 0;
  auto at = [&](int x, int y) -> std::int32_t {
    if (x < 0 || y < 0) return 0;
    x = std::min(x, width - 1);
    y = std::min(y, height - 1);
    return sums[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
  };
  // The left and top edges are exclusive: 4 to 9 counts columns 5 to 9, and column 0 is included
  // only with a left of -1.
  return at(right, bottom) - at(right, top) - at(left, bottom) + at(left, top);
}

IntegralImage BuildIntegralImage(const MImage& binary) {
  const int w5 = static_cast<int>(binary.Width() * 0.2);
  const int h5 = static_cast<int>(binary.Height() * 0.2);
  // A page under 5 pixels either way gives an empty result, for which Count returns 0.
  if (w5 <= 0 || h5 <= 0) return {};
  return IntegralOf(Smear(Reduce(binary, w5, h5)));
}

IntegralImage IntegralOf(MImage smeared) {
  IntegralImage result;
  const int w5 = smeared.Width();
  const int h5 = smeared.Height();
  if (w5 <= 0 || h5 <= 0) return result;
  result.width = w5;
  result.height = h5;
  result.smeared = std::move(smeared);
  result.sums.assign(static_cast<std::size_t>(h5), std::vector<std::int32_t>(static_cast<std::size_t>(w5), 0));
  for (int y = 0; y < h5; ++y) {
    std::int32_t rowSum = 0;
    for (int x = 0; x < w5; ++x) {
      rowSum += !result.smeared.Empty() && result.smeared.Black(x, y) ? 1 : 0;
      // Each entry is its row so far plus the entry above: 2 black in this row and 7 above make 9.
      result.sums[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
          rowSum + (y > 0 ? result.sums[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x)] : 0);
    }
  }
  return result;
}

}  // namespace invoice_recognition
