// Prints the outline of every glyph of a font file as our rasterizers build
// it (and the advance width that a PostScript-outline program gives it), for
// compare_outlines.py to check against fontTools.
//   outline_dump truetype|cff|type1 FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/truetype_rasterizer.h"
#include "pdf/fonts/type1_decoder.h"

namespace {

class TPrintingCanvas : public pdf::fonts::TPDFGenericCanvas {
 public:
  void NewPath() override {}
  void MoveTo(double x, double y) override { std::printf("M %.4f %.4f\n", x, y); }
  void LineTo(double x, double y) override { std::printf("L %.4f %.4f\n", x, y); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    std::printf("C %.4f %.4f %.4f %.4f %.4f %.4f\n", x1, y1, x2, y2, x3, y3);
  }
  void QuadCurveTo(double x1, double y1, double x2, double y2) override {
    std::printf("Q %.4f %.4f %.4f %.4f\n", x1, y1, x2, y2);
  }
  void ClosePath() override { std::printf("Z\n"); }
  void StrokePath() override {}
  void FillPath() override {}
  void FillAndStrokePath() override {}
  void DrawGraphic(const pdf::paint::TGraphic&, double, double, double, double, double, double) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::ifstream file(argv[2], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string kind = argv[1];
  TPrintingCanvas canvas;
  if (kind == "truetype") {
    pdf::fonts::TPDFTrueTypeRasterizer2 font;
    font.LoadFontData(bytes);
    for (int g = 0; g < font.Parser().GetGlyphCount(); ++g) {
      std::printf("G %d\n", g);
      font.DrawGlyph(0, 0, "GID:" + std::to_string(g), {}, &canvas);
    }
    return 0;
  }
  pdf::fonts::TPDFType1Decoder font;
  const bool loaded = kind == "cff" ? font.LoadCFF(bytes) : font.LoadType1File(bytes);
  if (!loaded) return 1;
  for (const std::string& name : font.GlyphNames()) {
    std::printf("G %s\n", name.c_str());
    if (const auto width = font.GlyphAdvance(name)) std::printf("W %.4f\n", *width);
    font.DrawGlyph(0, 0, name, {}, &canvas);
  }
  // A name that no program has: a CFF program draws its glyph 0 for it.
  if (kind == "cff") {
    std::printf("G (absent)\n");
    if (const auto width = font.GlyphAdvance("(absent)")) std::printf("W %.4f\n", *width);
    font.DrawGlyph(0, 0, "(absent)", {}, &canvas);
  }
  return 0;
}
