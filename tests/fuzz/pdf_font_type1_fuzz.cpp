// Embedded Type 1 and CFF programs are outside data; the first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "pdf/fonts/type1_decoder.h"
#include "tests/pdf_fonts/null_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  pdf::fonts::TPDFType1Decoder font;
  const bool cff = size >= 4 && (bytes[0] == 1 || (bytes[0] == 'O' && bytes[1] == 'T'));
  if (cff)
    font.LoadCFF(bytes);
  else
    font.LoadType1File(bytes);
  pdf::fonts::TNullCanvas canvas;
  std::size_t drawn = 0;
  for (const std::string& name : font.GlyphNames()) {
    if (++drawn > 64) break;
    font.DrawGlyph(0, 0, name, {}, &canvas);
  }
  for (const char* text : {"GID:1", "GID:5", "Aacute", "CID:3"}) font.DrawGlyph(0, 0, text, {}, &canvas);
  return 0;
}
