#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pdf/paint/matrix.h"

namespace pdf::paint {

struct TRampColor {
  double r = 0, g = 0, b = 0;
};

enum class TPatternKind : std::uint8_t { None = 0, Axial = 1, Tiling = 3 };

// What the painter needs to build a brush from a pattern or shading: for an
// axial shading the axis and a colour ramp, for a tiling pattern its cell
// box, steps and the rendered cell image. Loaded by LoadPattern
// (pattern_loader.h); the renderer fills the cell image.
class TPDFPattern {
 public:
  TPatternKind Kind = TPatternKind::None;
  TPDFMatrix Matrix;
  double Coords[4] = {0, 0, 0, 0};
  double Domain[2] = {0, 1};
  bool Extend[2] = {false, false};
  std::vector<TRampColor> Ramp;
  double BBox[4] = {0, 0, 0, 0};  // a tiling cell's box, or the box an axial shading is cut to
  bool HasShadingBox = false;
  double XStep = 0, YStep = 0;
  // From the cell image's pixels to the page's, across and down.
  double CellScale = 1.0, CellScaleY = 1.0;
  // PaintType 2: the cell gives only shapes, painted in one colour that
  // comes with each use; a pattern with CellColor set is one such use.
  bool Uncoloured = false;
  std::optional<std::uint32_t> CellColor;
  std::vector<std::uint8_t> CellImage;  // encoded (PNG or BMP) cell
  const void* Dictionary = nullptr;     // the dictionary it was loaded from: the cache key

  double GetBBox(int i) const { return i >= 0 && i < 4 ? BBox[i] : 0; }
  double GetStep(int axis) const { return axis == 0 ? XStep : axis == 1 ? YStep : 1.0; }
  double GetCoords(int i) const { return i >= 0 && i < 4 ? Coords[i] : 0; }
  bool GetExtend(int i) const { return i >= 0 && i < 2 && Extend[i]; }
  int GetRampCount() const { return static_cast<int>(Ramp.size()); }
};

}  // namespace pdf::paint
