/*
 * Turns a glyph's ink into a fixed-length vector and finds the closest labelled record of a model
 * by squared distance. ComputeFeatures boxes the ink, samples the box on a grid and appends its
 * proportions, so position and size largely drop out. NearestRecord compares that vector with the
 * accepted records and fills a TMatch, which WriteScores packs into two 16-bit words. No state is
 * kept between calls.
 */
#include "tests/standins/ocr/char_features.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ocr_standins {

bool ComputeFeatures(int width, int height, const std::function<bool(int, int)>& rawInk, TFeatures& features) {
  features.fill(0);
  // Isolated ink pixels are specks of the scan, not strokes.
  auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height && rawInk(x, y); };
  const auto ink = [&](int x, int y) {
    if (!inside(x, y)) return false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((dx || dy) && inside(x + dx, y + dy)) return true;
    return false;
  };
  // Inverted start values let the first ink pixel set all four edges. Without ink they stay
  // inverted, so the return on a zero total must come before the box arithmetic.
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  long long total = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (ink(x, y)) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
        ++total;
      }
  if (total == 0) return false;
  const long long w = x1 - x0 + 1, h = y1 - y0 + 1;
  std::array<long long, kGrid * kGrid> fill{};
  for (int gy = 0; gy < kGrid; ++gy)
    for (int gx = 0; gx < kGrid; ++gx) {
      long long hits = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        // Takes the middle of each of 64 equal strips. With h = 10 the offsets run from 1 * 10 /
        // 128 = 0 to 127 * 10 / 128 = 9, so samples stay inside the box and a small glyph's rows
        // are read repeatedly.
        const long long y = y0 + ((kSamples * gy + sy) * 2 + 1) * h / (2 * kSamples * kGrid);
        for (int sx = 0; sx < kSamples; ++sx) {
          const long long x = x0 + ((kSamples * gx + sx) * 2 + 1) * w / (2 * kSamples * kGrid);
          hits += ink(static_cast<int>(x), static_cast<int>(y)) ? 1 : 0;
        }
      }
      fill[static_cast<std::size_t>(gy) * kGrid + gx] = hits * 100 / (kSamples * kSamples);
    }
  // A 3 x 3 mean over the grid makes the values less sensitive to stroke width.
  for (int gy = 0; gy < kGrid; ++gy)
    for (int gx = 0; gx < kGrid; ++gx) {
      long long sum = 0;
      for (int ny = std::max(0, gy - 1); ny < std::min(kGrid, gy + 2); ++ny)
        for (int nx = std::max(0, gx - 1); nx < std::min(kGrid, gx + 2); ++nx)
          sum += fill[static_cast<std::size_t>(ny) * kGrid + nx];
      // Dividing by 9 at the border too counts cells beyond the grid as empty: a corner among full
      // cells gives 400 / 9 = 44, an inner cell 100.
      features[static_cast<std::size_t>(gy) * kGrid + gx] = static_cast<std::int16_t>(sum / 9);
    }
  // The shape's proportions keep a point and a minus apart after scaling.
  const auto aspect = static_cast<std::int16_t>(w * 100 / (w + h));
  const auto density = static_cast<std::int16_t>(total * 100 / (w * h));
  // Sixteen copies give the one value sixteen times the weight of a grid cell in the squared
  // distance.
  for (int i = 256; i < 272; ++i) features[static_cast<std::size_t>(i)] = aspect;
  for (int i = 272; i < 288; ++i) features[static_cast<std::size_t>(i)] = density;
  return true;
}

bool NearestRecord(std::span<const std::uint8_t> model, const TFeatures& features,
                   const std::function<bool(std::uint16_t)>& accept, TMatch& match) {
  const std::size_t recordBytes = kRecordValues * 2;
  bool found = false;
  std::uint64_t best = UINT64_MAX, other = UINT64_MAX;
  std::uint16_t bestLabel = 0;
  // Per label, the nearest distance.
  std::vector<std::pair<std::uint16_t, std::uint64_t>> perLabel;
  for (std::size_t offset = 0; offset + recordBytes <= model.size(); offset += recordBytes) {
    auto value = [&](std::size_t i) {
      return static_cast<std::int16_t>(model[offset + 2 * i] | (model[offset + 2 * i + 1] << 8));
    };
    const auto label = static_cast<std::uint16_t>(value(kFeatureCount));
    if (!accept(label)) continue;
    std::uint64_t d = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kFeatureCount); ++i) {
      const std::int64_t diff = static_cast<std::int64_t>(value(i)) - features[i];
      d += static_cast<std::uint64_t>(diff * diff);
    }
    // Keeping one minimum per label stops a second record of the winning label from posing as the
    // runner-up.
    auto it = std::find_if(perLabel.begin(), perLabel.end(), [&](const auto& p) { return p.first == label; });
    if (it == perLabel.end())
      perLabel.emplace_back(label, d);
    else
      it->second = std::min(it->second, d);
    found = true;
  }
  if (!found) return false;
  for (const auto& [label, d] : perLabel)
    if (d < best) {
      best = d;
      bestLabel = label;
    }
  for (const auto& [label, d] : perLabel)
    if (label != bestLabel) other = std::min(other, d);
  match.label = bestLabel;
  match.distance = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(best)));
  // With a single accepted label there is no runner-up, so the distance plus one stands in. Roots
  // are truncated: squared distances 10 and 12 both become 3.
  match.otherDistance =
      other == UINT64_MAX ? match.distance + 1 : static_cast<std::uint32_t>(std::sqrt(static_cast<double>(other)));
  return true;
}

void WriteScores(const TMatch& match, std::uint16_t* scores) {
  // The differing caps keep the order when both distances overflow: 70000 and 80000 become 65534
  // and 65535. The second word is at least 1.
  scores[0] = static_cast<std::uint16_t>(std::min<std::uint32_t>(match.distance, 65534));
  scores[1] = static_cast<std::uint16_t>(std::min<std::uint32_t>(std::max(match.otherDistance, 1u), 65535));
}

}  // namespace ocr_standins
