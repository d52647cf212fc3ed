/*
 * Runs two GDI+ jobs for the image decoder, re-encoding a picture as PNG and drawing pixels
 * through an ICC profile, each on a temporary canvas.
 */
#include "pdf/images/gdiplus_image_services.h"

#include <cstring>

#include "pdf/images/png_palette.h"
#include "pdf/paint/bitmap.h"
#include "pdf/paint/picasso.h"
#include "pdf/paint/png_writer.h"

namespace pdf::images {

std::vector<std::uint8_t> TGdiPlusImageServices::TranscodeToPng(std::span<const std::uint8_t> encoded) {
  paint::TBitmap canvas(1, 1);
  paint::TPDFPicasso painter;
  painter.AttachCanvasGDIPlus(canvas.Canvas(), FGDIPlusSettings);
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
    // The scope ends the painter's life before the canvas is read back.
    paint::TPDFPicasso painter;
    painter.AttachCanvasGDIPlus(canvas.Canvas(), FGDIPlusSettings);
    if (painter.Mode() != paint::TPainterMode::GdiPlus) return false;
    painter.DrawImageStream(writer.Save(), 1, true, 0, 0, pixels.Width(), pixels.Height());
  }
  paint::TPixelView drawn = canvas.View();
  // Pixels are written only here, so every false return above leaves them as they were. Three
  // bytes a pixel are copied, without any padding at the row's end.
  for (int y = 0; y < pixels.Height(); ++y)
    std::memcpy(pixels.Row(y), drawn.Row(y), static_cast<std::size_t>(pixels.Width()) * 3);
  return true;
}

TImageServices* GdiPlusImageServices() {
  // Both statics are set up on the first call, services first because the probe uses it; later
  // calls only return the stored answer.
  static TGdiPlusImageServices services;
  // an 8 x 8 one-bit BMP, all white
  static const bool available =
      !services.TranscodeToPng(EncodeBilevelBmp(std::vector<std::uint8_t>(8, 0xFF), 8, 8)).empty();
  return available ? &services : nullptr;
}

}  // namespace pdf::images
