#include "tests/standins/ocr/char_features.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ocr_standins {

bool ComputeFeatures(int width, int height, const std::function<bool(int, int)>& ink, TFeatures& features) {
  features.fill(0);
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
  const long long w = x1 - x0 + 1, h = y1 - y0 + 1, s = std::max(w, h);
  const long long offX = (s - w) / 2, offY = (s - h) / 2;
  std::array<long long, kGrid * kGrid> counts{};
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (ink(x, y)) {
        const long long gx = (x - x0 + offX) * kGrid / s;
        const long long gy = (y - y0 + offY) * kGrid / s;
        ++counts[static_cast<std::size_t>(gy * kGrid + gx)];
      }
  for (std::size_t i = 0; i < counts.size(); ++i)
    features[i] = static_cast<std::int16_t>(std::min<long long>(100, counts[i] * 256 * 100 / (s * s)));
  // The shape's proportions keep a point and a minus apart after scaling.
  const auto aspect = static_cast<std::int16_t>(w * 100 / (w + h));
  const auto density = static_cast<std::int16_t>(total * 100 / (w * h));
  for (int i = 256; i < 280; ++i) features[static_cast<std::size_t>(i)] = aspect;
  for (int i = 280; i < 288; ++i) features[static_cast<std::size_t>(i)] = density;
  return true;
}

bool NearestRecord(std::span<const std::uint8_t> model, const TFeatures& features, const std::function<bool(std::uint16_t)>& accept, TMatch& match) {
  const std::size_t recordBytes = kRecordValues * 2;
  bool found = false;
  std::uint64_t best = UINT64_MAX, other = UINT64_MAX;
  std::uint16_t bestLabel = 0;
  // Per label, the nearest distance.
  std::vector<std::pair<std::uint16_t, std::uint64_t>> perLabel;
  for (std::size_t offset = 0; offset + recordBytes <= model.size(); offset += recordBytes) {
    auto value = [&](std::size_t i) { return static_cast<std::int16_t>(model[offset + 2 * i] | (model[offset + 2 * i + 1] << 8)); };
    const auto label = static_cast<std::uint16_t>(value(kFeatureCount));
    if (!accept(label)) continue;
    std::uint64_t d = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kFeatureCount); ++i) {
      const std::int64_t diff = static_cast<std::int64_t>(value(i)) - features[i];
      d += static_cast<std::uint64_t>(diff * diff);
    }
    auto it = std::find_if(perLabel.begin(), perLabel.end(), [&](const auto& p) { return p.first == label; });
    if (it == perLabel.end()) perLabel.emplace_back(label, d);
    else it->second = std::min(it->second, d);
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
  match.otherDistance = other == UINT64_MAX ? match.distance + 1 : static_cast<std::uint32_t>(std::sqrt(static_cast<double>(other)));
  return true;
}

void WriteScores(const TMatch& match, std::uint16_t* scores) {
  scores[0] = static_cast<std::uint16_t>(std::min<std::uint32_t>(match.distance, 65534));
  scores[1] = static_cast<std::uint16_t>(std::min<std::uint32_t>(std::max(match.otherDistance, 1u), 65535));
}

}  // namespace ocr_standins
