// Embedded TrueType programs are outside data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "pdf/fonts/truetype_rasterizer.h"

namespace {
class TNullCanvas : public pdf::fonts::TPDFGenericCanvas {
 public:
  void NewPath() override {}
  void MoveTo(double, double) override {}
  void LineTo(double, double) override {}
  void CurveTo(double, double, double, double, double, double) override {}
  void QuadCurveTo(double, double, double, double) override {}
  void ClosePath() override {}
  void StrokePath() override {}
  void FillPath() override {}
  void FillAndStrokePath() override {}
  void DrawGraphic(const pdf::paint::TGraphic&, double, double, double, double, double, double) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pdf::fonts::TPDFTrueTypeRasterizer2 font;
  font.LoadFontData(std::span(data, size));
  font.SetSymbolic(4);
  TNullCanvas canvas;
  const int glyphs = std::min(font.Parser().GetGlyphCount(), 64);
  for (int g = 0; g < glyphs; ++g) font.DrawGlyph(0, 0, "GID:" + std::to_string(g), {}, &canvas);
  for (const char* text : {"A", "CID:65", "U+0041", "PS:space", "GID:70000"}) font.DrawGlyph(0, 0, text, {}, &canvas);
  return 0;
}
