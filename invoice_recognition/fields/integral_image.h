#pragma once
#include <cstdint>
#include <vector>

#include "invoice_recognition/image/mimage.h"

namespace invoice_recognition {

// The page's text blocks at one fifth of its size, smeared along the rows,
// with inclusive prefix sums of its black pixels.
struct IntegralImage {
  int height = 0;  // H5
  int width = 0;   // W5
  std::vector<std::vector<std::int32_t>> sums;
  MImage smeared;

  // Black pixels in rows top + 1 .. bottom and columns left + 1 .. right;
  // coordinates are clamped to the picture, so a window outside counts 0.
  std::int32_t Count(int left, int top, int right, int bottom) const;
};

IntegralImage BuildIntegralImage(const MImage& binary);
// The prefix sums of a picture that is already reduced and smeared.
IntegralImage IntegralOf(MImage smeared);

}  // namespace invoice_recognition
