#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "pdf/paint/color_manager.h"
#include "pdf/paint/pixel_image.h"

namespace pdf::paint {

// A 24-bit DIB section selected into its own memory device context: GDI and
// GDI+ draw on the context, the pixels are read in place.
class TBitmap {
 public:
  TBitmap() = default;
  // Throws std::runtime_error when the system refuses a bitmap of that size.
  TBitmap(int width, int height);
  ~TBitmap();
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  HDC Canvas() const { return FDc; }
  // The pixels, top row first; pending GDI drawing is flushed first.
  TPixelView View() const;
  void Fill(TColor color);
  std::vector<std::uint8_t> SaveToBmp(std::int32_t pixelsPerMetre = 0) const;
  TColor Pixel(int x, int y) const;

 private:
  void Reset() noexcept;

  int FWidth = 0;
  int FHeight = 0;
  HDC FDc = nullptr;
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FPrevious = nullptr;
  std::uint8_t* FBits = nullptr;
};

}  // namespace pdf::paint
