#pragma once

#include <string>
#include <vector>

#include "pdf/paint/color_manager.h"
#include "pdf/paint/matrix.h"

namespace pdf::paint {
class TPDFPattern;
}

namespace pdf::render {

using paint::TColor;
using paint::TPDFMatrix;
using paint::TPDFPoint;

// Dash lengths as the painter takes them (single precision).
using TGPDashArray = std::vector<float>;
// One tint per colorant of a DeviceN space.
using TPDFDeviceNColor = std::vector<double>;

// A saved clip of the painter (see TPDFPicasso::SaveClipRegion); 0 is none.
using TClipRegion = void*;

// The content interpreter's graphics state, copied by value into q/Q entries
// and into nested interpretations (forms, Type 3 glyphs).
struct TPDFGraphicsState {
  TPDFPoint CurrentPoint{110, 700};  // device pixels
  TColor FillColor = 0;
  const paint::TPDFPattern* FillPattern = nullptr;  // owned by the renderer's cache
  TColor StrokeColor = 0;
  std::string FillColorSpace = "DeviceGray";
  std::string StrokeColorSpace = "DeviceGray";
  const paint::TPDFPattern* StrokePattern = nullptr;
  double LineWidth = 1.0;  // user units
  int LineCap = 0;
  int LineJoin = 0;
  double MiterLimit = 10.0;
  TPDFMatrix CTM;  // the renderer's CTM when the state was made; used by Q
  // Where pattern space starts: the CTM as the current content stream (page,
  // form, appearance, pattern cell) began; a shading painted by sh uses the CTM.
  TPDFMatrix PatternBase;
  TPDFMatrix TextMatrix;
  TPDFMatrix TextLineMatrix;
  double HorizontalScaling = 100;  // percent
  double FontSize = 12.0;
  // "/Name" from Tf, or "12 0 R" from an ExtGState's /Font.
  std::string FontName;
  double Leading = 0;
  double CharSpacing = 0;
  double WordSpacing = 0;
  double Rise = 0;
  int RenderMode = 0;
  double StrokeAlpha = 1.0;
  double FillAlpha = 1.0;
  int BlendMode = 0;
  TClipRegion SavedClip = nullptr;
  double DashPhase = 0;
  std::vector<double> DashArray;
};

}  // namespace pdf::render
