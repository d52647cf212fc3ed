#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pdf::paint {

// A view of 24-bit pixels in blue-green-red memory order, top row first, each
// row `Stride` bytes (a Windows DIB row padded to four bytes fits).
struct TPixelView {
  int Width = 0;
  int Height = 0;
  std::size_t Stride = 0;
  std::uint8_t* Pixels = nullptr;

  std::uint8_t* Row(int y) const { return Pixels + static_cast<std::size_t>(y) * Stride; }
  bool Empty() const { return Width <= 0 || Height <= 0 || Pixels == nullptr; }
};

// An owned 24-bit picture with DIB-style padded rows.
class TPixelImage {
 public:
  TPixelImage() = default;
  // Throws base::EOverflow when the size does not fit in memory arithmetic.
  TPixelImage(int width, int height, std::uint8_t fill = 0);

  static std::size_t StrideFor(int width);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TPixelView View() { return {FWidth, FHeight, FStride, FPixels.data()}; }
  TPixelView View() const { return {FWidth, FHeight, FStride, const_cast<std::uint8_t*>(FPixels.data())}; }
  std::uint8_t* Row(int y) { return FPixels.data() + static_cast<std::size_t>(y) * FStride; }
  const std::uint8_t* Row(int y) const { return FPixels.data() + static_cast<std::size_t>(y) * FStride; }

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::size_t FStride = 0;
  std::vector<std::uint8_t> FPixels;
};

// A Windows BMP file image (file header, BITMAPINFOHEADER, 24 bits, rows
// bottom-up) of the view; pixels per metre go into both resolution fields.
std::vector<std::uint8_t> EncodeBmp24(const TPixelView& view, std::int32_t pixelsPerMetre = 0);

}  // namespace pdf::paint
