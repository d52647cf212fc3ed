// Embedded TrueType programs are outside data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "pdf/fonts/truetype_rasterizer.h"
#include "tests/pdf_fonts/null_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pdf::fonts::TPDFTrueTypeRasterizer2 font;
  font.LoadFontData(std::span(data, size));
  font.SetSymbolic(4);
  pdf::fonts::TNullCanvas canvas;
  const int glyphs = std::min(font.Parser().GetGlyphCount(), 64);
  for (int g = 0; g < glyphs; ++g) font.DrawGlyph(0, 0, "GID:" + std::to_string(g), {}, &canvas);
  for (const char* text : {"A", "CID:65", "U+0041", "PS:space", "GID:70000"}) font.DrawGlyph(0, 0, text, {}, &canvas);
  return 0;
}
