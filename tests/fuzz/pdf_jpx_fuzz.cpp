// JPXDecode data comes straight from PDF files, as a JP2 file or a raw
// codestream. The first byte asks for CMYK reading.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pdf/images/jpeg2000_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  pdf::images::TJpeg2000Bitmap image;
  if (image.Load(std::span<const std::uint8_t>(data + 1, size - 1), data[0] & 1)) {
    // Every row the painter would read must be there.
    volatile std::uint8_t sum = 0;
    for (int y = 0; y < image.Height(); ++y) sum = sum + image.Row(y)[image.Width() * 4 - 1];
  }
  return 0;
}
