#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "pdf/paint/bitmap.h"
#include "pdf/paint/color_manager.h"
#include "pdf/paint/gdiplus_binding.h"
#include "pdf/paint/gdiplus_settings.h"
#include "pdf/paint/generic_canvas.h"
#include "pdf/paint/pattern.h"

namespace pdf::paint {

enum class TPainterMode : std::uint8_t { Detached = 0, Gdi = 1, GdiPlus = 2 };

// The painter: draws paths, paint, clips and images in device pixels through
// GDI+ when it can be bound and started, and through plain GDI path calls on
// the same device context otherwise (silently: images from encoded streams
// then draw nothing). It raises no errors of its own.
// An axial ramp as the gradient brush gets it: opaque colours at positions
// from 0 to 1, at most 256 of them, without the entries that the blend of
// their neighbours reproduces to within one step of a byte.
void SimplifyRamp(const std::vector<TRampColor>& ramp, std::vector<gdiplus::ARGB>& colors,
                  std::vector<gdiplus::REAL>& positions);

// A dash pattern (lengths in line widths) as it runs from its phase on. Not
// every GDI+ honours a pen's dash offset (Wine's ignores it), so a phase
// inside a dash starts the pattern there instead; only a phase inside a gap
// is left to the offset.
struct TDashPattern {
  std::vector<gdiplus::REAL> Lengths;
  gdiplus::REAL Offset = 0;
};
TDashPattern DashesFromPhase(std::span<const float> dashes, double phase);

class TPDFPicasso : public TPDFGenericCanvas {
 public:
  TPDFPicasso() = default;
  ~TPDFPicasso() override;
  TPDFPicasso(const TPDFPicasso&) = delete;
  TPDFPicasso& operator=(const TPDFPicasso&) = delete;

  void AttachCanvasGDI(HDC canvas);
  void AttachCanvasGDIPlus(HDC canvas, const TGDIPlusSettings& settings);
  TPainterMode Mode() const { return FMode; }

  // State; none of these draws.
  void SetFillColor(TColor color) { FFillColor = color, FFillPattern = nullptr; }
  void SetStrokeColor(TColor color) { FStrokeColor = color, FStrokePattern = nullptr; }
  void SetFillAlpha(double alpha) { FFillAlpha = alpha; }
  void SetStrokeAlpha(double alpha) { FStrokeAlpha = alpha; }
  void SetLineWidth(double width) { FLineWidth = width; }
  void SetLineCap(int cap) { FLineCap = cap; }
  void SetLineJoin(int join) { FLineJoin = join; }
  void SetMiterLimit(double limit) { FMiterLimit = limit; }
  // Lengths and phase in multiples of the line width; empty is solid.
  void SetDash(std::span<const float> dashes, double phase) {
    FDash.assign(dashes.begin(), dashes.end()), FDashPhase = phase;
  }
  void SetFillPattern(const TPDFPattern* pattern) { FFillPattern = pattern; }
  void SetStrokePattern(const TPDFPattern* pattern) { FStrokePattern = pattern; }
  void SetPatternMatrix(const TPDFMatrix& matrix) { FPatternMatrix = matrix; }
  // 1 nonzero winding, 2 even-odd.
  void SetFillRule(int rule);
  void SetBlendMode(int mode) { FBlendMode = mode; }
  void SetPageHeight(double height) { FPageHeight = height; }

  // Canvas slots.
  void NewPath() override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void QuadCurveTo(double x1, double y1, double x2, double y2) override;
  void ClosePath() override;
  void StrokePath() override;
  void FillPath() override;
  void FillAndStrokePath() override;
  void DrawGraphic(const TGraphic& graphic, double x1, double y1, double x2, double y2, double x3, double y3) override;

  // Clipping: W and W* mark the path; the clip is applied when it is painted
  // or ended. Each region that SaveClipRegion returns is held once for the
  // caller until ReleaseClipRegion (at the latest, until the painter goes);
  // saving an unchanged clip again returns the same region, held once more.
  TPainterMode RequestClip(int rule);
  void EndPath();
  void* SaveClipRegion();
  void RestoreClipRegion(void* region);
  void ReleaseClipRegion(void* region);
  // Regions still held or current, for tests.
  std::size_t SavedClipRegions() const { return FSavedRegions.size(); }
  // Back to the clip the painter started with (the whole canvas).
  void ResetClip();
  void FillClipArea();
  // The device box of the current path within the visible clip, in GDI+
  // mode; false without a path or where the two don't meet.
  bool PathBoundsInClip(double& x0, double& y0, double& x1, double& y1) const;
  // The device box of the visible clip, in GDI+ mode; false otherwise.
  bool VisibleClipBounds(double& x0, double& y0, double& x1, double& y1) const;

  // The current path, taken out of the painter so that other drawing can
  // come between building it and stroking it; it goes back with Restore, or
  // is released with the holder.
  class TLentPath {
   public:
    explicit TLentPath(TPDFPicasso& painter);
    ~TLentPath();
    TLentPath(const TLentPath&) = delete;
    TLentPath& operator=(const TLentPath&) = delete;
    // Intersects the clip with the path under the fill rule (1 nonzero, 2 even-odd).
    void ClipTo(int rule);
    void Restore();

   private:
    TPDFPicasso& FPainter;
    gdiplus::GpPath* FPath;
  };

  // Images.
  void DrawBitmap(const TPixelView& bitmap, double x, double y, double width, double height);
  void DrawImageStream(std::vector<std::uint8_t> encoded, int page, bool colorManaged, double x, double y, double width,
                       double height);
  // `alpha` is the opacity the whole image is drawn with (the fill alpha
  // of the page's graphics state); 1 draws it opaque.
  void DrawImageStreamTransformed(std::vector<std::uint8_t> encoded, double x1, double y1, double x2, double y2,
                                  double x3, double y3, double alpha = 1.0);
  void DrawImageStreamColorKeyed(std::vector<std::uint8_t> encoded, int width, int height, TColor low, TColor high,
                                 double x1, double y1, double x2, double y2, double x3, double y3);
  // Re-encodes an image with the given encoder (GDI+ mode only).
  bool TranscodeImageStream(std::vector<std::uint8_t> input, std::vector<std::uint8_t>& output, const CLSID& encoder);
  const CLSID& BmpEncoder() const { return FBmpEncoder; }
  const CLSID& PngEncoder() const { return FPngEncoder; }

  TPDFPoint CurrentPoint() const { return FCurrent; }

 private:
  void FallBack();
  void SetQuality();
  void SetImageQuality();
  void ExtendTwoPointPath();
  void ApplyPendingClip();
  // The region that matches the clip now (nullptr: none does); the one it
  // replaces goes when nobody holds it.
  void SetCurrentRegion(gdiplus::GpRegion* region);
  void PaintGdiPlus(bool fill, bool stroke);
  void PaintGdi(bool fill, bool stroke);
  void DeletePath();
  gdiplus::GpPen* CreatePen() const;
  gdiplus::GpBrush* CreateBrush() const;
  gdiplus::GpBrush* CreatePatternBrush(const TPDFPattern& pattern, double alpha) const;
  void ExtendRamp(const TPDFPattern& pattern, TPDFPoint& p0, TPDFPoint& p1, std::vector<gdiplus::ARGB>& colors,
                  std::vector<gdiplus::REAL>& positions) const;
  void DrawLoaded(std::vector<std::uint8_t> encoded, const gdiplus::GpPointF (&points)[3], double alpha = 1.0);
  // The image that `encoded` loads to; the caller disposes of it where
  // `owned` says so. The last small one stays loaded with the painter, since
  // a page may draw one image thousands of times.
  gdiplus::GpImage* LoadImageForDrawing(std::vector<std::uint8_t> encoded, bool& owned);
  std::vector<std::uint8_t> FLastImageBytes;
  gdiplus::GpImage* FLastImage = nullptr;

  TPainterMode FMode = TPainterMode::Detached;
  HDC FCanvas = nullptr;
  TGDIPlusSettings FSettings;
  TPDFPoint FCurrent;
  TPDFPoint FSubpathStart;
  TColor FFillColor = 0, FStrokeColor = 0;
  double FFillAlpha = 1.0, FStrokeAlpha = 1.0;
  double FLineWidth = 0;
  int FLineCap = 0, FLineJoin = 0;
  double FMiterLimit = 0;
  std::vector<float> FDash;
  double FDashPhase = 0;
  int FFillRule = 0;
  int FBlendMode = 0;
  bool FPendingClip = false;
  bool FClipChanged = true;
  gdiplus::GpRegion* FCurrentRegion = nullptr;
  gdiplus::GpRegion* FInitialRegion = nullptr;
  // Saved regions and how many holders each has; one that nobody holds
  // lives on only while it is the current clip.
  std::unordered_map<gdiplus::GpRegion*, int> FSavedRegions;
  const TPDFPattern* FFillPattern = nullptr;
  const TPDFPattern* FStrokePattern = nullptr;
  TPDFMatrix FPatternMatrix{0, 0, 0, 0, 0, 0};
  double FPageHeight = 0;
  gdiplus::GpGraphics* FGraphics = nullptr;
  gdiplus::GpPath* FPath = nullptr;
  ULONG_PTR FStartupToken = 0;
  ULONG_PTR FHookToken = 0;
  gdiplus::StartupOutput FStartupOutput;
  bool FStarted = false;
  CLSID FBmpEncoder{};
  CLSID FPngEncoder{};
};

// The alpha byte of a GDI+ colour: Round(alpha·255), ties to even.
gdiplus::ARGB ToArgb(TColor color, double alpha);

}  // namespace pdf::paint
