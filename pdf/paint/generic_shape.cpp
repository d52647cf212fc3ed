/*
 * Records path commands in a list and replays them on a canvas. DrawShape walks the list in
 * recorded order, sends each point through the matrix and calls the canvas operation that matches
 * the command.
 */
#include "pdf/paint/generic_shape.h"

#include "pdf/paint/generic_canvas.h"

namespace pdf::paint {

// The capacity steps by 20 commands; the storage itself grows as vectors do,
// so that a shape of n commands costs O(n) to record, not O(n^2).
void TPDFGenericShape::AddCommand(const TShapeCommand& command) {
  FCommands.push_back(command);
  // FCapacity is a figure of its own, apart from the vector's: the 20th command lifts it from 20
  // to 40, so it stays above Count.
  if (Count() == FCapacity) FCapacity += kCapacityStep;
}

void DrawShape(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape, const TPDFMatrix& matrix) {
  auto map = [&](double x, double y) { return TransformPoint(matrix, {x, y}); };
  for (const TShapeCommand& command : shape.Commands()) {
    // Kind is a plain byte that AddCommand takes unchecked, so values outside the enumeration can
    // arrive here. Kinds 0 and 6 to 8 come only from direct AddCommand calls, since the named
    // recorders store 1 to 5.
    switch (static_cast<TShapeCommandKind>(command.Kind)) {
      case TShapeCommandKind::NewPath:
        canvas.NewPath();
        break;
      case TShapeCommandKind::MoveTo: {
        TPDFPoint p = map(command.x1, command.y1);
        canvas.MoveTo(p.x, p.y);
        break;
      }
      case TShapeCommandKind::LineTo: {
        TPDFPoint p = map(command.x1, command.y1);
        canvas.LineTo(p.x, p.y);
        break;
      }
      case TShapeCommandKind::CurveTo: {
        TPDFPoint p1 = map(command.x1, command.y1), p2 = map(command.x2, command.y2), p3 = map(command.x3, command.y3);
        canvas.CurveTo(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
        break;
      }
      case TShapeCommandKind::QuadCurveTo: {
        TPDFPoint p1 = map(command.x1, command.y1), p2 = map(command.x2, command.y2);
        canvas.QuadCurveTo(p1.x, p1.y, p2.x, p2.y);
        break;
      }
      case TShapeCommandKind::ClosePath:
        canvas.ClosePath();
        break;
      case TShapeCommandKind::StrokePath:
        canvas.StrokePath();
        break;
      case TShapeCommandKind::FillPath:
        canvas.FillPath();
        break;
      case TShapeCommandKind::FillAndStrokePath:
        canvas.FillAndStrokePath();
        break;
      default:
        break;  // unknown kinds are skipped
    }
  }
}

}  // namespace pdf::paint
