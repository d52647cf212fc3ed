#include "pdf/images/gdiplus_image_services.h"

#include <cstring>

#include "pdf/paint/bitmap.h"
#include "pdf/paint/picasso.h"
#include "pdf/paint/png_writer.h"

namespace pdf::images {

namespace {

// An 8 x 8 one-bit BMP, all white: file header, info header, a two-entry
// colour table and eight rows of four bytes.
std::vector<std::uint8_t> BlankBilevelBmp() {
  constexpr std::uint32_t kPixelsAt = 14 + 40 + 8;
  constexpr std::uint32_t kSize = kPixelsAt + 8 * 4;
  std::vector<std::uint8_t> bmp(kSize, 0);
  auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&bmp[at], &v, 2); };
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
  bmp[0] = 'B', bmp[1] = 'M';
  put32(2, kSize);
  put32(10, kPixelsAt);
  put32(14, 40);
  put32(18, 8);
  put32(22, 8);
  put16(26, 1);
  put16(28, 1);
  put32(46, 2);
  std::memset(&bmp[14 + 40 + 4], 0xFF, 3);  // entry 1 white
  std::memset(&bmp[kPixelsAt], 0xFF, 8 * 4);
  return bmp;
}

}  // namespace

std::vector<std::uint8_t> TGdiPlusImageServices::TranscodeToPng(std::span<const std::uint8_t> encoded) {
  paint::TBitmap canvas(1, 1);
  paint::TPDFPicasso painter;
  painter.AttachCanvasGDIPlus(canvas.Canvas(), FSettings);
  std::vector<std::uint8_t> png;
  if (!painter.TranscodeImageStream(std::vector<std::uint8_t>(encoded.begin(), encoded.end()), png,
                                    painter.PngEncoder()))
    return {};
  return png;
}

bool TGdiPlusImageServices::ApplyICCProfile(paint::TPixelImage& pixels, std::span<const std::uint8_t> profile) {
  if (pixels.Width() <= 0 || pixels.Height() <= 0 || profile.empty()) return false;
  // The pixels go out as a PNG carrying the profile and are drawn back
  // with colour management on.
  paint::TPNGWriter writer(pixels.View());
  writer.SetICCProfile(profile);
  paint::TBitmap canvas(pixels.Width(), pixels.Height());
  {
    paint::TPDFPicasso painter;
    painter.AttachCanvasGDIPlus(canvas.Canvas(), FSettings);
    if (painter.Mode() != paint::TPainterMode::GdiPlus) return false;
    painter.DrawImageStream(writer.Save(), 1, true, 0, 0, pixels.Width(), pixels.Height());
  }
  paint::TPixelView drawn = canvas.View();
  for (int y = 0; y < pixels.Height(); ++y)
    std::memcpy(pixels.Row(y), drawn.Row(y), static_cast<std::size_t>(pixels.Width()) * 3);
  return true;
}

TImageServices* GdiPlusImageServices() {
  static TGdiPlusImageServices services;
  static const bool available = !services.TranscodeToPng(BlankBilevelBmp()).empty();
  return available ? &services : nullptr;
}

}  // namespace pdf::images
