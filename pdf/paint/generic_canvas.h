#pragma once

#include "pdf/paint/matrix.h"

namespace pdf::paint {

class TPDFGenericShape;
class TGraphic;

// The drawing surface of the page renderer, the image decoder and the font
// rasterizers. Coordinates are device pixels, y growing downwards; the canvas
// keeps the current point itself.
class TPDFGenericCanvas {
 public:
  virtual ~TPDFGenericCanvas() = default;
  virtual void NewPath() = 0;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
  virtual void QuadCurveTo(double x1, double y1, double x2, double y2) = 0;
  virtual void ClosePath() = 0;
  virtual void StrokePath() = 0;
  virtual void FillPath() = 0;
  virtual void FillAndStrokePath() = 0;
  // Draws an encoded picture into the parallelogram whose upper-left,
  // upper-right and lower-left corners are the three points.
  virtual void DrawGraphic(const TGraphic& graphic, double x1, double y1, double x2, double y2, double x3,
                           double y3) = 0;
};

// Replays a recorded shape through a matrix. It neither opens nor paints the
// path: the caller brackets it with NewPath and a painting call.
void DrawShape(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape, const TPDFMatrix& matrix);

}  // namespace pdf::paint
