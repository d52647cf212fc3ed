// Tiling pattern cells: one cell of the pattern's content rendered into a
// bitmap of its own, which the painter repeats as a texture.
#include <algorithm>
#include <cmath>

#include "base/depth_guard.h"
#include "base/rounding.h"
#include "pdf/render/render_error.h"
#include "pdf/render/renderer.h"

namespace pdf::render {

namespace {
// Cells smaller than this in both directions are drawn ten times finer.
constexpr double kSmallCellPixels = 10;
constexpr double kMaxCellPixels = 3000;
// A fill that meets more tiles than this is painted with the cell texture.
constexpr double kMaxDirectTiles = 64;
// A cell whose box overlaps more neighbours than this is drawn once.
constexpr double kMaxFoldedTiles = 64;

bool Invert(const TPDFMatrix& m, TPDFMatrix& inverse) {
  const double det = m.a * m.d - m.b * m.c;
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return false;
  inverse = {
      m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.f - m.d * m.e) / det, (m.b * m.e - m.a * m.f) / det};
  return true;
}

}  // namespace

void TPDFRenderer::EnsurePatternCell(const paint::TPDFPattern* pattern) {
  if (!pattern || pattern->Kind != paint::TPatternKind::Tiling || FPainter->Mode() != paint::TPainterMode::GdiPlus)
    return;
  for (TTileSource& source : FTileSources) {
    if (source.Pattern != pattern || source.CellTried) continue;
    source.CellTried = true;
    paint::TPDFPattern& p = *source.Pattern;
    // The cell is one step, or the box where that is smaller; a step of 0
    // repeats nothing, so the box is taken.
    auto cell = [](double step, double box) { return step == 0 ? box : std::min(std::fabs(step), box); };
    const double tw = cell(p.GetStep(0), p.GetBBox(2) - p.GetBBox(0));
    const double th = cell(p.GetStep(1), p.GetBBox(3) - p.GetBBox(1));
    RenderPatternTile(*source.Content, p, th, tw);
    // A cell that ended on the page's budget is not laid over the fill.
    if (FBudget->Spent()) FBudget->Charge(1);
  }
}

bool TPDFRenderer::FillWithTilesDirectly(TInterpretation& c, int rule, bool thenStroke) {
  const paint::TPDFPattern* pattern = c.State.FillPattern;
  if (!pattern || pattern->Kind != paint::TPatternKind::Tiling || FDirectTileDepth > 0) return false;
  auto source = std::find_if(FTileSources.begin(), FTileSources.end(),
                             [&](const TTileSource& s) { return s.Pattern == pattern; });
  const double xs = std::abs(pattern->XStep), ys = std::abs(pattern->YStep);
  if (source == FTileSources.end() || !(xs > 0) || !(ys > 0) || !std::isfinite(xs) || !std::isfinite(ys)) return false;
  const TPDFMatrix toDevice = paint::Multiply(pattern->Matrix, c.State.PatternBase);
  TPDFMatrix toPattern;
  double x0, y0, x1, y1;
  if (!Invert(toDevice, toPattern) || !FPainter->PathBoundsInClip(x0, y0, x1, y1)) return false;
  double u0 = HUGE_VAL, v0 = HUGE_VAL, u1 = -HUGE_VAL, v1 = -HUGE_VAL;
  for (TPDFPoint corner : {TPDFPoint{x0, y0}, TPDFPoint{x1, y0}, TPDFPoint{x0, y1}, TPDFPoint{x1, y1}}) {
    const TPDFPoint p = paint::TransformPoint(toPattern, corner);
    u0 = std::min(u0, p.x), u1 = std::max(u1, p.x), v0 = std::min(v0, p.y), v1 = std::max(v1, p.y);
  }
  // Tile (i, j) covers the box moved by (i·xstep, j·ystep).
  const double i0 = std::floor((u0 - pattern->BBox[2]) / xs), i1 = std::ceil((u1 - pattern->BBox[0]) / xs);
  const double j0 = std::floor((v0 - pattern->BBox[3]) / ys), j1 = std::ceil((v1 - pattern->BBox[1]) / ys);
  if (!std::isfinite(i0) || !std::isfinite(i1) || !std::isfinite(j0) || !std::isfinite(j1) ||
      (i1 - i0 + 1) * (j1 - j0 + 1) > kMaxDirectTiles)
    return false;
  paint::TPDFPicasso::TLentPath path(*FPainter);
  c.PathOpen = false;
  PushGraphicsState(c);
  path.ClipTo(rule);
  {
    // Tiles drawn inside a tile paint with the texture again.
    base::TDepthGuard tiling(FDirectTileDepth, 1);
    const std::optional<TColor> outerPaint = FCellPaint;
    FCellPaint = pattern->CellColor;
    // Whole-number counters: far from the origin a double step of one
    // would not move a double counter.
    const auto columns = static_cast<int>(i1 - i0), rows = static_cast<int>(j1 - j0);
    for (int row = 0; row <= rows; ++row)
      for (int column = 0; column <= columns; ++column) {
        const double i = i0 + column, j = j0 + row;
        PushGraphicsState(c);
        FCTM = paint::Multiply({1, 0, 0, 1, i * xs, j * ys}, toDevice);
        ClipToUserBox(pattern->BBox);
        InterpretContent(source->Content, TContentKind::Stream);
        PopGraphicsState(c, false);
      }
    FCellPaint = outerPaint;
  }
  PopGraphicsState(c, false);
  if (thenStroke) {
    path.Restore();
    PrepareStroke(c.State);
    FPainter->StrokePath();
  }
  return true;
}

bool TPDFRenderer::FillWithinShadingBox(TInterpretation& c, int rule) {
  const paint::TPDFPattern* pattern = c.State.FillPattern;
  if (!pattern || pattern->Kind != paint::TPatternKind::Axial || !pattern->HasShadingBox) return false;
  paint::TPDFPicasso::TLentPath path(*FPainter);
  c.PathOpen = false;
  PushGraphicsState(c);
  const TPDFMatrix user = FCTM;
  FCTM = paint::Multiply(pattern->Matrix, c.State.PatternBase);
  ClipToUserBox(pattern->BBox);
  FCTM = user;
  path.Restore();
  PrepareFill(c.State, rule);
  FPainter->FillPath();
  PopGraphicsState(c, false);
  return true;
}

void TPDFRenderer::AppendUserRectangle(const double box[4]) {
  const TPDFPoint corners[4] = {{box[0], box[1]}, {box[0], box[3]}, {box[2], box[3]}, {box[2], box[1]}};
  for (int i = 0; i < 4; ++i) {
    const TPDFPoint p = TransformPoint(corners[i]);
    if (i == 0)
      FPainter->MoveTo(p.x, p.y);
    else
      FPainter->LineTo(p.x, p.y);
  }
  FPainter->ClosePath();
}

void TPDFRenderer::ClipToUserBox(const double box[4]) {
  // A box that holds the whole visible clip cuts nothing: leaving the clip
  // as it is spares a new clip region (forms drawn within forms).
  double x0, y0, x1, y1;
  if (FCTM.b == 0 && FCTM.c == 0 && FPainter->VisibleClipBounds(x0, y0, x1, y1)) {
    const TPDFPoint a = TransformPoint({box[0], box[1]}), b = TransformPoint({box[2], box[3]});
    constexpr double kSlack = 0.5;  // the page's bitmap rounds its size up to whole pixels
    if (std::min(a.x, b.x) <= x0 + kSlack && std::min(a.y, b.y) <= y0 + kSlack && std::max(a.x, b.x) >= x1 - kSlack &&
        std::max(a.y, b.y) >= y1 - kSlack)
      return;
  }
  ChargeUserBox(box, kClippedPixelsPerUnit);
  FPainter->NewPath();
  AppendUserRectangle(box);
  FPainter->RequestClip(1);
  FPainter->EndPath();
}

void TPDFRenderer::UseExtensions(const TRenderExtensions& extensions) {
  FExtensions = extensions;
  FOwnText = extensions.MakeText ? extensions.MakeText(*this) : nullptr;
  FOwnXObjects = extensions.MakeXObjects ? extensions.MakeXObjects(*this) : nullptr;
  Text = FOwnText.get();
  XObjects = FOwnXObjects.get();
}

void TPDFRenderer::RenderPatternTile(reader::TPDFStream& content, paint::TPDFPattern& pattern, double h, double w) {
  pattern.CellScale = pattern.CellScaleY = 1.0;
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
  TPDFRenderer tile;
  tile.Settings = Settings;
  tile.Page = Page;
  tile.OCGStates = OCGStates;
  // A cell that paints with its own pattern ends at the page's one depth limit.
  tile.FNesting = FNesting;
  tile.FBudget = FBudget;
  tile.UseExtensions(FExtensions);
  tile.FCellPaint = pattern.CellColor;
  double e = Resolution;
  if (w * e / 72 < kSmallCellPixels && h * e / 72 < kSmallCellPixels) e = 10 * Resolution;
  if (w * e / 72 > kMaxCellPixels) e = kMaxCellPixels * 72 / w;
  if (h * e / 72 > kMaxCellPixels) e = kMaxCellPixels * 72 / h;
  tile.Resolution = e;
  tile.RenderContentAtSize(content, h, w, pattern.BBox[1], pattern.BBox[0], &pattern);
  pattern.CellImage = tile.Bitmap().SaveToBmp();
  // The cell's bitmap has whole pixels; the texture is scaled back to the
  // cell's true size at the page's resolution, or the tiles would drift
  // away from their places across the page.
  pattern.CellScale = w * Resolution / 72 / std::max(tile.Bitmap().Width(), 1);
  pattern.CellScaleY = h * Resolution / 72 / std::max(tile.Bitmap().Height(), 1);
}

void TPDFRenderer::RenderContentAtSize(reader::TPDFStream& content, double h, double w, double y0, double x0,
                                       const paint::TPDFPattern* cell) {
  FHandOverSet = false;
  if (Resolution == 0) Resolution = 1.0;
  FCTM = paint::kIdentityMatrix;
  const double exactW = w * Resolution / 72, exactH = h * Resolution / 72;
  if (!std::isfinite(exactW) || !std::isfinite(exactH) || exactW > kMaxCellPixels + 1 || exactH > kMaxCellPixels + 1)
    throw ERenderError("pattern cell too large");
  int bw = base::RoundHalfEvenInt(exactW), bh = base::RoundHalfEvenInt(exactH);
  if (bw < exactW) ++bw;
  if (bh < exactH) ++bh;
  bw = std::max(bw, 1), bh = std::max(bh, 1);
  // A cell's bitmap is drawn, copied and laid over its area several times
  // over: a large one costs far more than painting its pixels once.
  FBudget->Charge(static_cast<std::uint64_t>(bw) * static_cast<std::uint64_t>(bh) / kCellPixelsPerUnit);
  FBitmap = paint::TBitmap(bw, bh);
  FBitmap.Fill(0xFFFFFF);
  paint::MultiplyMatrix(FCTM, {bw / w, 0, 0, -bh / h, 0, static_cast<double>(bh)}, FCTM);
  paint::MultiplyMatrix(FCTM, {1, 0, 0, 1, -x0, -y0}, FCTM);
  FOwnPainter = std::make_unique<paint::TPDFPicasso>();
  FPainter = FOwnPainter.get();
  FPainter->SetPageHeight(h);
  if (Settings.UseGDIPlus)
    FPainter->AttachCanvasGDIPlus(FBitmap.Canvas(), Settings);
  else
    FPainter->AttachCanvasGDI(FBitmap.Canvas());
  FPainterMode = FPainter->Mode();
  FBaseMatrix = FCTM;
  // Tiles i steps to the left and j below reach into this one while i and
  // j steps are less than the box.
  const double xs = cell ? std::fabs(cell->XStep) : 0, ys = cell ? std::fabs(cell->YStep) : 0;
  auto reach = [](double box, double step) { return step > 0 && box > step ? std::ceil(box / step) : 0.0; };
  const double across = cell ? reach(cell->BBox[2] - cell->BBox[0], xs) : 0;
  const double down = cell ? reach(cell->BBox[3] - cell->BBox[1], ys) : 0;
  if ((across == 0 && down == 0) || (across + 1) * (down + 1) > kMaxFoldedTiles) {
    InterpretContent(&content, TContentKind::Stream);
  } else {
    TInterpretation outer;
    for (int j = -static_cast<int>(down); j <= 0; ++j)
      for (int i = -static_cast<int>(across); i <= 0; ++i) {
        PushGraphicsState(outer);
        FCTM = paint::Multiply({1, 0, 0, 1, i * xs, j * ys}, FBaseMatrix);
        ClipToUserBox(cell->BBox);
        InterpretContent(&content, TContentKind::Stream);
        PopGraphicsState(outer, false);
        FCTM = FBaseMatrix;
      }
  }
  FPainter = nullptr;
  FOwnPainter.reset();
}

}  // namespace pdf::render
