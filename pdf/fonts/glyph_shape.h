#pragma once
#include "pdf/paint/generic_canvas.h"
#include "pdf/paint/generic_shape.h"
#include "pdf/paint/matrix.h"

namespace pdf::fonts {

// The font code draws through the painter's canvas, shapes and matrices.
using paint::DrawShape;
using paint::TPDFGenericCanvas;
using paint::TPDFGenericShape;
using paint::TPDFMatrix;

inline TPDFMatrix MultiplyMatrix(const TPDFMatrix& first, const TPDFMatrix& second) {
  return paint::Multiply(first, second);
}

inline void TransformPoint(const TPDFMatrix& m, double x, double y, double& outX, double& outY) {
  const paint::TPDFPoint p = paint::TransformPoint(m, {x, y});
  outX = p.x;
  outY = p.y;
}

}  // namespace pdf::fonts
