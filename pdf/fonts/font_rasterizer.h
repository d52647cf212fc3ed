#pragma once
#include <string>

#include "pdf/fonts/glyph_shape.h"

namespace pdf::fonts {

// A glyph source of a loaded font. Glyph texts are a glyph name, "U+XXXX",
// "CID:n", "GID:n" or "PS:name"; each rasterizer says which it understands.
class TPDFFontRasterizer {
 public:
  virtual ~TPDFFontRasterizer() = default;
  // Adds one glyph's outline to the canvas's current path: glyph-space
  // coordinates are moved by (x, y), then mapped through the text matrix.
  // Returns whether the font had a glyph to draw.
  virtual bool DrawGlyph(double x, double y, const std::string& glyph, const TPDFMatrix& textMatrix,
                         TPDFGenericCanvas* canvas) = 0;
  // Glyph-space units per thousandth of the text size.
  virtual double GetFontScale() const = 0;
  int RenderMode = 0;
};

}  // namespace pdf::fonts
