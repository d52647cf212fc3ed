// Inline images come straight from content streams: the input is the text
// after BI, keys, ID, data and whatever follows. Every way of finding the
// data's end, and every filter, colour space, depth and mask path of the
// image decoder, is reachable from here.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/images/image_decoder.h"
#include "pdf/images/inline_image.h"

namespace {

class TNullSink : public pdf::images::TImageSink {
 public:
  void DrawImageStream(std::span<const std::uint8_t> encoded, pdf::paint::TPDFPoint, pdf::paint::TPDFPoint,
                       pdf::paint::TPDFPoint) override {
    Drawn += encoded.size();
  }
  std::size_t Drawn = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t position = 0;
  pdf::images::TPDFInlineImage image;
  if (!pdf::images::ParseInlineImage(text, position, image, nullptr)) return 0;
  if (position > text.size() || image.DataEnd > text.size() || image.DataStart > image.DataEnd) __builtin_trap();
  pdf::images::TPDFImageDecoder decoder;
  decoder.LoadInlineImage(image);
  TNullSink sink;
  decoder.DrawImage(sink, {100, 0, 0, 100, 0, 0}, 0x0000FF);
  decoder.DrawImage(sink, {100, 0, 0, 100, 0, 0}, 0x00FF00);
  return 0;
}
