/*
 * Binarises an 8-bit image against an estimate of its background. A local Sauvola threshold first
 * separates probable ink from paper. The paper level under the ink is then interpolated from
 * nearby paper pixels, and a pixel turns black if it is darker than that level by more than a
 * distance that depends on the level. Prefix sums make the cost of each window independent of its
 * size.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "invoice_recognition/image/binarize.h"

namespace invoice_recognition {
namespace {

// After Gatos, Pratikakis and Perantonis, without their pre- and
// post-processing.
constexpr int kWindow = 40;
constexpr double kSauvolaWeight = 0.2;
constexpr double kP1 = 0.5;
constexpr double kP2 = 0.8;
constexpr double kQ = 0.7;

// Inclusive-exclusive prefix sums over the image.
class TIntegral {
 public:
  // One extra row and column of zeros lets windows touching the top or left edge be summed without
  // special cases.
  TIntegral(int width, int height)
      : FStride(static_cast<std::size_t>(width) + 1), FSums(FStride * (static_cast<std::size_t>(height) + 1), 0.0) {}
  double& At(int x, int y) { return FSums[static_cast<std::size_t>(y) * FStride + static_cast<std::size_t>(x)]; }
  void Accumulate(int width, int height, auto value) {
    // Each entry builds on the ones above and to the left, so rows and columns must run upwards.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) At(x + 1, y + 1) = value(x, y) + At(x, y + 1) + At(x + 1, y) - At(x, y);
  }
  // x1 and y1 lie just outside the window: Sum(0, 0, 2, 2) covers four pixels.
  double Sum(int x0, int y0, int x1, int y1) { return At(x1, y1) - At(x0, y1) - At(x1, y0) + At(x0, y0); }

 private:
  std::size_t FStride;
  std::vector<double> FSums;
};

}  // namespace

void GatosBinary(const MImage& gray, MImage& target) {
  const int w = gray.Width();
  const int h = gray.Height();
  if (w <= 0 || h <= 0) return;
  const int half = kWindow / 2;
  auto pixel = [&](int x, int y) { return static_cast<double>(gray.Row(y)[x]); };
  TIntegral sums(w, h), squares(w, h);
  sums.Accumulate(w, h, pixel);
  squares.Accumulate(w, h, [&](int x, int y) { return pixel(x, y) * pixel(x, y); });

  std::vector<std::uint8_t> foreground(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  auto index = [w](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Away from the edges the window is 41 pixels wide, 20 on either side; near them it is
      // clipped, and n counts what is left.
      const int x0 = std::max(0, x - half), x1 = std::min(w, x + half + 1);
      const int y0 = std::max(0, y - half), y1 = std::min(h, y + half + 1);
      const double n = static_cast<double>(x1 - x0) * (y1 - y0);
      const double s = sums.Sum(x0, y0, x1, y1);
      const double mean = s / n;
      // The outer maximum catches small negative values from rounding, the inner one a window of a
      // single pixel.
      const double variance = std::max(0.0, (squares.Sum(x0, y0, x1, y1) - s * mean) / std::max(1.0, n - 1));
      // With mean 200 and a deviation of 64 the threshold is 200 * (1 + 0.2 * (0.5 - 1)) = 180.
      const double t = mean * (1 + kSauvolaWeight * (std::sqrt(variance) / 128 - 1));
      foreground[index(x, y)] = t > pixel(x, y) ? 1 : 0;
    }

  TIntegral backgroundSum(w, h), backgroundCount(w, h);
  backgroundSum.Accumulate(w, h, [&](int x, int y) { return foreground[index(x, y)] ? 0.0 : pixel(x, y); });
  backgroundCount.Accumulate(w, h, [&](int x, int y) { return foreground[index(x, y)] ? 0.0 : 1.0; });
  std::vector<std::uint8_t> background(foreground.size(), 0);
  double difference = 0, backgroundTotal = 0;
  long long foregroundCount = 0, backgroundPixels = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double value = pixel(x, y);
      if (foreground[index(x, y)]) {
        const int x0 = std::max(0, x - half), x1 = std::min(w, x + half + 1);
        const int y0 = std::max(0, y - half), y1 = std::min(h, y + half + 1);
        const double count = backgroundCount.Sum(x0, y0, x1, y1);
        // The mean of the paper pixels in the window, or 0 if there are none.
        value = count > 0 ? std::trunc(backgroundSum.Sum(x0, y0, x1, y1) / count) : 0.0;
        ++foregroundCount;
      } else {
        backgroundTotal += value;
        ++backgroundPixels;
      }
      background[index(x, y)] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
      // Paper pixels add nothing here, so dividing by the ink count below gives the mean distance
      // between ink and its background.
      difference += value - pixel(x, y);
    }
  const double delta = difference / static_cast<double>(foregroundCount > 0 ? foregroundCount : 1);
  double b = backgroundPixels > 0 ? backgroundTotal / static_cast<double>(backgroundPixels) : 0.0;
  // b is a divisor in the exponent below, so it must not be zero.
  if (std::fabs(b) < 1e-8) b = 1.0;
  int distance[256];
  // Tabulated so that the exponential is computed 256 times and not for every pixel. With delta
  // 100 and b 200, level 200 has the exponent -8 + 6 = -2 and a distance of 68, while level 0 gets
  // 56: dark backgrounds need less contrast.
  for (int level = 0; level < 256; ++level)
    distance[level] = static_cast<int>(
        kQ * delta * ((1 - kP2) / (1 + std::exp(-4.0 * level / (b * (1 - kP1)) + 2 * (1 + kP1) / (1 - kP1))) + kP2));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int bg = background[index(x, y)];
      // A paper pixel is its own background, so its difference is 0 and it stays white unless the
      // distance is negative.
      if (bg - gray.Row(y)[x] > distance[bg]) target.SetBlack(x, y, true);
    }
}

}  // namespace invoice_recognition
