#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "pdf/fonts/font_collection.h"
#include "pdf/paint/generic_canvas.h"
#include "pdf/paint/matrix.h"

namespace pdf::render {

// The text state that placing glyphs reads.
struct TTextPlacement {
  double FontSize = 12;
  double CharSpacing = 0;
  double WordSpacing = 0;
  double HorizontalScaling = 100;  // percent
  double Rise = 0;
  paint::TPDFMatrix TextMatrix;
  paint::TPDFMatrix CTM;  // user space to device
  bool Visible = true;
  // The device area drawn on; glyphs of a font program that lie wholly
  // outside it are passed over. 0 draws every glyph.
  double DeviceWidth = 0;
  double DeviceHeight = 0;
  // When set, called after every kGlyphsPerPaint outlines to paint the path
  // so far: a path of many thousand glyphs takes a painter time that grows
  // with the square of their number.
  std::function<void()> PaintSoFar;
  static constexpr int kGlyphsPerPaint = 64;
};

// A Type 3 glyph to run: its procedure name and its glyph matrix, which maps
// the procedure's glyph space to the device.
using TType3GlyphRunner = std::function<void(const std::string& glyph, const paint::TPDFMatrix& glyphMatrix)>;

// Walks the items of one showing operator ("(...)" and "<...>" strings,
// numbers between them) code by code: adds each glyph's outline to the
// canvas's current path, hands Type 3 glyphs to the runner, and returns the
// text matrix after the operator. Painting the path is the caller's.
paint::TPDFMatrix LayOutText(fonts::TPDFFontCollection& fonts, const TTextPlacement& placement,
                             std::span<const std::string_view> items, paint::TPDFGenericCanvas* canvas,
                             const TType3GlyphRunner& type3);

// The bytes of a shown string token.
std::string ShownStringBytes(std::string_view item);

}  // namespace pdf::render
