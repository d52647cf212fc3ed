// Tiling pattern cells: one cell of the pattern's content rendered into a
// bitmap of its own, which the painter repeats as a texture.
#include <algorithm>
#include <cmath>

#include "base/rounding.h"
#include "pdf/render/render_error.h"
#include "pdf/render/renderer.h"

namespace pdf::render {

namespace {
// Cells smaller than this in both directions are drawn ten times finer.
constexpr double kSmallCellPixels = 10;
constexpr double kMaxCellPixels = 3000;
}  // namespace

void TPDFRenderer::UseExtensions(const TRenderExtensions& extensions) {
  FExtensions = extensions;
  FOwnText = extensions.MakeText ? extensions.MakeText(*this) : nullptr;
  FOwnXObjects = extensions.MakeXObjects ? extensions.MakeXObjects(*this) : nullptr;
  Text = FOwnText.get();
  XObjects = FOwnXObjects.get();
}

void TPDFRenderer::RenderPatternTile(reader::TPDFStream& pattern, double& scale, double h, double w, double y0,
                                     double x0, std::vector<std::uint8_t>& target) {
  scale = 1.0;
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
  TPDFRenderer tile;
  tile.Settings = Settings;
  tile.Page = Page;
  tile.OCGStates = OCGStates;
  // A cell that paints with its own pattern ends at the page's one depth limit.
  tile.FNesting = FNesting;
  tile.UseExtensions(FExtensions);
  double e = Resolution;
  if (w * e / 72 < kSmallCellPixels && h * e / 72 < kSmallCellPixels) e = 10 * Resolution;
  if (w * e / 72 > kMaxCellPixels) e = kMaxCellPixels * 72 / w;
  if (h * e / 72 > kMaxCellPixels) e = kMaxCellPixels * 72 / h;
  scale = Resolution / e;
  tile.Resolution = e;
  tile.RenderContentAtSize(pattern, h, w, y0, x0);
  target = tile.Bitmap().SaveToBmp();
}

void TPDFRenderer::RenderContentAtSize(reader::TPDFStream& content, double h, double w, double y0, double x0) {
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
  InterpretContent(&content, TContentKind::Stream);
  FPainter = nullptr;
  FOwnPainter.reset();
}

}  // namespace pdf::render
