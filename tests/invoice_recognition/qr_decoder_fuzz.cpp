// The QR decoder on arbitrary pixels: the first byte gives the width. A
// code that is read lies inside the picture, and its text fits the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "invoice_recognition/engines/qr_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int width = data[0] + 1;
  const int height = static_cast<int>((size - 1) / static_cast<std::size_t>(width));
  if (height == 0) return 0;
  std::vector<char> text(2048, 'x');
  invoice_recognition::Box symbol{-1, -1, -1, -1};
  if (invoice_recognition::DecodeQrCode(height, width, data + 1, text, &symbol) == 0) {
    if (symbol.left < 0 || symbol.top < 0 || symbol.right > width || symbol.bottom > height ||
        symbol.left > symbol.right || symbol.top > symbol.bottom)
      std::abort();
    if (std::memchr(text.data(), 0, text.size()) == nullptr) std::abort();
  }
  return 0;
}
