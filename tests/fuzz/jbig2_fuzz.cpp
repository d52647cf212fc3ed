// JBIG2Decode data and its globals come straight from PDF files. The first
// byte tells how many of the following bytes are the globals.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pdf/images/jbig2_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t globals = data[0];
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (globals > rest.size()) globals = 0;
  pdf::images::TPDFJBIG2Decoder decoder;
  if (decoder.Decode(rest.subspan(globals), rest.subspan(0, globals))) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(decoder.Width()));
    decoder.ReadRow(decoder.Height() - 1, row);
  }
  return 0;
}
