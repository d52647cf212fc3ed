#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pdf/paint/pixel_image.h"

namespace pdf::paint {

// Encodes a 24-bit picture, with an optional alpha mask and ICC profile, as
// PNG (colour type 2, or 6 with the mask).
class TPNGWriter {
 public:
  explicit TPNGWriter(const TPixelView& image);

  void SetResolution(int dpi) { FDpi = dpi; }
  // The mask's blue byte becomes the alpha (inverted on request). The mask
  // keeps its own size and is scaled by index onto the picture.
  void SetAlphaMask(const TPixelView& mask, bool invert);
  void SetICCProfile(std::span<const std::uint8_t> profile);
  std::vector<std::uint8_t> Save() const;

 private:
  TPixelImage FImage;
  int FDpi = 0;
  bool FHasAlpha = false;
  int FMaskWidth = 0;
  int FMaskHeight = 0;
  std::vector<std::vector<std::uint8_t>> FAlphaRows;
  std::vector<std::uint8_t> FProfile;  // deflated
};

}  // namespace pdf::paint
