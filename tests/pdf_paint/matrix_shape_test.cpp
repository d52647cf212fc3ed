/*
 * Checks matrix products, the replay of stored shapes through a matrix and the growth of a shape's
 * command list. The canvas below writes each path call as a line of text, so a whole replay can be
 * compared in order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pdf/paint/generic_canvas.h"
#include "pdf/paint/generic_shape.h"
#include "pdf/paint/matrix.h"

namespace pdf::paint {
namespace {

// Records canvas calls as text, one call a line.
class TRecordingCanvas : public TPDFGenericCanvas {
 public:
  std::vector<std::string> Calls;
  void NewPath() override { Calls.push_back("new"); }
  void MoveTo(double x, double y) override { Add("move", {x, y}); }
  void LineTo(double x, double y) override { Add("line", {x, y}); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    Add("curve", {x1, y1, x2, y2, x3, y3});
  }
  void QuadCurveTo(double x1, double y1, double x2, double y2) override { Add("quad", {x1, y1, x2, y2}); }
  void ClosePath() override { Calls.push_back("close"); }
  void StrokePath() override { Calls.push_back("stroke"); }
  void FillPath() override { Calls.push_back("fill"); }
  void FillAndStrokePath() override { Calls.push_back("fillstroke"); }
  void DrawGraphic(const TGraphic&, double, double, double, double, double, double) override {}

 private:
  // Default stream formatting prints whole numbers without decimals, so 12.0 reads as "12" in the
  // expected texts.
  void Add(const char* name, const std::vector<double>& values) {
    std::ostringstream text;
    text << name;
    for (double v : values) text << ' ' << v;
    Calls.push_back(text.str());
  }
};

TEST(Matrix, ProductAppliesFirstThenSecond) {
  TPDFMatrix scale{2, 0, 0, 3, 0, 0}, shift{1, 0, 0, 1, 10, 20};
  // (1, 1) is scaled to (2, 3) and then moved to (12, 23). In the other order it would be (22,
  // 63).
  TPDFPoint p = TransformPoint(Multiply(scale, shift), {1, 1});
  EXPECT_DOUBLE_EQ(p.x, 12);
  EXPECT_DOUBLE_EQ(p.y, 23);
  TPDFMatrix m{1, 2, 3, 4, 5, 6}, n{0.5, -1, 2, 0.25, 7, -3};
  TPDFMatrix separate = Multiply(m, n);
  // The result may be the same object as either factor, so the product must read all its inputs
  // before it writes.
  TPDFMatrix intoFirst = m, intoSecond = n;
  MultiplyMatrix(intoFirst, intoFirst, n);
  MultiplyMatrix(intoSecond, m, intoSecond);
  for (const TPDFMatrix& r : {intoFirst, intoSecond}) {
    EXPECT_EQ(r.a, separate.a);
    EXPECT_EQ(r.d, separate.d);
    EXPECT_EQ(r.e, separate.e);
    EXPECT_EQ(r.f, separate.f);
  }
  TPDFMatrix same = Multiply(kIdentityMatrix, m);
  EXPECT_EQ(same.c, 3);
  EXPECT_EQ(same.f, 6);
}

TEST(Shape, ReplaysThroughMatrixKeepingQuadratics) {
  TPDFGenericShape shape;
  shape.MoveTo(1, 2);
  shape.LineTo(3, 4);
  shape.QuadCurveTo(5, 6, 7, 8);
  shape.ClosePath();
  shape.AddCommand({9, 1, 1});  // unknown kinds are skipped
  TRecordingCanvas canvas;
  // Doubles x and flips y: (1, 2) becomes (2 + 10, -4 + 20) = (12, 16). The quadratic keeps its
  // kind, with both points mapped.
  DrawShape(canvas, shape, {2, 0, 0, -2, 10, 20});
  EXPECT_THAT(canvas.Calls, testing::ElementsAre("move 12 16", "line 16 12", "quad 20 8 24 4", "close"));

  TRecordingCanvas empty;
  DrawShape(empty, TPDFGenericShape(), kIdentityMatrix);
  EXPECT_TRUE(empty.Calls.empty());
}

TEST(Shape, GrowsInStepsOfTwenty) {
  TPDFGenericShape shape;
  EXPECT_EQ(shape.Capacity(), 20);
  for (int i = 0; i < 20; ++i) shape.LineTo(i, i);
  // The list grows as soon as it is full, not at the next addition: the 20th command already
  // brings 40 and the 40th brings 60.
  EXPECT_EQ(shape.Capacity(), 40);
  for (int i = 0; i < 20; ++i) shape.LineTo(i, i);
  EXPECT_EQ(shape.Capacity(), 60);
  EXPECT_EQ(shape.Count(), 40);
}

}  // namespace
}  // namespace pdf::paint
