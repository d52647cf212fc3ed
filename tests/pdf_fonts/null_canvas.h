#pragma once
#include "pdf/paint/generic_canvas.h"

namespace pdf::fonts {

// A canvas that takes outlines and keeps nothing, for fuzzers and benchmarks.
class TNullCanvas : public paint::TPDFGenericCanvas {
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
  void DrawGraphic(const paint::TGraphic&, double, double, double, double, double, double) override {}
};

}  // namespace pdf::fonts
