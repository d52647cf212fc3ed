#pragma once
#include <vector>

namespace pdf::fonts {

// An affine matrix in PDF's row-vector convention: (x, y) maps to
// (a*x + c*y + e, b*x + d*y + f).
struct TPDFMatrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// first x second: apply first, then second.
TPDFMatrix MultiplyMatrix(const TPDFMatrix& first, const TPDFMatrix& second);
void TransformPoint(const TPDFMatrix& m, double x, double y, double& outX, double& outY);

// A drawing surface as the font code sees it: outlines go into the current
// path, which the painter fills or strokes.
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
};

enum class TShapeCommandKind : unsigned char { MoveTo = 1, LineTo = 2, CurveTo = 3, QuadCurveTo = 4, ClosePath = 5 };

struct TShapeCommand {
  TShapeCommandKind Kind;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0;
};

// A recorded path in glyph space, built once per glyph and replayed onto any
// canvas through a matrix.
class TPDFGenericShape {
 public:
  void MoveTo(double x, double y) { FCommands.push_back({TShapeCommandKind::MoveTo, x, y}); }
  void LineTo(double x, double y) { FCommands.push_back({TShapeCommandKind::LineTo, x, y}); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    FCommands.push_back({TShapeCommandKind::CurveTo, x1, y1, x2, y2, x3, y3});
  }
  void QuadCurveTo(double x1, double y1, double x2, double y2) {
    FCommands.push_back({TShapeCommandKind::QuadCurveTo, x1, y1, x2, y2});
  }
  void ClosePath() { FCommands.push_back({TShapeCommandKind::ClosePath}); }
  const std::vector<TShapeCommand>& Commands() const { return FCommands; }
  bool Empty() const { return FCommands.empty(); }

 private:
  std::vector<TShapeCommand> FCommands;
};

void DrawShape(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape, const TPDFMatrix& matrix);

}  // namespace pdf::fonts
