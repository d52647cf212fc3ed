#pragma once

#include <cstdint>
#include <vector>

namespace pdf::paint {

// The kind of a recorded path command equals the canvas operation that
// replays it.
enum class TShapeCommandKind : std::uint8_t {
  NewPath = 0,
  MoveTo = 1,
  LineTo = 2,
  CurveTo = 3,
  QuadCurveTo = 4,
  ClosePath = 5,
  StrokePath = 6,
  FillPath = 7,
  FillAndStrokePath = 8,
};

struct TShapeCommand {
  std::uint8_t Kind = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

// A path recorded once in a font's glyph space and replayed onto any canvas
// through a matrix (DrawShape in generic_canvas.h).
class TPDFGenericShape {
 public:
  static constexpr int kCapacityStep = 20;

  TPDFGenericShape() { FCommands.reserve(kCapacityStep); }

  void MoveTo(double x, double y) { AddCommand({1, x, y}); }
  void LineTo(double x, double y) { AddCommand({2, x, y}); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    AddCommand({3, x1, y1, x2, y2, x3, y3});
  }
  void QuadCurveTo(double x1, double y1, double x2, double y2) { AddCommand({4, x1, y1, x2, y2}); }
  void ClosePath() { AddCommand({5}); }
  void AddCommand(const TShapeCommand& command);

  int Count() const { return static_cast<int>(FCommands.size()); }
  int Capacity() const { return FCapacity; }
  const std::vector<TShapeCommand>& Commands() const { return FCommands; }

 private:
  std::vector<TShapeCommand> FCommands;
  int FCapacity = kCapacityStep;
};

}  // namespace pdf::paint
