#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pdf_viewer {

// A 24-bit page picture held in memory: blue, green, red byte triples, top
// row first, each row padded to a multiple of 4 bytes (the layout of a
// device-independent bitmap, so it is drawn without conversion).
class TPageBitmap {
 public:
  TPageBitmap() = default;
  // Throws std::bad_alloc when the memory can't be had.
  TPageBitmap(int width, int height);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth <= 0 || FHeight <= 0; }
  std::size_t Stride() const { return FStride; }
  std::uint8_t* Row(int y) { return FPixels.data() + static_cast<std::size_t>(y) * FStride; }
  const std::uint8_t* Row(int y) const { return FPixels.data() + static_cast<std::size_t>(y) * FStride; }
  const std::uint8_t* Pixels() const { return FPixels.data(); }
  void Clear();

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::size_t FStride = 0;
  std::vector<std::uint8_t> FPixels;
};

// The pages of a document in page order, one bitmap each.
using TImageList = std::vector<TPageBitmap>;

// Reads a BMP file image of 24 bits per pixel, uncompressed, either row
// order. Throws base::EOutOfData or std::runtime_error on anything else.
TPageBitmap LoadBmp(std::span<const std::uint8_t> bytes);

// Scales the source to (width, height): a box filter when shrinking, a
// plain copy at the same size, nearest pixels when enlarging. A width or
// height of 0 gives an empty bitmap.
TPageBitmap StretchBitmapSmooth(const TPageBitmap& source, int width, int height);

}  // namespace pdf_viewer
