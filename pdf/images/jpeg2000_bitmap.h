#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pdf::images {

class EJpeg2000Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A JPEG 2000 picture (JP2 file or raw codestream) decoded through OpenJPEG
// into four bytes per pixel: blue, green, red and a fourth byte (opacity, or
// the fourth ink of CMYK data: then bytes 3, 2, 1, 0 are C, M, Y, K).
class TJpeg2000Bitmap {
 public:
  // False when the data is not JPEG 2000 or does not decode.
  bool Load(std::span<const std::uint8_t> data, bool cmyk = false);
  // Raises EJpeg2000Error with the reason.
  void LoadOrThrow(std::span<const std::uint8_t> data, bool cmyk = false);
  // A JP2 file of 24-bit (or 32-bit with opacity) pixels.
  static std::vector<std::uint8_t> SaveJp2(int width, int height, int channels, std::span<const std::uint8_t> pixels,
                                           bool lossless, int quality = 80);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Channels() const { return FChannels; }
  const std::uint8_t* Row(int y) const { return FPixels.data() + static_cast<std::size_t>(y) * FWidth * 4; }

 private:
  int FWidth = 0;
  int FHeight = 0;
  int FChannels = 0;
  std::vector<std::uint8_t> FPixels;
};

}  // namespace pdf::images
