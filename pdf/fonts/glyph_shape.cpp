#include "pdf/fonts/glyph_shape.h"

namespace pdf::fonts {

TPDFMatrix MultiplyMatrix(const TPDFMatrix& p, const TPDFMatrix& q) {
  return {p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d, p.c * q.a + p.d * q.c,
          p.c * q.b + p.d * q.d, p.e * q.a + p.f * q.c + q.e, p.e * q.b + p.f * q.d + q.f};
}

void TransformPoint(const TPDFMatrix& m, double x, double y, double& outX, double& outY) {
  outX = m.a * x + m.c * y + m.e;
  outY = m.b * x + m.d * y + m.f;
}

void DrawShape(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape, const TPDFMatrix& m) {
  double x1, y1, x2, y2, x3, y3;
  for (const TShapeCommand& c : shape.Commands()) {
    switch (c.Kind) {
      case TShapeCommandKind::MoveTo:
        TransformPoint(m, c.X1, c.Y1, x1, y1);
        canvas.MoveTo(x1, y1);
        break;
      case TShapeCommandKind::LineTo:
        TransformPoint(m, c.X1, c.Y1, x1, y1);
        canvas.LineTo(x1, y1);
        break;
      case TShapeCommandKind::CurveTo:
        TransformPoint(m, c.X1, c.Y1, x1, y1);
        TransformPoint(m, c.X2, c.Y2, x2, y2);
        TransformPoint(m, c.X3, c.Y3, x3, y3);
        canvas.CurveTo(x1, y1, x2, y2, x3, y3);
        break;
      case TShapeCommandKind::QuadCurveTo:
        TransformPoint(m, c.X1, c.Y1, x1, y1);
        TransformPoint(m, c.X2, c.Y2, x2, y2);
        canvas.QuadCurveTo(x1, y1, x2, y2);
        break;
      case TShapeCommandKind::ClosePath:
        canvas.ClosePath();
        break;
    }
  }
}

}  // namespace pdf::fonts
