/*
 * Paints the things a page refers to instead of spelling out in its content: form and image
 * XObjects, inline images and annotations. Streams of drawing operators go back into the
 * renderer's interpreter, while images go through a decoder and DrawDecoded, which paints them
 * into the unit square under the CTM. Work on forms and appearances is bracketed: the CTM,
 * DefaultResources and the graphics state are saved, changed and put back, so the caller's content
 * goes on as before. Decoders of images reached through a reference stay in FImages, which
 * TrimImageCache may empty before a new one is stored.
 */
#include "pdf/render/xobjects.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "pdf/images/gdiplus_image_services.h"
#include "pdf/images/resolve.h"
#include "pdf/reader/structure.h"
#include "pdf/render/renderer.h"
#include "pdf/render/stamps.h"

namespace pdf::render {

using images::ResolveChain;
using reader::As;
using reader::TPDFArray;
using reader::TPDFDictionary;
using reader::TPDFName;
using reader::TPDFNumeric;
using reader::TPDFObject;
using reader::TPDFStream;

namespace {

// An array of exactly `count` numbers.
bool Numbers(TPDFObject* object, std::size_t count, double* out) {
  auto* array = As<TPDFArray>(ResolveChain(object));
  // The count must match exactly: a /BBox of five numbers is refused, not cut to four.
  if (array == nullptr || array->GetCount() != static_cast<int>(count)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    auto* number = As<TPDFNumeric>(ResolveChain(array->GetItem(static_cast<int>(i))));
    // Infinite and NaN values are refused here because the callers build matrices and clip boxes
    // from the result without a further check.
    if (number == nullptr || !std::isfinite(number->GetValue())) return false;
    out[i] = number->GetValue();
  }
  return true;
}

// The painter as the image decoder's drawing target. Images are paint like
// fills, so they are drawn with the state's fill alpha.
class TPainterSink : public images::TImageSink {
 public:
  TPainterSink(paint::TPDFPicasso& painter, double alpha) : FPainter(painter), FAlpha(alpha) {}
  void DrawImageStream(std::span<const std::uint8_t> encoded, TPDFPoint upperLeft, TPDFPoint upperRight,
                       TPDFPoint lowerLeft) override {
    // Three corners fix a parallelogram, so a rotated or skewed image needs no case of its own.
    // The bytes are copied, so the painter gets a buffer that doesn't depend on the decoder's.
    FPainter.DrawImageStreamTransformed(std::vector<std::uint8_t>(encoded.begin(), encoded.end()), upperLeft.x,
                                        upperLeft.y, upperRight.x, upperRight.y, lowerLeft.x, lowerLeft.y, FAlpha);
  }

 private:
  paint::TPDFPicasso& FPainter;
  double FAlpha;
};

// A stencil mask painted with a pattern or shading: the rectangles of the
// mask's runs, rows with the same runs joined into one, clip a fill of the
// image's parallelogram. False, with nothing drawn, when the mask has more
// rectangles than a clip path should hold.
constexpr std::size_t kMaxStencilRectangles = 200000;

// DrawDecoded takes false as the sign to let the decoder draw the mask itself, so each return of
// false has to come before the first call to the painter.
bool FillStencilWithPattern(TPDFRenderer& renderer, TInterpretation& content, const images::TPDFImageDecoder& decoder) {
  const std::vector<std::uint8_t>& bits = decoder.Bilevel();
  const int width = decoder.Width(), height = decoder.Height();
  // Rows are padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
  // A buffer too short for all rows is refused, which keeps the reads in runsOf within it.
  if (width <= 0 || height <= 0 || bits.size() < rowBytes * static_cast<std::size_t>(height)) return false;
  // Run boundaries of one row: where painting starts, where it stops, ...
  auto runsOf = [&](int y, std::vector<int>& runs) {
    runs.clear();
    const std::uint8_t* row = bits.data() + static_cast<std::size_t>(y) * rowBytes;
    bool inside = false;
    // The loop goes one step past the last pixel, where nothing paints, so a run that touches the
    // right edge is closed too and the boundaries come in pairs. A row of 8 pixels with the byte
    // 0x3C gives {2, 6}.
    for (int x = 0; x <= width; ++x) {
      // The highest bit is the leftmost pixel and a set bit paints: x = 10 reads bit 5 of the
      // row's second byte.
      const bool paints = x < width && (row[x >> 3] >> (7 - (x & 7)) & 1);
      if (paints != inside) runs.push_back(x), inside = paints;
    }
  };
  struct TBand {
    int X0, Y0, X1, Y1;
  };
  std::vector<TBand> bands;
  std::vector<int> runs, below;
  for (int y = 0; y < height;) {
    runsOf(y, runs);
    int bottom = y + 1;
    // The band grows downwards while rows have the same runs, so a fully painted mask of any
    // height becomes one rectangle.
    for (; bottom < height; ++bottom) {
      runsOf(bottom, below);
      if (below != runs) break;
    }
    for (std::size_t i = 0; i + 1 < runs.size(); i += 2) bands.push_back({runs[i], y, runs[i + 1], bottom});
    // Tested after each band, so the list can pass the limit by no more than one row's runs before
    // the work stops.
    if (bands.size() > kMaxStencilRectangles) return false;
    y = bottom;
  }
  if (bands.empty()) return true;  // the mask paints nowhere
  paint::TPDFPicasso& painter = renderer.Painter();
  // image row 0 is the top of the unit square
  auto corner = [&](int x, int y) {
    // Image rows count downwards and the unit square upwards: in a mask of 4 x 2 pixels, corner
    // (4, 1) becomes (1, 0.5). Rectangles that share a corner compute it from the same integers,
    // so no gap opens between bands.
    return renderer.TransformPoint({static_cast<double>(x) / width, 1 - static_cast<double>(y) / height});
  };
  auto rectangle = [&](int x0, int y0, int x1, int y1) {
    const TPDFPoint points[4] = {corner(x0, y0), corner(x1, y0), corner(x1, y1), corner(x0, y1)};
    painter.MoveTo(points[0].x, points[0].y);
    for (int i = 1; i < 4; ++i) painter.LineTo(points[i].x, points[i].y);
    painter.ClosePath();
  };
  // The clip set below must end with this image; without the push and pop it would go on cutting
  // whatever the page draws next.
  renderer.PushGraphicsState(content);
  painter.NewPath();
  // All rectangles go into one path because a clip by one path keeps their union, while one clip
  // after another would keep just the overlap, which for separate runs is empty.
  for (const TBand& band : bands) rectangle(band.X0, band.Y0, band.X1, band.Y1);
  painter.RequestClip(1);
  painter.EndPath();
  painter.NewPath();
  const double unitSquare[4] = {0, 0, 1, 1};
  renderer.AppendUserRectangle(unitSquare);
  // AppendUserRectangle isn't given the content, so the open path is recorded here before
  // FillCurrentPath, which is.
  content.PathOpen = true;
  renderer.FillCurrentPath(content, 1);
  renderer.PopGraphicsState(content, false);
  return true;
}

// An /OC entry of an XObject or an annotation: a group given by reference,
// or a membership dictionary.
bool OptionalContentShown(const TPDFRenderer& renderer, TPDFObject* oc) {
  auto* membership = As<TPDFDictionary>(ResolveChain(oc));
  // Without an /OC entry that leads to a dictionary there is nothing to hide the object.
  if (!membership) return true;
  std::string type = membership->GetString("Type");
  if (type == "OCMD") return renderer.IsOCMDVisible(*membership);
  // Groups are compared by object and generation number, so this needs the entry as it was before
  // resolving. A group written directly, or one that OCGStates doesn't list, counts as shown.
  auto* group = As<reader::TPDFIndRef>(oc);
  if (type == "OCG" && group != nullptr) {
    for (const reader::TPDFOCGState& state : renderer.OCGStates)
      if (state.Group && state.Group->RefNumber() == group->RefNumber() &&
          state.Group->RefGeneration() == group->RefGeneration() && !state.Visible)
        return false;
  }
  return true;
}

}  // namespace

void TPDFXObjects::DrawXObject(TPDFRenderer& renderer, TInterpretation& content, std::string_view name) {
  if (!content.Visible || content.Resources == nullptr) return;
  auto* xobjects = As<TPDFDictionary>(ResolveChain(content.Resources->GetValue("XObject")));
  if (xobjects == nullptr) return;
  // The entry is kept unresolved as well, since its reference supplies the key for the cache and
  // the list.
  TPDFObject* entry = xobjects->GetValue(name);
  auto* reference = As<reader::TPDFIndRef>(entry);
  auto* stream = As<TPDFStream>(ResolveChain(entry));
  if (stream == nullptr) return;
  TPDFDictionary& dictionary = stream->Dictionary();
  if (!OptionalContentShown(renderer, dictionary.GetValue("OC"))) return;
  std::string subtype = dictionary.GetString("Subtype");
  if (subtype == "Form") {
    DrawForm(renderer, content, *stream);
    return;
  }
  if (subtype != "Image") return;
  images::TPDFImageDecoder* decoder = nullptr;
  std::unique_ptr<images::TPDFImageDecoder> uncached;
  // A stream without a reference gets the key 0, 0, but the lookup and the insertion below both
  // skip it, so such images can't be mistaken for one another.
  std::pair<int, int> key{reference ? reference->RefNumber() : 0, reference ? reference->RefGeneration() : 0};
  if (reference != nullptr) {
    auto found = FImages.find(key);
    if (found != FImages.end()) decoder = found->second.get();
  }
  if (decoder == nullptr) {
    auto fresh = std::make_unique<images::TPDFImageDecoder>(&renderer.ColorManager(), images::GdiPlusImageServices());
    // The budget and the wish to keep the encoded data are in place before the decoder first sees
    // the stream.
    fresh->SetWorkBudget(&renderer.Budget());
    fresh->SetKeepEncoded(ListImages);
    fresh->LoadImageObject(*stream);
    // The failed decoder isn't stored and goes with this return, so a later draw of the same image
    // tries again.
    if (fresh->AllocFailed()) {
      renderer.SetErrorText("Error rendering image");
      return;
    }
    // The raw pointer outlives the moves below: they pass on ownership and leave the decoder
    // itself where it is.
    decoder = fresh.get();
    // Reached on a cache miss, so drawing an image again while it is still cached adds no second
    // entry. The reference text "12 0 R" becomes the key "12.0.R"; an image without a reference
    // has an empty key.
    if (ListImages) {
      std::string keyText = reference != nullptr ? reference->ToText() : std::string();
      std::replace(keyText.begin(), keyText.end(), ' ', '.');
      FListed.push_back({keyText, fresh->EncodedKind(), fresh->Width(), fresh->Height(), fresh->GetEncodedData()});
    }
    if (reference != nullptr) {
      // Trimming has to come before the insertion: clearing the map afterwards could destroy the
      // very decoder that is drawn below.
      TrimImageCache();
      FCacheBytes += fresh->GetEncodedSize();
      FImages[key] = std::move(fresh);
    } else {
      uncached = std::move(fresh);
    }
  }
  renderer.Painter().SetPatternMatrix(renderer.CTM());
  DrawDecoded(renderer, content, *decoder);
}

void TPDFXObjects::TrimImageCache() {
  // Encoded streams are made on the first draw, so the total is counted afresh.
  FCacheBytes = 0;
  for (const auto& [key, cached] : FImages) FCacheBytes += cached->GetEncodedSize();
  // The whole cache goes, not just its oldest images. A total of exactly kCacheLimit stays, and
  // the image about to be added isn't in the sum, so the cache can stand above the limit until the
  // next miss.
  if (FCacheBytes > kCacheLimit) {
    FImages.clear();
    FCacheBytes = 0;
  }
}

void TPDFXObjects::DrawDecoded(TPDFRenderer& renderer, TInterpretation& content, images::TPDFImageDecoder& decoder) {
  const double unitSquare[4] = {0, 0, 1, 1};
  // The area is charged before painting and for both routes below, so a stencil filled through a
  // clip costs the same as an ordinary image.
  renderer.ChargeUserBox(unitSquare, TPDFRenderer::kPaintedPixelsPerUnit);
  // The decoder can paint a stencil in one flat colour only, so a pattern goes through a clip
  // instead. If that is refused, the mask is still drawn below, in FillColor.
  if (decoder.Decoded() && decoder.MaskKind() == images::TMaskKind::Stencil && content.State.FillPattern != nullptr &&
      FillStencilWithPattern(renderer, content, decoder))
    return;
  TPainterSink sink(renderer.Painter(), content.State.FillAlpha);
  decoder.DrawImage(sink, renderer.CTM(), content.State.FillColor);
}

void TPDFXObjects::DrawForm(TPDFRenderer& renderer, TInterpretation& content, TPDFStream& form) {
  TPDFDictionary& dictionary = form.Dictionary();
  const TPDFMatrix saved = renderer.CTM();
  double matrix[6];
  if (Numbers(dictionary.GetValue("Matrix"), 6, matrix)) {
    TPDFMatrix m{matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]};
    // The form's matrix applies first and the CTM after it, taking form space to the caller's
    // space. Without a valid /Matrix the two spaces are the same.
    renderer.CTM() = paint::Multiply(m, renderer.CTM());
  }
  reader::TPDFDictionary* previous = renderer.DefaultResources;
  // The caller's resources are the default while the form runs. Nested forms do the same in turn,
  // and each puts back the value it found.
  renderer.DefaultResources = content.Resources;
  renderer.PushGraphicsState(content);
  // InterpretContent below isn't given the caller's interpretation, so its state has to be passed
  // on here.
  renderer.HandOver(content.State);
  double box[4];
  // The /BBox is in form space, so the clip comes after the matrix, and after the push so that it
  // ends with the form. A form without a valid /BBox is drawn unclipped.
  if (Numbers(dictionary.GetValue("BBox"), 4, box)) renderer.ClipToUserBox(box);
  renderer.InterpretContent(&form, TContentKind::Stream);
  renderer.PopGraphicsState(content, true);
  renderer.DefaultResources = previous;
  // The matrix was applied before the push, so popping can't be relied on to remove it; the copy
  // taken at the start does.
  renderer.CTM() = saved;
}

void TPDFXObjects::DrawInlineImage(TPDFRenderer& renderer, TInterpretation& content,
                                   const images::TPDFInlineImage& image) {
  if (!content.Visible) return;
  // Works on a copy, because the caller's record is constant and the colour space object has to be
  // filled in.
  images::TPDFInlineImage record = image;
  if (!record.ColorSpaceName.empty() && content.Resources != nullptr) {
    if (auto* spaces = As<TPDFDictionary>(ResolveChain(content.Resources->GetValue("ColorSpace"))))
      record.ColorSpaceObject = ResolveChain(spaces->GetValue(record.ColorSpaceName));
  }
  // An inline image has no object number to be cached under, so its decoder lives for this one
  // draw, and it doesn't enter the image list.
  images::TPDFImageDecoder decoder(&renderer.ColorManager(), images::GdiPlusImageServices());
  decoder.SetWorkBudget(&renderer.Budget());
  decoder.LoadInlineImage(record);
  if (decoder.AllocFailed()) {
    renderer.SetErrorText("Error rendering image");
    return;
  }
  renderer.Painter().SetPatternMatrix(renderer.CTM());
  DrawDecoded(renderer, content, decoder);
}

namespace {

// An annotation's /Rect as left, bottom, right, top.
struct TAnnotationBox {
  double Left, Bottom, Right, Top;
};

// The normal appearance, chosen by /AS where there is one for each state.
TPDFStream* NormalAppearance(TPDFDictionary& annotation, TPDFDictionary& appearances) {
  TPDFObject* normal = ResolveChain(appearances.GetValue("N"));
  auto* states = As<TPDFDictionary>(normal);
  // Without states, /N has to be the stream itself; anything else gives nullptr, and nothing is
  // drawn.
  if (!states) return As<TPDFStream>(normal);
  TPDFObject* state = annotation.GetValue("AS");
  // With /AS /On the stream is the On entry of /N. A state that has no entry gives nullptr.
  if (auto* name = As<TPDFName>(state)) return As<TPDFStream>(ResolveChain(states->GetValue(name->GetValue())));
  return As<TPDFStream>(ResolveChain(state));
}

// Runs content with `placement` before the CTM.
void InterpretPlaced(TPDFRenderer& renderer, const TPDFMatrix& placement, TPDFObject* content, TContentKind kind,
                     std::string_view text = {}) {
  const TPDFMatrix saved = renderer.CTM();
  // The placement takes the content's own space to user space and the CTM goes on from there.
  // Restoring the saved copy also drops what the content did to the CTM.
  renderer.CTM() = paint::Multiply(placement, saved);
  renderer.InterpretContent(content, kind, text);
  renderer.CTM() = saved;
}

// The appearance's /BBox, through its /Matrix, is fitted to the box and
// clipped to it.
void DrawAppearance(TPDFRenderer& renderer, TInterpretation& outer, TPDFStream& stream, const TAnnotationBox& box) {
  double bbox[4];
  // Without a /BBox there is nothing to fit to the annotation's box, so the appearance isn't
  // drawn.
  if (!Numbers(stream.Dictionary().GetValue("BBox"), 4, bbox)) return;
  double matrix[6] = {1, 0, 0, 1, 0, 0};
  Numbers(stream.Dictionary().GetValue("Matrix"), 6, matrix);
  TPDFMatrix m{matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]};
  // the box's four corners through the matrix give the transformed box
  double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
  // All four corners are needed because the matrix may rotate: a /BBox of 0 0 100 50 under 0 1 -1
  // 0 0 0 covers x from -50 to 0 and y from 0 to 100.
  for (TPDFPoint corner : {TPDFPoint{bbox[0], bbox[1]}, TPDFPoint{bbox[0], bbox[3]}, TPDFPoint{bbox[2], bbox[1]},
                           TPDFPoint{bbox[2], bbox[3]}}) {
    TPDFPoint p = paint::TransformPoint(m, corner);
    bx0 = std::min(bx0, p.x);
    bx1 = std::max(bx1, p.x);
    by0 = std::min(by0, p.y);
    by1 = std::max(by1, p.y);
  }
  // An empty box would divide by zero below. The test is written as a negation so that a
  // comparison with NaN fails it too.
  if (!(bx1 > bx0 && by1 > by0)) return;
  double sx = (box.Right - box.Left) / (bx1 - bx0);
  double sy = (box.Top - box.Bottom) / (by1 - by0);
  // Scales each axis on its own, then moves left edge to left edge and top to top. Fitting 0 0 100
  // 50 to a /Rect of 10 20 60 45 gives sx = sy = 0.5 and offsets 10 and 45 - 50 * 0.5 = 20.
  TPDFMatrix a{sx, 0, 0, sy, box.Left - bx0 * sx, box.Top - by1 * sy};
  renderer.PushGraphicsState(outer);
  const double clip[4] = {box.Left, box.Bottom, box.Right, box.Top};
  renderer.ClipToUserBox(clip);
  // The order matters: the appearance's matrix first, then the fit, which was computed from the
  // box after that matrix.
  InterpretPlaced(renderer, paint::Multiply(m, a), &stream, TContentKind::Stream);
  renderer.PopGraphicsState(outer, true);
}

// A stamp without appearance: the built-in one that its /Name chooses,
// fitted uniformly and centred in the box.
void DrawBuiltInStamp(TPDFRenderer& renderer, TInterpretation& outer, TPDFDictionary& annotation,
                      const TAnnotationBox& box) {
  auto* name = As<TPDFName>(ResolveChain(annotation.GetValue("Name")));
  std::string content = GetBuiltInStampContent(name != nullptr ? name->GetValue() : "Draft");
  const double width = box.Right - box.Left, height = box.Top - box.Bottom;
  // The smaller ratio makes the stamp fit both ways: with ratios of 2 across and 3 upwards the
  // scale is 2, and the spare height is split evenly below and above.
  double scale = std::min(width / kStampWidth, height / kStampHeight);
  if (!(scale > 0) || content.empty()) return;
  TPDFMatrix placement{scale,
                       0,
                       0,
                       scale,
                       box.Left + (width - kStampWidth * scale) / 2,
                       box.Bottom + (height - kStampHeight * scale) / 2};
  renderer.PushGraphicsState(outer);
  InterpretPlaced(renderer, placement, nullptr, TContentKind::Stamp, content);
  renderer.PopGraphicsState(outer, true);
}

// A link border's colour from /C: gray, RGB or CMYK; none for an empty array.
std::optional<paint::TColor> BorderColour(TPDFRenderer& renderer, TPDFDictionary& annotation) {
  auto* c = As<TPDFArray>(ResolveChain(annotation.GetValue("C")));
  // A missing /C gives the colour value 0, unlike an empty array, for which DrawLinkBorder draws
  // no border.
  if (!c) return 0;
  std::vector<double> v;
  for (int i = 0; i < c->GetCount(); ++i) {
    auto* n = As<TPDFNumeric>(ResolveChain(c->GetItem(i)));
    // An entry that isn't a number counts as 0 instead of being skipped, since the number of
    // entries chooses the colour model.
    v.push_back(n ? n->GetValue() : 0);
  }
  paint::TPDFSimpleColorManager& manager = renderer.ColorManager();
  switch (v.size()) {
    case 0:
      return std::nullopt;
    case 1:
      return paint::GrayToColor(v[0]);
    case 3:
      return manager.RGBToColor({v[0], v[1], v[2]});
    case 4:
      return manager.RGBToColor(manager.CMYKToRGB({v[0], v[1], v[2], v[3]}));
    default:
      return 0;
  }
}

// A link without appearance: its border, from /BS or else /Border, around
// the /Rect as it stands.
void DrawLinkBorder(TPDFRenderer& renderer, TInterpretation& outer, TPDFDictionary& annotation, const double rect[4]) {
  double width = 1;
  std::vector<float> dashes;
  const std::optional<paint::TColor> colour = BorderColour(renderer, annotation);
  auto readDashes = [&](TPDFArray* array) {
    for (int i = 0; array && i < array->GetCount(); ++i) {
      auto* n = As<TPDFNumeric>(ResolveChain(array->GetItem(i)));
      // Dash lengths are rounded to whole units, halves away from zero: 2.5 becomes 3.
      dashes.push_back(static_cast<float>(std::lround(n ? n->GetValue() : 0)));
    }
  };
  // When /BS is present /Border isn't looked at, even for a width that /BS leaves out; the width
  // then stays 1.
  if (auto* style = As<TPDFDictionary>(ResolveChain(annotation.GetValue("BS")))) {
    readDashes(As<TPDFArray>(ResolveChain(style->GetValue("D"))));
    if (auto* w = As<TPDFNumeric>(ResolveChain(style->GetValue("W")))) width = w->GetValue();
  } else if (auto* border = As<TPDFArray>(ResolveChain(annotation.GetValue("Border")))) {
    // The first two entries aren't read. With [0 0 2 [3 2]] the width is 2 and the dashes are 3
    // and 2; an array of fewer than three entries keeps the width of 1.
    if (border->GetCount() > 2) {
      auto* w = As<TPDFNumeric>(ResolveChain(border->GetItem(2)));
      width = w ? w->GetValue() : 0;
    }
    if (border->GetCount() > 3) readDashes(As<TPDFArray>(ResolveChain(border->GetItem(3))));
  }
  if (!colour || width <= 0) return;
  renderer.PushGraphicsState(outer);
  paint::TPDFPicasso& painter = renderer.Painter();
  painter.SetLineWidth(width);
  painter.SetDash(dashes, 0);
  painter.SetStrokeColor(*colour);
  painter.NewPath();
  renderer.AppendUserRectangle(rect);
  painter.StrokePath();
  renderer.PopGraphicsState(outer, true);
}

}  // namespace

void TPDFXObjects::DrawAnnotation(TPDFRenderer& renderer, TPDFDictionary& annotation) {
  double rect[4];
  if (!Numbers(annotation.GetValue("Rect"), 4, rect)) return;
  // An annotation, or its appearance, in hidden optional content is not drawn.
  if (!OptionalContentShown(renderer, annotation.GetValue("OC"))) return;
  // The two corners may come in either order: 200 300 100 250 becomes left 100, bottom 250, right
  // 200, top 300.
  const TAnnotationBox box{std::min(rect[0], rect[2]), std::min(rect[1], rect[3]), std::max(rect[0], rect[2]),
                           std::max(rect[1], rect[3])};
  // An appearance stream without resources of its own uses the page's.
  struct TRestore {
    // Puts the default resources back on every way out of the method, exceptions included.
    TPDFRenderer& Renderer;
    TPDFDictionary* Previous;
    ~TRestore() { Renderer.DefaultResources = Previous; }
  } restore{renderer, renderer.DefaultResources};
  if (!renderer.DefaultResources)
    renderer.DefaultResources = As<TPDFDictionary>(TPDFRenderer::GetInheritedValue(renderer.Page, "Resources"));
  // A fresh interpretation stands in for the surrounding content, so no state left over from the
  // page's own content reaches the annotation.
  TInterpretation outer;
  outer.Resources = renderer.DefaultResources;
  if (auto* appearances = As<TPDFDictionary>(ResolveChain(annotation.GetValue("AP")))) {
    TPDFStream* stream = NormalAppearance(annotation, *appearances);
    if (stream && OptionalContentShown(renderer, stream->Dictionary().GetValue("OC")))
      DrawAppearance(renderer, outer, *stream, box);
    // An /AP dictionary settles the matter: if it yields no stream for the current state, neither
    // a built-in stamp nor a link border takes its place.
    return;
  }
  const std::string subtype = annotation.GetString("Subtype");
  if (subtype == "Stamp") {
    DrawBuiltInStamp(renderer, outer, annotation, box);
  } else if (subtype == "Link") {
    DrawLinkBorder(renderer, outer, annotation, rect);
  }
}

}  // namespace pdf::render
