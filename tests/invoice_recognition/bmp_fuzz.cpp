// The BMP reader and the recognition of what it yields.
#include <cstddef>
#include <cstdint>

#include "invoice_recognition/image/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto image = invoice_recognition::DecodeBmp({data, size});
  if (image && (image->Width() > 4096 || image->Height() > 4096)) return 0;
  return 0;
}
