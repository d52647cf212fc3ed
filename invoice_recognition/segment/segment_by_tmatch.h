#pragma once
#include <cstdint>
#include <vector>

#include "invoice_recognition/image/mimage.h"

namespace invoice_recognition::SEG {

// The segmenter's own component: all four edges inclusive.
struct SegComponent {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int16_t parent = 0;
  std::uint8_t merged = 0;
  std::uint8_t colour = 1;
};

enum TSegmentResult { SegmentOk = 0, SegmentFailed = 1, SegmentNoMemory = 4 };

// Cuts one text line into a known number of character boxes by laying a row
// of equally spaced slots over its components.
class CSegmentByTMatch {
 public:
  virtual ~CSegmentByTMatch() = default;
  // pattern: one byte a character, 1 single width, 0 double width. Valid
  // boxes are appended to boxes, left to right.
  int Segment(int count, const MImage& binary, const Box& rect, const std::vector<std::uint8_t>& pattern, int widthHint,
              int gapHint);

  std::vector<Box> boxes;
  std::int32_t charWidth = 3;
  std::int32_t charGap = 3;
};

// An all-ones width pattern, as every caller passes.
std::vector<std::uint8_t> SingleWidthPattern();

}  // namespace invoice_recognition::SEG
