// The QR decoder on arbitrary pixels: the first byte gives the width.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "invoice_recognition/engines/qr_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int width = data[0] + 1;
  const int height = static_cast<int>((size - 1) / static_cast<std::size_t>(width));
  if (height == 0) return 0;
  std::vector<char> text(2048);
  invoice_recognition::DecodeQrCode(height, width, data + 1, text);
  return 0;
}
