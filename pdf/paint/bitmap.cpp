/*
 * Owns a 24-bit pixel buffer that GDI draws into and the program reads directly. The constructor
 * acquires the context and the bitmap, and Reset gives them back for the destructor, for
 * assignment and for a failed construction. Reading goes through View, which flushes GDI first. A
 * default-made or moved-from object has size 0 and no handles.
 */
#include "pdf/paint/bitmap.h"

#include <stdexcept>
#include <utility>

namespace pdf::paint {

TBitmap::TBitmap(int width, int height) : FWidth(width), FHeight(height) {
  if (width <= 0 || height <= 0) throw std::runtime_error("bitmap size must be positive");
  TPixelImage::StrideFor(width);  // throws when a row cannot be addressed
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  FDc = CreateCompatibleDC(nullptr);
  if (FDc) FBitmap = CreateDIBSection(FDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!FDc || !FBitmap || !bits) {
    // The destructor does not run when a constructor throws, so whatever was created is freed
    // here.
    Reset();
    throw std::runtime_error("cannot create a page bitmap of that size");
  }
  FBits = static_cast<std::uint8_t*>(bits);
  FPrevious = SelectObject(FDc, FBitmap);
}

TBitmap::~TBitmap() { Reset(); }

TBitmap::TBitmap(TBitmap&& other) noexcept { *this = std::move(other); }

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  if (this != &other) {
    Reset();
    std::swap(FWidth, other.FWidth);
    std::swap(FHeight, other.FHeight);
    std::swap(FDc, other.FDc);
    std::swap(FBitmap, other.FBitmap);
    std::swap(FPrevious, other.FPrevious);
    std::swap(FBits, other.FBits);
  }
  return *this;
}

void TBitmap::Reset() noexcept {
  // The old object goes back first, because GDI does not delete a bitmap that is still selected
  // into a context.
  if (FDc && FPrevious) SelectObject(FDc, FPrevious);
  if (FBitmap) DeleteObject(FBitmap);
  if (FDc) DeleteDC(FDc);
  FDc = nullptr, FBitmap = nullptr, FPrevious = nullptr, FBits = nullptr;
  FWidth = FHeight = 0;
}

TPixelView TBitmap::View() const {
  GdiFlush();
  return {FWidth, FHeight, TPixelImage::StrideFor(FWidth), FBits};
}

void TBitmap::Fill(TColor color) {
  if (!FDc) return;
  HBRUSH brush = CreateSolidBrush(color);
  RECT all{0, 0, FWidth, FHeight};
  FillRect(FDc, &all, brush);
  DeleteObject(brush);
}

std::vector<std::uint8_t> TBitmap::SaveToBmp(std::int32_t pixelsPerMetre) const {
  return EncodeBmp24(View(), pixelsPerMetre);
}

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
  // The bytes are blue, green, red, while TColor keeps red lowest. Each call flushes GDI, so loops
  // do better with one View.
  const std::uint8_t* p = View().Row(y) + 3 * x;
  return static_cast<TColor>(p[2]) | static_cast<TColor>(p[1]) << 8 | static_cast<TColor>(p[0]) << 16;
}

}  // namespace pdf::paint
