// Stand-in for the outside form-line eraser: measures the skew of a 1-bit
// page from its row profile, then erases the long horizontal and vertical
// rules along that slope, sparing strokes that cross them.
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/standins/ocr/busy_time.h"
#include "tests/standins/ocr/standin_export.h"

namespace {

constexpr double kMaxSlope = 0.035;
constexpr double kSlopeStep = 0.0005;
constexpr int kMaxRuleThickness = 7;
constexpr int kSample = 3;

struct TPage {
  std::uint8_t** rows;
  int width;
  int height;
  bool Black(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && (rows[y][x >> 3] & (0x80 >> (x & 7)));
  }
  void Clear(int x, int y) { rows[y][x >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7))); }
};

// Row profile of the page sheared by a slope: row index y - slope * x.
std::vector<int> Profile(const TPage& page, double slope, int margin) {
  std::vector<int> profile(static_cast<std::size_t>(page.height + 2 * margin), 0);
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; x += kSample)
      if (page.Black(x, y)) {
        const int r = static_cast<int>(std::lround(y - slope * x)) + margin;
        if (r >= 0 && r < static_cast<int>(profile.size())) ++profile[static_cast<std::size_t>(r)];
      }
  return profile;
}

double MeasureSlope(const TPage& page, int margin) {
  double best = 0, bestScore = -1;
  const int steps = static_cast<int>(std::lround(2 * kMaxSlope / kSlopeStep));
  for (int step = 0; step <= steps; ++step) {
    const double slope = -kMaxSlope + step * kSlopeStep;
    double score = 0;
    for (int v : Profile(page, slope, margin)) score += static_cast<double>(v) * v;
    if (score > bestScore) {
      bestScore = score;
      best = slope;
    }
  }
  return best;
}

int VerticalRun(const TPage& page, int x, int y, int& top) {
  top = y;
  while (page.Black(x, top - 1)) --top;
  int bottom = y;
  while (page.Black(x, bottom + 1)) ++bottom;
  return bottom - top + 1;
}

int HorizontalRun(const TPage& page, int x, int y, int& left) {
  left = x;
  while (page.Black(left - 1, y)) --left;
  int right = x;
  while (page.Black(right + 1, y)) ++right;
  return right - left + 1;
}

void EraseRules(TPage& page, double slope) {
  const int margin = static_cast<int>(std::ceil(std::fabs(slope) * page.width)) + 2;
  const std::vector<int> rows = Profile(page, slope, margin);
  const int rowThreshold = page.width / kSample / 3;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r] < rowThreshold) continue;
    for (int x = 0; x < page.width; ++x) {
      const int y = static_cast<int>(std::lround(static_cast<double>(r) - margin + slope * x));
      for (int dy = -1; dy <= 1; ++dy) {
        if (!page.Black(x, y + dy)) continue;
        int top = 0;
        if (VerticalRun(page, x, y + dy, top) > kMaxRuleThickness) continue;
        for (int k = top; page.Black(x, k); ++k) page.Clear(x, k);
      }
    }
  }
  // Vertical rules lean the other way: column index x + slope * y.
  const int colMargin = static_cast<int>(std::ceil(std::fabs(slope) * page.height)) + 2;
  std::vector<int> columns(static_cast<std::size_t>(page.width + 2 * colMargin), 0);
  for (int y = 0; y < page.height; y += kSample)
    for (int x = 0; x < page.width; ++x)
      if (page.Black(x, y)) {
        const int c = static_cast<int>(std::lround(x + slope * y)) + colMargin;
        if (c >= 0 && c < static_cast<int>(columns.size())) ++columns[static_cast<std::size_t>(c)];
      }
  const int columnThreshold = page.height / kSample / 4;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c] < columnThreshold) continue;
    for (int y = 0; y < page.height; ++y) {
      const int x = static_cast<int>(std::lround(static_cast<double>(c) - colMargin - slope * y));
      for (int dx = -1; dx <= 1; ++dx) {
        if (!page.Black(x + dx, y)) continue;
        int left = 0;
        if (HorizontalRun(page, x + dx, y, left) > kMaxRuleThickness) continue;
        for (int k = left; page.Black(k, y); ++k) page.Clear(k, y);
      }
    }
  }
}

}  // namespace

// The angle is returned as the slope by which the page must be turned back:
// a rule drawn as y = y0 - angle * x is level again after rotating by -angle.
extern "C" STANDIN_EXPORT int STANDIN_STDCALL EraseLine(std::uint8_t** rows, int* width, int* height, int* count,
                                                        float* angle) {
  const ocr_standins::TBusy busy;
  if (rows == nullptr || width == nullptr || height == nullptr || *width <= 0 || *height <= 0) return 1;
  TPage page{rows, *width, *height};
  const int margin = static_cast<int>(std::ceil(kMaxSlope * page.width)) + 2;
  const double slope = MeasureSlope(page, margin);
  EraseRules(page, slope);
  if (angle) *angle = static_cast<float>(-slope);
  if (count) *count = 0;
  return 0;
}

OCR_STANDIN_BUSY_EXPORT
