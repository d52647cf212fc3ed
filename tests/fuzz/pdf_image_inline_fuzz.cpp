// Inline images come straight from content streams: the dictionary text up
// to the first "ID" line, then the data. Every filter, colour space, depth and
// mask path of the image decoder is reachable from here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/images/image_decoder.h"
#include "pdf/images/image_paint.h"
#include "pdf/reader/object.h"
#include "pdf/reader/structure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find("\nID\n");
  if (split == std::string_view::npos) return 0;
  pdf::reader::TPDFStructure structure;
  auto* dictionary = pdf::reader::As<pdf::reader::TPDFDictionary>(
      structure.ParseObject("<< " + std::string(input.substr(0, split)) + " >>"));
  if (dictionary == nullptr) return 0;
  pdf::images::TPDFImageDecoder decoder;
  decoder.LoadInlineImage(*dictionary, std::string(input.substr(split + 4)), nullptr);
  pdf::images::EncodeForDrawing(decoder, 0x0000FF);
  return 0;
}
