// CFF programs, bare or in an OpenType file, are outside data: every glyph
// of the first few, by name and by index, goes through the Type 2 decoder.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "pdf/fonts/type1_decoder.h"
#include "tests/pdf_fonts/null_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pdf::fonts::TPDFType1Decoder font;
  font.LoadCFF(std::span<const std::uint8_t>(data, size));
  pdf::fonts::TNullCanvas canvas;
  std::size_t drawn = 0;
  for (const std::string& name : font.GlyphNames()) {
    if (++drawn > 64) break;
    font.DrawGlyph(1, 2, name, {}, &canvas);
  }
  for (int gid = 0; gid < 8; ++gid) font.DrawGlyph(0, 0, "GID:" + std::to_string(gid), {}, &canvas);
  pdf::fonts::TGlyphNames encoding;
  font.CopyBuiltInEncoding(encoding);
  for (int code : {0, 65, 200}) font.DrawGlyph(0, 0, encoding[code], {0.5, 0.1, 0, 0.5, 3, 4}, &canvas);
  return 0;
}
