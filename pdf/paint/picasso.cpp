/*
 * Paints paths and images on a device context through GDI+, or paths and bitmaps through plain GDI
 * when GDI+ can't be started. Attaching a canvas picks the mode and has to come first. A path is
 * then built segment by segment and used up by a paint call or EndPath; a clip requested in
 * between waits until that moment, so the path is painted under the old clip. Saved clips are
 * counted regions in FSavedRegions, and FCurrentRegion is the one that matches the clip in force,
 * or null. Pens and brushes live for one paint call.
 */
#include "pdf/paint/picasso.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <filesystem>

#include "base/rounding.h"
#include "pdf/paint/graphic.h"
#include "pdf/paint/stream_adapter.h"
#include "platform/module.h"

namespace pdf::paint {

using namespace gdiplus;

namespace {

// GDI+ looks a pixel's colour up among all the blend's entries, so a sampled
// function's thousands of entries make a gradient fill crawl. The ramp is
// resampled to at most kMaxRampEntries, and entries that the straight blend
// of their neighbours reproduces to within one step of a byte are dropped.
constexpr std::size_t kMaxRampEntries = 256;

ARGB OpaqueArgb(const TRampColor& c) {
  return 0xFF000000u | static_cast<ARGB>(UnitToByte(c.r)) << 16 | static_cast<ARGB>(UnitToByte(c.g)) << 8 |
         static_cast<ARGB>(UnitToByte(c.b));
}

TRampColor RampAt(const std::vector<TRampColor>& ramp, double t) {
  const double at = t * static_cast<double>(ramp.size() - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(at), ramp.size() - 2);
  const double f = at - static_cast<double>(i);
  const TRampColor &a = ramp[i], &b = ramp[i + 1];
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

// Compares the three colour bytes; alpha is left out because the ramp's samples are all opaque at
// this stage. Halfway from 100 to 200 the blend gives 150, so a wanted byte of 149 to 151 passes.
bool BlendReproduces(ARGB from, ARGB to, double f, ARGB wanted) {
  for (int shift : {0, 8, 16}) {
    const double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    if (std::abs(a + (b - a) * f - static_cast<double>((wanted >> shift) & 0xFF)) > 1.0) return false;
  }
  return true;
}

}  // namespace

// The two lists come out equally long. An empty ramp gives empty lists and a single colour gives
// one entry at 0; otherwise the positions rise from 0 to exactly 1, which GDI+ demands of a preset
// blend.
void SimplifyRamp(const std::vector<TRampColor>& ramp, std::vector<ARGB>& colors, std::vector<REAL>& positions) {
  colors.clear();
  positions.clear();
  if (ramp.size() < 2) {
    for (const TRampColor& c : ramp) colors.push_back(OpaqueArgb(c)), positions.push_back(0);
    return;
  }
  std::vector<ARGB> sampled;
  std::vector<double> at;
  // A ramp of 1000 entries is sampled at 256 even places, while one of 256 or fewer is taken entry
  // by entry. The bound also limits the nested loops below, whose work can grow with the square of
  // n.
  const std::size_t n = std::min(ramp.size(), kMaxRampEntries);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n - 1);
    sampled.push_back(OpaqueArgb(n == ramp.size() ? ramp[i] : RampAt(ramp, t)));
    at.push_back(t);
  }
  std::size_t kept = 0;
  colors.push_back(sampled[0]);
  positions.push_back(0);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    // Entry i may go when every entry from the last kept one to i lies on
    // the blend from that one to entry i + 1.
    bool covered = true;
    for (std::size_t k = kept + 1; k <= i && covered; ++k)
      covered = BlendReproduces(sampled[kept], sampled[i + 1], (at[k] - at[kept]) / (at[i + 1] - at[kept]), sampled[k]);
    // An even run from black to white loses all its inner entries and ends as two, while red,
    // green, blue keeps its middle one: the blend of red and blue has no green in it.
    if (covered) continue;
    kept = i;
    colors.push_back(sampled[i]);
    positions.push_back(static_cast<REAL>(at[i]));
  }
  colors.push_back(sampled[n - 1]);
  positions.push_back(1);
}

// Rotates the dash lengths so that the pattern begins at the phase, which spares the pen an offset
// wherever the phase falls inside a dash. The dash that is cut in two gives its rest to the start
// of the pattern and its first part to the end.
TDashPattern DashesFromPhase(std::span<const float> dashes, double phase) {
  // A pattern of odd length repeats once, so that dashes and gaps alternate.
  TDashPattern out;
  out.Lengths.assign(dashes.begin(), dashes.end());
  if (out.Lengths.size() % 2 == 1) out.Lengths.insert(out.Lengths.end(), dashes.begin(), dashes.end());
  const std::vector<REAL>& pattern = out.Lengths;
  double period = 0;
  for (REAL length : pattern) period += length;
  // Written as a negation so that a NaN sum is caught as well. An empty or all-zero pattern
  // returns here, before fmod would divide by a zero period.
  if (!(period > 0) || !std::isfinite(period) || !std::isfinite(phase)) return out;
  double offset = std::fmod(phase, period);
  // fmod keeps the sign of the phase: for a period of 10, a phase of -3 stays -3 and becomes 7
  // here.
  if (offset < 0) offset += period;
  std::size_t k = 0;
  double start = 0;
  while (k + 1 < pattern.size() && start + pattern[k] <= offset) start += pattern[k++];
  const double into = offset - start;
  // Starting inside a gap needs the offset: no pattern of positive lengths
  // starts with part of a gap.
  if (k % 2 == 1 || (k == 0 && into <= 0)) {
    // Lengths 6 4 with phase 7 start 1 into the gap, so they go back unchanged with an offset of
    // 7. A phase of 0, or of a whole number of periods, also leaves here, with offset 0.
    out.Offset = static_cast<REAL>(offset);
    return out;
  }
  // GDI+ takes no lengths that are not positive; this one stands for none.
  constexpr REAL kNone = 0.01f;
  std::vector<REAL> rotated{std::max(static_cast<REAL>(pattern[k] - into), kNone)};
  for (std::size_t i = k + 1; i < pattern.size(); ++i) rotated.push_back(pattern[i]);
  for (std::size_t i = 0; i < k; ++i) rotated.push_back(pattern[i]);
  if (into > 0) {
    // The dash's first part ends the pattern, and a gap of nothing joins it
    // to the rest when the pattern repeats.
    rotated.push_back(static_cast<REAL>(into));
    rotated.push_back(kNone);
  }
  // The stand-ins for nothing come off the longest length, so that the
  // period, and with it every later dash, stays where it was.
  double total = 0;
  // In that example the total is 10.01 against a period of 10, so the first 4 shrinks to 3.99.
  // Without this each repeat would drift by 0.01.
  for (REAL length : rotated) total += length;
  REAL& longest = *std::max_element(rotated.begin(), rotated.end());
  longest = std::max(static_cast<REAL>(longest - (total - period)), kNone);
  out.Lengths = std::move(rotated);
  return out;
}

namespace {

// A value that isn't finite becomes 0, and the clamp keeps huge coordinates within the range of
// int before the conversion.
int RoundInt(double v) {
  if (!std::isfinite(v)) return 0;
  return base::RoundHalfEvenInt(std::clamp(v, -1e9, 1e9));
}
REAL Single(double v) { return static_cast<REAL>(v); }

// The folder of the DLL this painter lives in, followed by the library name.
std::wstring LibraryBesideModule() {
  // The address of a static object identifies the module that contains it, which may be a DLL and
  // not the program that loaded it.
  static const int anchor = 0;
  std::filesystem::path module = platform::ModulePathOf(&anchor);
  return (module.parent_path() / L"gdiplus.dll").wstring();
}

// A GDI+ image loaded from encoded bytes, disposed when the holder goes.
class TLoadedImage {
 public:
  // GDI+ can go on reading from the stream as long as the image lives, so the bytes move into a
  // shared stream object that can outlast this constructor. A failed load leaves a null image,
  // which users of the holder must test for.
  TLoadedImage(std::vector<std::uint8_t> bytes, bool colorManaged) {
    auto stream = std::make_shared<TMemoryStream>(std::move(bytes));
    TAdapterHolder adapter(TImageBytesStreamAdapter::Create(stream));
    IStream* com = adapter.get();  // GDI+ takes its own reference while it needs one
    GpStatus status =
        colorManaged ? Api.GdipLoadImageFromStreamICM(com, &FImage) : Api.GdipLoadImageFromStream(com, &FImage);
    if (status != Ok) FImage = nullptr;
  }
  ~TLoadedImage() {
    if (FImage) Api.GdipDisposeImage(FImage);
  }
  TLoadedImage(const TLoadedImage&) = delete;
  TLoadedImage& operator=(const TLoadedImage&) = delete;
  GpImage* Get() const { return FImage; }
  // Hands the image to the caller, who must dispose of it; the destructor then finds null and does
  // nothing.
  GpImage* Release() { return std::exchange(FImage, nullptr); }

 private:
  GpImage* FImage = nullptr;
};

// Images up to this many pixels stay loaded after they are drawn.
constexpr UINT kKeptImagePixels = 1 << 20;

}  // namespace

// Alpha comes as 0 to 1 and is clamped after rounding: 0.5 becomes 128, 1.7 becomes 255, and NaN
// becomes 0, fully transparent.
ARGB ToArgb(TColor color, double alpha) {
  ARGB a = static_cast<ARGB>(std::clamp(RoundInt(alpha * 255), 0, 255));
  return a << 24 | static_cast<ARGB>(RedOf(color)) << 16 | static_cast<ARGB>(GreenOf(color)) << 8 |
         static_cast<ARGB>(BlueOf(color));
}

TPDFPicasso::~TPDFPicasso() {
  // After a fall back to GDI there is nothing left to release, because FallBack has already shut
  // GDI+ down. The device context isn't deleted here in either mode.
  if (FMode != TPainterMode::GdiPlus) return;
  // The GDI+ objects have to go before the shutdown below, after which no GDI+ function may be
  // called on them.
  DeletePath();
  if (FLastImage) Api.GdipDisposeImage(FLastImage);
  for (const auto& [region, holders] : FSavedRegions) Api.GdipDeleteRegion(region);
  if (FInitialRegion) Api.GdipDeleteRegion(FInitialRegion);
  if (FGraphics) Api.GdipDeleteGraphics(FGraphics);
  if (FStarted) {
    if (FStartupOutput.NotificationUnhook) FStartupOutput.NotificationUnhook(FHookToken);
    Api.GdiplusShutdown(FStartupToken);
  }
}

void TPDFPicasso::AttachCanvasGDI(HDC canvas) {
  FCanvas = canvas;
  FMode = TPainterMode::Gdi;
}

// Binds the library, starts it, then creates the graphics object. A failure of any of these steps
// ends in FallBack, so the painter can still be used afterwards, in GDI mode.
void TPDFPicasso::AttachCanvasGDIPlus(HDC canvas, const TGDIPlusSettings& settings) {
  FSettings = settings;
  FCanvas = canvas;
  FGraphics = nullptr;
  FStartupToken = 0;
  FMode = TPainterMode::GdiPlus;
  std::wstring name = settings.LibraryName.empty() ? L"gdiplus.dll" : settings.LibraryName;
  if (BindingState() == TBindingState::NotTried) GdiPlusBinding(name);
  // The retry is always "gdiplus.dll", from the folder of this module.
  if (BindingState() == TBindingState::LibraryMissing) GdiPlusBinding(LibraryBesideModule());
  if (BindingState() != TBindingState::Complete) return FallBack();
  // With the kLazyInit name no startup is done here. FStarted then stays as it was, so the
  // destructor doesn't shut down a GDI+ that this painter didn't start.
  if (settings.LibraryName != kLazyInit) {
    StartupInput input;
    if (Api.GdiplusStartup(&FStartupToken, &input, &FStartupOutput) != Ok) return FallBack();
    FStarted = true;
    if (!FStartupOutput.NotificationHook || FStartupOutput.NotificationHook(&FHookToken) != Ok) {
      // Cleared so that FallBack shuts GDI+ down without undoing a hook that was not set.
      FStartupOutput.NotificationUnhook = nullptr;
      return FallBack();
    }
  }
  FindImageEncoder(L"image/bmp", FBmpEncoder);
  FindImageEncoder(L"image/png", FPngEncoder);
  if (Api.GdipCreateFromHDC(canvas, &FGraphics) != Ok) return FallBack();
  SetQuality();
  Api.GdipSetPageUnit(FGraphics, UnitPixel);
  // The clip the painter starts with: a region with no bounds.
  if (Api.GdipCreateRegion(&FInitialRegion) != Ok) FInitialRegion = nullptr;
}

void TPDFPicasso::FallBack() {
  // A GDI+ that started and then failed is shut down again at once.
  if (FStarted) {
    if (FStartupOutput.NotificationUnhook) FStartupOutput.NotificationUnhook(FHookToken);
    Api.GdiplusShutdown(FStartupToken);
    FStarted = false;
  }
  // The calls in AttachCanvasGDIPlus come before a graphics object exists, so there is none to
  // delete and the pointer is just cleared.
  FGraphics = nullptr;
  FStartupToken = 0;
  FMode = TPainterMode::Gdi;
}

// Sets the modes used for paths. The image methods call it again after SetImageQuality, so that an
// image's settings don't carry over to the next path.
void TPDFPicasso::SetQuality() {
  if (FSettings.AntiAlias) {
    Api.GdipSetSmoothingMode(FGraphics, SmoothingModeAntiAlias);
    Api.GdipSetInterpolationMode(FGraphics, InterpolationModeBicubic);
  } else {
    Api.GdipSetSmoothingMode(FGraphics, SmoothingModeNone);
    Api.GdipSetInterpolationMode(FGraphics, InterpolationModeNearestNeighbor);
  }
  Api.GdipSetPixelOffsetMode(FGraphics, PixelOffsetModeHalf);
}

void TPDFPicasso::SetImageQuality() {
  if (FSettings.SmoothImages) return;
  Api.GdipSetSmoothingMode(FGraphics, SmoothingModeNone);
  Api.GdipSetInterpolationMode(FGraphics, InterpolationModeNearestNeighbor);
  Api.GdipSetPixelOffsetMode(FGraphics, PixelOffsetModeHalf);
}

// Rule 1 is winding and rule 2 alternate. Another value is stored but leaves the mode of a path
// under construction alone. In GDI mode the rule is remembered without being passed to the device
// context.
void TPDFPicasso::SetFillRule(int rule) {
  FFillRule = rule;
  if (FMode == TPainterMode::GdiPlus && FPath && (rule == 1 || rule == 2))
    Api.GdipSetPathFillMode(FPath, rule == 1 ? FillModeWinding : FillModeAlternate);
}

// ---- path

void TPDFPicasso::NewPath() {
  if (FMode == TPainterMode::Gdi) {
    // In GDI the path is recorded by the device context itself, from here until EndPath or
    // AbortPath, so FPath stays null in this mode.
    BeginPath(FCanvas);
  } else if (FMode == TPainterMode::GdiPlus) {
    DeletePath();  // a path that was never painted is released, not leaked
    if (Api.GdipCreatePath(FFillRule == 1 ? FillModeWinding : FillModeAlternate, &FPath) != Ok) FPath = nullptr;
  }
}

void TPDFPicasso::MoveTo(double x, double y) {
  if (FMode == TPainterMode::Gdi)
    MoveToEx(FCanvas, RoundInt(x), RoundInt(y), nullptr);
  else if (FMode == TPainterMode::GdiPlus && FPath)
    Api.GdipStartPathFigure(FPath);
  // GDI+ takes both ends of each segment, so the painter has to keep the current point itself. The
  // start of the subpath is kept too, for ClosePath to go back to.
  FCurrent = FSubpathStart = {x, y};
}

void TPDFPicasso::LineTo(double x, double y) {
  if (FMode == TPainterMode::Gdi)
    ::LineTo(FCanvas, RoundInt(x), RoundInt(y));
  else if (FMode == TPainterMode::GdiPlus && FPath)
    Api.GdipAddPathLine(FPath, Single(FCurrent.x), Single(FCurrent.y), Single(x), Single(y));
  FCurrent = {x, y};
}

void TPDFPicasso::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (FMode == TPainterMode::Gdi) {
    POINT points[3] = {{RoundInt(x1), RoundInt(y1)}, {RoundInt(x2), RoundInt(y2)}, {RoundInt(x3), RoundInt(y3)}};
    PolyBezierTo(FCanvas, points, 3);
  } else if (FMode == TPainterMode::GdiPlus && FPath) {
    Api.GdipAddPathBezier(FPath, Single(FCurrent.x), Single(FCurrent.y), Single(x1), Single(y1), Single(x2), Single(y2),
                          Single(x3), Single(y3));
  }
  FCurrent = {x3, y3};
}

void TPDFPicasso::QuadCurveTo(double x1, double y1, double x2, double y2) {
  const double x0 = FCurrent.x, y0 = FCurrent.y;
  // Raises the quadratic curve to the cubic one with the same shape: each inner control point lies
  // two thirds of the way from an end to the single control point. From (0, 0) by (3, 3) to (6, 0)
  // the inner points are (2, 2) and (4, 2).
  CurveTo(x0 + (x1 - x0) * 2 / 3, y0 + (y1 - y0) * 2 / 3, x1 + (x2 - x1) / 3, y1 + (y2 - y1) / 3, x2, y2);
}

void TPDFPicasso::ClosePath() {
  if (FMode == TPainterMode::Gdi)
    CloseFigure(FCanvas);
  else if (FMode == TPainterMode::GdiPlus && FPath)
    Api.GdipClosePathFigure(FPath);
  // A closed subpath ends where it began; the next segment starts there.
  FCurrent = FSubpathStart;
}

void TPDFPicasso::DeletePath() {
  if (FPath) Api.GdipDeletePath(FPath);
  FPath = nullptr;
}

// Adds a line of no length at the current point to a path of exactly two points, such as a single
// line. PaintGdiPlus and EndPath call it before they use the path; paths with any other number of
// points are left alone.
void TPDFPicasso::ExtendTwoPointPath() {
  INT count = 0;
  if (FPath && Api.GdipGetPointCount(FPath, &count) == Ok && count == 2)
    Api.GdipAddPathLine(FPath, Single(FCurrent.x), Single(FCurrent.y), Single(FCurrent.x), Single(FCurrent.y));
}

// ---- painting

void TPDFPicasso::StrokePath() { FMode == TPainterMode::GdiPlus ? PaintGdiPlus(false, true) : PaintGdi(false, true); }
void TPDFPicasso::FillPath() { FMode == TPainterMode::GdiPlus ? PaintGdiPlus(true, false) : PaintGdi(true, false); }
void TPDFPicasso::FillAndStrokePath() {
  FMode == TPainterMode::GdiPlus ? PaintGdiPlus(true, true) : PaintGdi(true, true);
}

void TPDFPicasso::PaintGdi(bool fill, bool stroke) {
  // The paint methods send every mode but GdiPlus here, so a painter without a canvas has to be
  // turned away.
  if (FMode != TPainterMode::Gdi) return;
  // A width such as 0.3 rounds to 0, which GDI draws as a line one pixel wide. Stroke alpha,
  // dashes and patterns play no part in this mode.
  HPEN pen = stroke ? ::CreatePen(PS_SOLID, std::max(RoundInt(FLineWidth), 0), FStrokeColor)
                    : static_cast<HPEN>(GetStockObject(NULL_PEN));
  HBRUSH brush = fill ? CreateSolidBrush(FFillColor) : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  HGDIOBJ oldPen = SelectObject(FCanvas, pen);
  HGDIOBJ oldBrush = SelectObject(FCanvas, brush);
  ::EndPath(FCanvas);
  if (fill && stroke)
    StrokeAndFillPath(FCanvas);
  else if (fill)
    ::FillPath(FCanvas);
  else
    ::StrokePath(FCanvas);
  // The old objects go back first because GDI doesn't delete a pen or brush that is still selected
  // into a device context. Stock objects, used for the part that isn't painted, are not deleted.
  SelectObject(FCanvas, oldPen);
  SelectObject(FCanvas, oldBrush);
  if (stroke) DeleteObject(pen);
  if (fill) DeleteObject(brush);
}

// The caller deletes the pen. On null, PaintGdiPlus leaves out the stroke and still does the fill
// and the clip.
GpPen* TPDFPicasso::CreatePen() const {
  GpPen* pen = nullptr;
  if (FStrokePattern && FStrokePattern->Kind != TPatternKind::None && Api.GdipCreatePen2) {
    // The pen keeps its own copy of the brush.
    GpBrush* brush = CreatePatternBrush(*FStrokePattern, FStrokeAlpha);
    if (!brush) return nullptr;
    const bool made = Api.GdipCreatePen2(brush, Single(FLineWidth), UnitPixel, &pen) == Ok;
    Api.GdipDeleteBrush(brush);
    if (!made) return nullptr;
  } else if (Api.GdipCreatePen1(ToArgb(FStrokeColor, FStrokeAlpha), Single(FLineWidth), UnitPixel, &pen) != Ok) {
    return nullptr;
  }
  if (!FDash.empty()) {
    TDashPattern dashes = DashesFromPhase(FDash, FDashPhase);
    Api.GdipSetPenDashArray(pen, dashes.Lengths.data(), static_cast<INT>(dashes.Lengths.size()));
    if (dashes.Offset != 0) Api.GdipSetPenDashOffset(pen, dashes.Offset);
  }
  // PDF numbers its joins and caps differently from GDI+.
  static constexpr int kJoins[3] = {LineJoinMiter, LineJoinRound, LineJoinBevel};
  static constexpr int kCaps[3] = {LineCapFlat, LineCapRound, LineCapSquare};
  // GDI+ has no square cap for dashes, so PDF's projecting square cap gives flat dash ends, while
  // the two ends of the line itself do get square caps.
  static constexpr int kDashCaps[3] = {DashCapFlat, DashCapRound, DashCapFlat};
  if (FLineJoin >= 0 && FLineJoin <= 2) Api.GdipSetPenLineJoin(pen, kJoins[FLineJoin]);
  if (FLineCap >= 0 && FLineCap <= 2) {
    Api.GdipSetPenStartCap(pen, kCaps[FLineCap]);
    Api.GdipSetPenEndCap(pen, kCaps[FLineCap]);
    Api.GdipSetPenDashCap197819(pen, kDashCaps[FLineCap]);
  }
  Api.GdipSetPenMiterLimit(pen, Single(FMiterLimit));
  return pen;
}

GpBrush* TPDFPicasso::CreateBrush() const {
  // A pattern without a kind gives way to the plain fill colour. If a pattern with a kind yields
  // no brush, null is returned and nothing is filled; the plain colour doesn't step in.
  if (FFillPattern && FFillPattern->Kind != TPatternKind::None) return CreatePatternBrush(*FFillPattern, FFillAlpha);
  GpBrush* brush = nullptr;
  return Api.GdipCreateSolidFill(ToArgb(FFillColor, FFillAlpha), &brush) == Ok ? brush : nullptr;
}

GpBrush* TPDFPicasso::CreatePatternBrush(const TPDFPattern& pattern, double alpha) const {
  GpBrush* brush = nullptr;
  if (pattern.Kind == TPatternKind::Axial) {
    const std::size_t n = pattern.Ramp.size();
    if (n == 0) return nullptr;
    // The shading's own matrix applies first and the painter's second, which takes the axis ends
    // from the pattern's space to the coordinates that paths use.
    TPDFMatrix m = Multiply(pattern.Matrix, FPatternMatrix);
    TPDFPoint p0 = TransformPoint(m, {pattern.Coords[0], pattern.Coords[1]});
    TPDFPoint p1 = TransformPoint(m, {pattern.Coords[2], pattern.Coords[3]});
    std::vector<ARGB> colors;
    std::vector<REAL> positions;
    SimplifyRamp(pattern.Ramp, colors, positions);
    // The ramp is painted with the alpha of the paint it stands for.
    const ARGB alphaByte = ToArgb(0, alpha) & 0xFF000000u;
    // With alpha 0.5, 0xFFFF0000 becomes 0x80FF0000. This has to come before ExtendRamp, whose
    // transparent entries would otherwise be given this alpha and become visible.
    for (ARGB& color : colors) color = (color & 0x00FFFFFFu) | alphaByte;
    ExtendRamp(pattern, p0, p1, colors, positions);
    GpPointF from{Single(p0.x), Single(p0.y)}, to{Single(p1.x), Single(p1.y)};
    // A one-entry ramp paints its colour over the whole axis.
    if (Api.GdipCreateLineBrush(&from, &to, colors.front(), colors.back(), WrapModeTile, &brush) != Ok) return nullptr;
    // Two colours are fully described by the ends of the line brush; a preset blend is needed for
    // the entries between them.
    if (colors.size() > 2)
      Api.GdipSetLinePresetBlend(brush, colors.data(), positions.data(), static_cast<INT>(colors.size()));
    return brush;
  }
  if (pattern.Kind == TPatternKind::Tiling) {
    if (pattern.CellImage.empty()) return nullptr;
    TLoadedImage image(pattern.CellImage, false);
    if (!image.Get()) return nullptr;
    UINT w = 0, h = 0;
    Api.GdipGetImageWidth(image.Get(), &w);
    Api.GdipGetImageHeight(image.Get(), &h);
    if (Api.GdipCreateTexture2(image.Get(), WrapModeTile, 0, 0, Single(w), Single(h), &brush) != Ok) return nullptr;
    const TPDFMatrix& p = pattern.Matrix;
    double e = p.e, f = p.f;
    // With a page height set, the vertical shift is measured from the top of the page. For a
    // height of 800, p.f = 700 and a vertical factor of -1, f is (700 - 800) * -1 = 100. Only the
    // shift is adapted; the other four numbers go to the brush as they are.
    if (FPageHeight > 0) e = p.e * FPatternMatrix.a, f = (p.f - FPageHeight) * FPatternMatrix.d;
    GpMatrix* matrix = nullptr;
    if (Api.GdipCreateMatrix2(Single(p.a), Single(p.b), Single(p.c), Single(p.d), Single(e), Single(f), &matrix) ==
        Ok) {
      Api.GdipSetTextureTransform(brush, matrix);
      if (Api.GdipDeleteMatrix) Api.GdipDeleteMatrix(matrix);
    }
    // Prepending makes the scale act on the cell's pixels before the pattern's matrix does: at a
    // scale of 0.5, a cell 200 pixels wide covers 100 units before that matrix.
    if (pattern.CellScale != 1 || pattern.CellScaleY != 1)
      Api.GdipScaleTextureTransform(brush, Single(pattern.CellScale), Single(pattern.CellScaleY), MatrixOrderPrepend);
    return brush;
  }
  return nullptr;
}

// Beyond its axis an axial shading keeps its end colour where it extends
// that way and paints nothing where it doesn't. The brush's line is made to
// reach past the visible clip on both sides, the ramp sitting in its middle.
void TPDFPicasso::ExtendRamp(const TPDFPattern& pattern, TPDFPoint& p0, TPDFPoint& p1, std::vector<ARGB>& colors,
                             std::vector<REAL>& positions) const {
  const double dx = p1.x - p0.x, dy = p1.y - p0.y, length = std::hypot(dx, dy);
  GpRectF clip{};
  // On a single colour, an axis of no usable length or unknown clip bounds, the ramp and the axis
  // stay as they were. The negated comparison also catches NaN.
  if (colors.size() < 2 || !(length > 1e-6) || !std::isfinite(length) ||
      Api.GdipGetVisibleClipBounds(FGraphics, &clip) != Ok)
    return;
  // Becomes the largest distance from either axis end to a corner of the visible clip, plus 1.
  // Moving both ends outwards by that much puts the whole clip between them, so the brush's tiling
  // doesn't show.
  double reach = 1;
  for (double x : {clip.X, clip.X + clip.Width})
    for (double y : {clip.Y, clip.Y + clip.Height})
      reach = std::max({reach, std::hypot(x - p0.x, y - p0.y) + 1, std::hypot(x - p1.x, y - p1.y) + 1});
  // For an axis of 100 and a reach of 150 the new line is 400 long, and the ramp takes up the part
  // from 0.375 to 0.625 of it.
  const double total = length + 2 * reach;
  const double start = reach / total, end = (reach + length) / total;
  constexpr double kEdge = 1e-6;  // the width of the step into an unextended side
  std::vector<ARGB> outColors;
  std::vector<REAL> outPositions;
  auto add = [&](ARGB color, double at) {
    outColors.push_back(color);
    outPositions.push_back(static_cast<REAL>(at));
  };
  // The clear versions keep the end colour and drop just its alpha, so the narrow step at the edge
  // of the ramp doesn't blend towards another colour.
  const ARGB first = colors.front(), last = colors.back(), clear = 0x00FFFFFFu;
  add(pattern.Extend[0] ? first : first & clear, 0);
  if (!pattern.Extend[0]) add(first & clear, start - kEdge);
  for (std::size_t i = 0; i < colors.size(); ++i) add(colors[i], start + positions[i] * (end - start));
  if (!pattern.Extend[1]) add(last & clear, end + kEdge);
  add(pattern.Extend[1] ? last : last & clear, 1);
  colors = std::move(outColors);
  positions = std::move(outPositions);
  const double ux = dx / length, uy = dy / length;
  p0 = {p0.x - ux * reach, p0.y - uy * reach};
  p1 = {p1.x + ux * reach, p1.y + uy * reach};
}

// Must run while the path still exists and after it has been painted. The clip then no longer
// equals a saved region, hence the null current region.
void TPDFPicasso::ApplyPendingClip() {
  if (!FPendingClip) return;
  if (FPath) Api.GdipSetClipPath(FGraphics, FPath, CombineModeIntersect);
  FPendingClip = false;
  SetCurrentRegion(nullptr);
}

// Leaving a region whose last holder has already released it deletes it here, because
// ReleaseClipRegion spares a region as long as it is current.
void TPDFPicasso::SetCurrentRegion(GpRegion* region) {
  GpRegion* previous = FCurrentRegion;
  FCurrentRegion = region;
  if (!previous || previous == region) return;
  auto entry = FSavedRegions.find(previous);
  if (entry != FSavedRegions.end() && entry->second == 0) {
    Api.GdipDeleteRegion(previous);
    FSavedRegions.erase(entry);
  }
}

void TPDFPicasso::PaintGdiPlus(bool fill, bool stroke) {
  ExtendTwoPointPath();
  GpPen* pen = stroke ? CreatePen() : nullptr;
  GpBrush* brush = fill ? CreateBrush() : nullptr;
  if (FPath) {
    // The fill goes first, so that the stroke lies on top of it where the two overlap.
    if (brush) Api.GdipFillPath(FGraphics, brush, FPath);
    if (pen) Api.GdipDrawPath(FGraphics, pen, FPath);
  }
  ApplyPendingClip();
  if (pen) Api.GdipDeletePen(pen);
  if (brush) Api.GdipDeleteBrush(brush);
  DeletePath();
}

void TPDFPicasso::DrawGraphic(const TGraphic& graphic, double x1, double y1, double x2, double y2, double x3,
                              double y3) {
  if (FMode != TPainterMode::GdiPlus) return;
  DrawImageStreamTransformed(graphic.SaveToBytes(), x1, y1, x2, y2, x3, y3);
}

// ---- clipping

TPainterMode TPDFPicasso::RequestClip(int rule) {
  // Nothing is clipped yet: the request is carried out by the next paint call or EndPath.
  // FClipChanged makes the next SaveClipRegion take a new copy.
  SetFillRule(rule);
  if (FMode == TPainterMode::GdiPlus) FPendingClip = FClipChanged = true;
  return FMode;
}

// Drops the path without painting it. A pending clip is intersected first if the settings allow
// path clips, and is forgotten otherwise.
void TPDFPicasso::EndPath() {
  if (FMode == TPainterMode::GdiPlus && FPath) {
    ExtendTwoPointPath();
    if (FPendingClip && FSettings.ClipPaths) Api.GdipSetClipPath(FGraphics, FPath, CombineModeIntersect);
    FPendingClip = false;
    SetCurrentRegion(nullptr);
    DeletePath();
  } else if (FMode == TPainterMode::Gdi) {
    AbortPath(FCanvas);
  }
  FPath = nullptr;
}

void* TPDFPicasso::SaveClipRegion() {
  if (FMode != TPainterMode::GdiPlus) return nullptr;
  if (!FClipChanged) {
    // An unchanged clip shares the region it was saved in. The first save after a change makes a
    // region with count 1, and a second save returns the same pointer with count 2, so it takes
    // two releases to free it.
    if (FCurrentRegion) ++FSavedRegions[FCurrentRegion];
    return FCurrentRegion;
  }
  FClipChanged = false;
  GpRegion* region = nullptr;
  if (Api.GdipCreateRegion(&region) != Ok) {
    SetCurrentRegion(nullptr);
    return nullptr;
  }
  Api.GdipGetClip(FGraphics, region);
  FSavedRegions[region] = 1;
  SetCurrentRegion(region);
  return region;
}

void TPDFPicasso::RestoreClipRegion(void* region) {
  // Null, which SaveClipRegion may return, is ignored. Restoring doesn't change the count of the
  // region, so its holder still has to release it.
  if (FMode != TPainterMode::GdiPlus || region == FCurrentRegion || !region) return;
  SetCurrentRegion(static_cast<GpRegion*>(region));
  Api.GdipSetClipRegion(FGraphics, FCurrentRegion, CombineModeReplace);
}

void TPDFPicasso::ReleaseClipRegion(void* region) {
  auto entry = FSavedRegions.find(static_cast<GpRegion*>(region));
  // The count goes down inside this condition, after the tests for an unknown region and for a
  // count already at 0. A region that drops to 0 while current stays in the map with that count; a
  // later save can raise it again, and otherwise SetCurrentRegion deletes it.
  if (entry == FSavedRegions.end() || entry->second == 0 || --entry->second > 0 || entry->first == FCurrentRegion)
    return;
  Api.GdipDeleteRegion(entry->first);
  FSavedRegions.erase(entry);
}

void TPDFPicasso::ResetClip() {
  if (FMode != TPainterMode::GdiPlus || !FInitialRegion) return;
  Api.GdipSetClipRegion(FGraphics, FInitialRegion, CombineModeReplace);
  SetCurrentRegion(nullptr);
  // The clip now matches no saved region, so the next save has to copy it.
  FClipChanged = true;
  FPendingClip = false;
}

// In GDI+ mode this replaces any path under construction with the bounding rectangle of the
// visible clip. The clip trims the fill to its real shape, and FillPath uses the rectangle up.
void TPDFPicasso::FillClipArea() {
  if (FMode == TPainterMode::GdiPlus) {
    GpRectF bounds{};
    Api.GdipGetVisibleClipBounds(FGraphics, &bounds);
    DeletePath();
    if (Api.GdipCreatePath(FillModeWinding, &FPath) != Ok) FPath = nullptr;
    if (FPath) {
      REAL x = bounds.X, y = bounds.Y, r = bounds.X + bounds.Width, b = bounds.Y + bounds.Height;
      Api.GdipAddPathLine(FPath, x, y, r, y);
      Api.GdipAddPathLine(FPath, r, y, r, b);
      Api.GdipAddPathLine(FPath, r, b, x, b);
      Api.GdipClosePathFigure(FPath);
    }
  }
  FillPath();
}

bool TPDFPicasso::PathBoundsInClip(double& x0, double& y0, double& x1, double& y1) const {
  if (FMode != TPainterMode::GdiPlus || !FPath) return false;
  GpRectF path{}, clip{};
  // This function is tested for null, so a library without it gives false here. No pen is passed,
  // so the bounds leave out the width of a stroke.
  if (!Api.GdipGetPathWorldBounds || Api.GdipGetPathWorldBounds(FPath, &path, nullptr, nullptr) != Ok) return false;
  if (Api.GdipGetVisibleClipBounds(FGraphics, &clip) != Ok) return false;
  x0 = std::max(path.X, clip.X), y0 = std::max(path.Y, clip.Y);
  x1 = std::min(path.X + path.Width, clip.X + clip.Width), y1 = std::min(path.Y + path.Height, clip.Y + clip.Height);
  // Bounds that merely touch count as empty: a path from 0 to 50 and a clip from 50 to 100 give x0
  // = x1 = 50 and false. The outputs have been written by then.
  return x0 < x1 && y0 < y1;
}

bool TPDFPicasso::VisibleClipBounds(double& x0, double& y0, double& x1, double& y1) const {
  GpRectF clip{};
  if (FMode != TPainterMode::GdiPlus || Api.GdipGetVisibleClipBounds(FGraphics, &clip) != Ok) return false;
  x0 = clip.X, y0 = clip.Y, x1 = clip.X + clip.Width, y1 = clip.Y + clip.Height;
  return true;
}

// Takes the path out of the painter, which can then build and paint others in the meantime. This
// object owns it until Restore, and the destructor deletes it if Restore was not called.
TPDFPicasso::TLentPath::TLentPath(TPDFPicasso& painter) : FPainter(painter), FPath(painter.FPath) {
  painter.FPath = nullptr;
}

TPDFPicasso::TLentPath::~TLentPath() {
  if (FPath) Api.GdipDeletePath(FPath);
}

void TPDFPicasso::TLentPath::ClipTo(int rule) {
  if (!FPath || FPainter.FMode != TPainterMode::GdiPlus) return;
  Api.GdipSetPathFillMode(FPath, rule == 2 ? FillModeAlternate : FillModeWinding);
  if (!FPainter.FSettings.ClipPaths) return;
  Api.GdipSetClipPath(FPainter.FGraphics, FPath, CombineModeIntersect);
  FPainter.SetCurrentRegion(nullptr);
  // RequestClip isn't involved here, so the change has to be noted directly for the next
  // SaveClipRegion.
  FPainter.FClipChanged = true;
}

void TPDFPicasso::TLentPath::Restore() {
  // Deletes whatever path the painter holds before the lent one goes back. Ownership goes with it,
  // so Restore may be called once: a second call would delete the path just returned.
  FPainter.DeletePath();
  FPainter.FPath = FPath;
  FPath = nullptr;
}

// ---- images

void TPDFPicasso::DrawBitmap(const TPixelView& bitmap, double x, double y, double width, double height) {
  if (bitmap.Empty()) return;
  if (FMode == TPainterMode::Gdi) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bitmap.Width;
    // A negative height tells GDI that the rows run from top to bottom.
    info.bmiHeader.biHeight = -bitmap.Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    int left = RoundInt(x), top = RoundInt(y);
    // The size comes from the rounded edges and not from the rounded width, so bitmaps that share
    // an edge meet without a gap. With x = 10.4 and a width of 10.4, the edges are 10 and 21 and
    // the width is 11.
    StretchDIBits(FCanvas, left, top, RoundInt(x + width) - left, RoundInt(y + height) - top, 0, 0, bitmap.Width,
                  bitmap.Height, bitmap.Pixels, &info, DIB_RGB_COLORS, SRCCOPY);
  } else if (FMode == TPainterMode::GdiPlus) {
    TLoadedImage image(EncodeBmp24(bitmap), false);
    if (image.Get()) Api.GdipDrawImageRect(FGraphics, image.Get(), Single(x), Single(y), Single(width), Single(height));
  }
}

void TPDFPicasso::DrawImageStream(std::vector<std::uint8_t> encoded, int page, bool colorManaged, double x, double y,
                                  double width, double height) {
  if (FMode != TPainterMode::GdiPlus) return;
  TLoadedImage image(std::move(encoded), colorManaged);
  if (!image.Get()) return;
  // The first page needs no selection. If a later one can't be selected, nothing is drawn, rather
  // than the wrong page.
  if (page > 1 && SelectImageFrame(image.Get(), static_cast<UINT>(page)) != Ok) return;
  Api.GdipDrawImageRect(FGraphics, image.Get(), Single(x), Single(y), Single(width), Single(height));
}

// Keeps the last small image loaded, so that drawing the same bytes again skips the decoding. With
// `owned` set the caller has to dispose of the image; without it the painter keeps it, and it
// stays valid until other bytes are loaded.
GpImage* TPDFPicasso::LoadImageForDrawing(std::vector<std::uint8_t> encoded, bool& owned) {
  owned = false;
  if (FLastImage && encoded == FLastImageBytes) return FLastImage;
  if (FLastImage) Api.GdipDisposeImage(FLastImage);
  FLastImage = nullptr;
  FLastImageBytes.clear();
  // The loader keeps the bytes it reads from; the copy kept here is compared.
  TLoadedImage image(encoded, false);
  if (!image.Get()) return nullptr;
  UINT width = 0, height = 0;
  // The product is formed in 64 bits, as two large sizes could overflow 32. An image of 1024 by
  // 1024 is just kept; a larger one, or one whose size can't be read, goes to the caller.
  if (Api.GdipGetImageWidth(image.Get(), &width) != Ok || Api.GdipGetImageHeight(image.Get(), &height) != Ok ||
      static_cast<std::uint64_t>(width) * height > kKeptImagePixels) {
    owned = true;
    return image.Release();
  }
  FLastImageBytes = std::move(encoded);
  return FLastImage = image.Release();
}

void TPDFPicasso::DrawLoaded(std::vector<std::uint8_t> encoded, const GpPointF (&points)[3], double alpha) {
  bool owned = false;
  // Disposes of an image that isn't kept, whichever of the returns below is taken.
  struct TDrawn {
    GpImage* FImage;
    bool Owned;
    ~TDrawn() {
      if (Owned && FImage) Api.GdipDisposeImage(FImage);
    }
    GpImage* Get() const { return FImage; }
  } image{LoadImageForDrawing(std::move(encoded), owned), false};
  image.Owned = owned;
  if (!image.Get()) return;
  const int alphaByte = std::clamp(RoundInt(alpha * 255), 0, 255);
  // An alpha such as 0.001 rounds to 0, and the image is then not drawn at all.
  if (alphaByte == 0) return;
  if (alphaByte == 255) {
    SetImageQuality();
    Api.GdipDrawImagePoints(FGraphics, image.Get(), points, 3);
    SetQuality();
    return;
  }
  // A translucent image: a colour matrix scales every pixel's alpha.
  UINT width = 0, height = 0;
  if (Api.GdipGetImageWidth(image.Get(), &width) != Ok || Api.GdipGetImageHeight(image.Get(), &height) != Ok) return;
  GpImageAttributes* attributes = nullptr;
  if (Api.GdipCreateImageAttributes(&attributes) != Ok) return;
  ColorMatrix matrix{};
  // The identity matrix leaves the colours as they are. The entry at [3][3] multiplies alpha, so
  // pixels that are already translucent become fainter in proportion.
  for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1;
  matrix.m[3][3] = static_cast<REAL>(alphaByte / 255.0);
  if (Api.GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, &matrix, nullptr,
                                            ColorMatrixFlagsDefault) == Ok) {
    SetImageQuality();
    Api.GdipDrawImagePointsRect(FGraphics, image.Get(), points, 3, 0, 0, Single(width), Single(height), UnitPixel,
                                attributes, nullptr, nullptr);
    SetQuality();
  }
  Api.GdipDisposeImageAttributes(attributes);
}

void TPDFPicasso::DrawImageStreamTransformed(std::vector<std::uint8_t> encoded, double x1, double y1, double x2,
                                             double y2, double x3, double y3, double alpha) {
  if (FMode != TPainterMode::GdiPlus) return;
  // GDI+ puts the image's upper left, upper right and lower left corners at these points and works
  // out the fourth, so rotation, shear and mirroring need no matrix.
  const GpPointF points[3] = {{Single(x1), Single(y1)}, {Single(x2), Single(y2)}, {Single(x3), Single(y3)}};
  DrawLoaded(std::move(encoded), points, alpha);
}

void TPDFPicasso::DrawImageStreamColorKeyed(std::vector<std::uint8_t> encoded, int width, int height, TColor low,
                                            TColor high, double x1, double y1, double x2, double y2, double x3,
                                            double y3) {
  if (FMode != TPainterMode::GdiPlus) return;
  TLoadedImage image(std::move(encoded), false);
  if (!image.Get()) return;
  GpImageAttributes* attributes = nullptr;
  if (Api.GdipCreateImageAttributes(&attributes) != Ok) return;
  // A pixel whose red, green and blue all lie between those of the two keys, ends included, is
  // drawn as transparent. The width and height given by the caller set the part of the image that
  // is drawn, in source pixels.
  if (Api.GdipSetImageAttributesColorKeys(attributes, ColorAdjustTypeBitmap, TRUE, ToArgb(low, 1), ToArgb(high, 1)) ==
      Ok) {
    const GpPointF points[3] = {{Single(x1), Single(y1)}, {Single(x2), Single(y2)}, {Single(x3), Single(y3)}};
    SetImageQuality();
    Api.GdipDrawImagePointsRect(FGraphics, image.Get(), points, 3, 0, 0, Single(width), Single(height), UnitPixel,
                                attributes, nullptr, nullptr);
    SetQuality();
  }
  Api.GdipDisposeImageAttributes(attributes);
}

bool TPDFPicasso::TranscodeImageStream(std::vector<std::uint8_t> input, std::vector<std::uint8_t>& output,
                                       const CLSID& encoder) {
  if (FMode != TPainterMode::GdiPlus) return false;
  TLoadedImage image(std::move(input), false);
  if (!image.Get()) return false;
  // The adapter and this function share the stream, so the encoded bytes can be read from it after
  // the save. The output is left untouched on each of the failures.
  auto stream = std::make_shared<TMemoryStream>();
  TAdapterHolder adapter(TImageBytesStreamAdapter::Create(stream));
  if (Api.GdipSaveImageToStream(image.Get(), adapter.get(), &encoder, nullptr) != Ok) return false;
  output = stream->Bytes();
  return true;
}

}  // namespace pdf::paint
