#pragma once
#include <cstdint>
#include <vector>

#include "invoice_recognition/image/mimage.h"

namespace invoice_recognition {

// An 8-connected group of black pixels; right and bottom exclusive.
struct Component {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t pixels = 0;
  std::uint8_t state = 0;  // 0 live, 7 merged into another (only while labelling)
  std::int32_t seedX = 0;  // where the component's first run began
  std::int32_t seedY = 0;
};

// Run-based labelling of a 1-bit image region. Components are appended in the
// order their first run was found; ones narrower or lower than 2 pixels are
// dropped.
class CCCNAnalyzer {
 public:
  virtual ~CCCNAnalyzer() = default;
  // Columns [x0, x1) of rows [y0, y1), clipped to the image. 0 when the image
  // is not a 1-bit image.
  int Analyze(const MImage& binary, int x0, int y0, int x1, int y1);
  std::vector<Component>& Components() { return FComponents; }
  const std::vector<Component>& Components() const { return FComponents; }
  std::vector<Box> Boxes() const;
  void Clear() { FComponents.clear(); }

 private:
  std::vector<Component> FComponents;
};

}  // namespace invoice_recognition
