#pragma once
#include <cstdint>
#include <vector>

namespace invoice_recognition {

// A rectangle in pixels: left, top, right, bottom. Whether right and bottom
// are exclusive is stated by each user.
struct Box {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// An image of 1 bit (packed, most significant bit first, a set bit black),
// 8 bits (gray, 0 black) or 24 bits (blue, green, red). Rows are 4-byte
// aligned. The row pointers point into the object's own buffer, so moving
// an image keeps them valid; copies are made explicitly with CopyFrom.
class MImage {
 public:
  MImage() = default;
  MImage(MImage&&) noexcept = default;
  MImage& operator=(MImage&&) noexcept = default;
  MImage(const MImage&) = delete;
  MImage& operator=(const MImage&) = delete;

  // Same size and depth: only clears the pixels (the buffer and the
  // resolution stay). False for a depth other than 1, 8 or 24, a size that
  // is not positive or does not fit in memory; the image is then empty.
  bool Create(int bitsPerPixel, int width, int height, int dpi = 300);
  bool CopyFrom(const MImage& source);
  void Reset();

  bool Empty() const { return FPixels.empty(); }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int BitsPerPixel() const { return FBitsPerPixel; }
  int Stride() const { return FStride; }
  int XDpi() const { return FXDpi; }
  int YDpi() const { return FYDpi; }
  void SetDpi(int x, int y) {
    FXDpi = x;
    FYDpi = y;
  }

  std::uint8_t* Row(int y) { return FRows[static_cast<std::size_t>(y)]; }
  const std::uint8_t* Row(int y) const { return FRows[static_cast<std::size_t>(y)]; }
  // The row table as the outside engines take it.
  std::uint8_t** Rows() { return FRows.data(); }
  const std::uint8_t* const* Rows() const { return FRows.data(); }
  std::uint8_t* Data() { return FPixels.data(); }
  const std::uint8_t* Data() const { return FPixels.data(); }

  // 1-bit access; no bounds check.
  bool Black(int x, int y) const { return (Row(y)[x >> 3] & (0x80 >> (x & 7))) != 0; }
  void SetBlack(int x, int y, bool black) {
    std::uint8_t& byte = Row(y)[x >> 3];
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
    byte = black ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
  }
  // 1-bit access where everything outside the image is white.
  bool BlackAt(int x, int y) const {
    return FBitsPerPixel == 1 && x >= 0 && y >= 0 && x < FWidth && y < FHeight && Black(x, y);
  }

 private:
  std::vector<std::uint8_t> FPixels;
  std::vector<std::uint8_t*> FRows;
  int FWidth = 0;
  int FHeight = 0;
  int FBitsPerPixel = 0;
  int FStride = 0;
  int FXDpi = 300;
  int FYDpi = 300;
};

int StrideFor(int bitsPerPixel, int width);

// Operations write their result into target, which may be the source itself.
// On failure the target is left empty.
bool Crop(const MImage& source, MImage& target, int left, int top, int right, int bottom);
bool ConvertToGray(const MImage& source, MImage& target);
bool ExpandBits(const MImage& source, MImage& target);
bool Resample(const MImage& source, MImage& target, double factorX, double factorY);
bool IsDarkBackground(const MImage& image);
void Invert(MImage& gray);
// Shear rotation by a slope; uncovered pixels are 0.
void Rotate(MImage& image, double slope);
// Grows the ink of a 1-bit image by one pixel inside a box (rows clipped to
// the image, columns widened by 30 and aligned to 16).
void DilateInBox(MImage& binary, const Box& box);
// Black pixels of a 1-bit image in [left, right) x [top, bottom), clipped.
int CountBlack(const MImage& binary, int left, int top, int right, int bottom);

}  // namespace invoice_recognition
