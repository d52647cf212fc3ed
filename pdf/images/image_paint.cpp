/*
 * Turns a decoded image into PNG bytes for drawing. The colour source is the image's own pixels
 * or, for a stencil, a bitmap filled with the fill colour; the decoder's coverage then becomes the
 * alpha channel.
 */
#include "pdf/images/image_paint.h"

#include "pdf/paint/png_writer.h"

namespace pdf::images {

std::vector<std::uint8_t> EncodeForDrawing(const TPDFImageDecoder& decoder, paint::TColor fillColor) {
  const paint::TPixelImage& pixels = decoder.Pixels();
  if (!decoder.Decoded() || pixels.Width() <= 0 || pixels.Height() <= 0) return {};
  const std::vector<std::uint8_t>& coverage = decoder.Coverage();
  const bool stencil = decoder.MaskKind() == TMaskKind::Stencil;
  paint::TPixelImage colour;
  const paint::TPixelImage* source = &pixels;
  // A stencil has no colours of its own; its shape comes from the coverage alone, so each pixel
  // gets the same colour, stored blue first.
  if (stencil) {
    colour = paint::TPixelImage(pixels.Width(), pixels.Height(), 0);
    for (int y = 0; y < colour.Height(); ++y) {
      std::uint8_t* row = colour.Row(y);
      for (int x = 0; x < colour.Width(); ++x) {
        row[x * 3] = static_cast<std::uint8_t>(paint::BlueOf(fillColor));
        row[x * 3 + 1] = static_cast<std::uint8_t>(paint::GreenOf(fillColor));
        row[x * 3 + 2] = static_cast<std::uint8_t>(paint::RedOf(fillColor));
      }
    }
    source = &colour;
  }
  paint::TPNGWriter writer(source->View());
  if (!coverage.empty()) {
    paint::TPixelImage mask(pixels.Width(), pixels.Height(), 0);
    for (int y = 0; y < mask.Height(); ++y) {
      std::uint8_t* row = mask.Row(y);
      // Coverage holds one byte per pixel without row padding, while the mask has three per pixel,
      // of which the first is set.
      for (int x = 0; x < mask.Width(); ++x) row[x * 3] = coverage[static_cast<std::size_t>(y) * mask.Width() + x];
    }
    writer.SetAlphaMask(mask.View(), false);
  }
  return writer.Save();
}

}  // namespace pdf::images
