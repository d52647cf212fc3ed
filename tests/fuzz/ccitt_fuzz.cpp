// CCITTFaxDecode data comes straight from PDF files. The first four bytes
// give the columns, the rows, K's sign and EncodedByteAlign.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pdf/images/ccitt_decoder.h"
#include "pdf/images/fax_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  int width = data[0] * 8 + 1;
  int height = data[1] + 1;
  int mode = data[2] % 3;
  bool align = data[3] & 1;
  std::span<const std::uint8_t> fax(data + 4, size - 4);
  pdf::images::TPDFCCITTDecoder decoder(width, false, align, 1, height);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(decoder.RowBytes()) * height, 0);
  if (mode == 0) {
    decoder.Decode1D(buffer, fax);
  } else if (mode == 1) {
    try {
      decoder.Decode2D(buffer, fax);
    } catch (const pdf::images::EFaxError&) {
    }
  } else {
    decoder.DecodeG4(buffer, fax);
    pdf::images::TPDFTIFFMaker::RepackAlignedG4(fax, width, height);
  }
  return 0;
}
