#include "pdf/paint/pixel_image.h"

#include <cstring>

#include "base/checked.h"

namespace pdf::paint {

std::size_t TPixelImage::StrideFor(int width) {
  std::size_t bytes = base::CheckedMul<std::size_t>(base::CheckedCast<std::size_t>(width), 3);
  return base::CheckedAdd<std::size_t>(bytes, 3) & ~std::size_t{3};
}

TPixelImage::TPixelImage(int width, int height, std::uint8_t fill)
    : FWidth(width), FHeight(height), FStride(StrideFor(width)) {
  FPixels.assign(base::CheckedMul<std::size_t>(FStride, base::CheckedCast<std::size_t>(height)), fill);
}

namespace {
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
}  // namespace

std::vector<std::uint8_t> EncodeBmp24(const TPixelView& view, std::int32_t pixelsPerMetre) {
  constexpr std::uint32_t kHeaders = 14 + 40;
  std::size_t stride = TPixelImage::StrideFor(view.Width);
  std::size_t imageSize = base::CheckedMul<std::size_t>(stride, base::CheckedCast<std::size_t>(view.Height));
  std::size_t fileSize = base::CheckedAdd<std::size_t>(imageSize, kHeaders);
  std::vector<std::uint8_t> out;
  out.reserve(fileSize);
  out.push_back('B');
  out.push_back('M');
  PutU32(out, base::CheckedCast<std::uint32_t>(fileSize));
  PutU32(out, 0);
  PutU32(out, kHeaders);
  PutU32(out, 40);
  PutU32(out, static_cast<std::uint32_t>(view.Width));
  PutU32(out, static_cast<std::uint32_t>(view.Height));  // positive: bottom-up rows
  PutU16(out, 1);
  PutU16(out, 24);
  PutU32(out, 0);  // BI_RGB
  PutU32(out, base::CheckedCast<std::uint32_t>(imageSize));
  PutU32(out, static_cast<std::uint32_t>(pixelsPerMetre));
  PutU32(out, static_cast<std::uint32_t>(pixelsPerMetre));
  PutU32(out, 0);
  PutU32(out, 0);
  std::size_t rowBytes = static_cast<std::size_t>(view.Width) * 3;
  for (int y = view.Height - 1; y >= 0; --y) {
    const std::uint8_t* row = view.Row(y);
    out.insert(out.end(), row, row + rowBytes);
    out.insert(out.end(), stride - rowBytes, 0);
  }
  return out;
}

}  // namespace pdf::paint
