// DCTDecode data comes straight from PDF files: the header, every setting
// that changes how it is decoded, and CMYK through the colour manager. The
// first byte chooses the scale, 8-bit output and inverted CMYK.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/paint/jpeg_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  using pdf::paint::TPDFJPEGImage;
  TPDFJPEGImage image;
  image.LoadFromBytes(std::vector<std::uint8_t>(data + 1, data + size));
  image.SetScale(static_cast<TPDFJPEGImage::TScale>(data[0] & 3));
  if (data[0] & 4) image.SetPixelFormat(TPDFJPEGImage::TPixelFormat::Bits8);
  if (data[0] & 8) image.SetGrayscaleOutput(true);
  if (data[0] & 16) image.SetInverted();
  image.SetPerformance(data[0] & 32 ? TPDFJPEGImage::TPerformance::BestSpeed
                                    : TPDFJPEGImage::TPerformance::BestQuality);
  const auto& bitmap = image.Bitmap();
  (void)bitmap;
  image.Width();
  image.Height();
  return 0;
}
