// The content-stream interpreter: tokens in, painter calls out.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/depth_guard.h"
#include "base/rounding.h"
#include "pdf/paint/function_loader.h"
#include "pdf/reader/filters.h"
#include "pdf/reader/number_text.h"
#include "pdf/reader/syntax.h"
#include "pdf/render/render_error.h"
#include "pdf/render/renderer.h"

namespace pdf::render {

using paint::TPDFPicasso;
using reader::As;
using reader::TPDFArray;
using reader::TPDFDictionary;
using reader::TPDFNumeric;
using reader::TPDFObject;
using reader::TPDFStream;

// The content-stream operators that the interpreter acts on.
enum class TContentOperator : std::uint8_t {
  q,
  Q,
  cm,
  w,
  J,
  j,
  M,
  d,
  gs,
  m,
  l,
  c,
  v,
  y,
  re,
  h,
  S,
  s,
  f,
  // Names that are not valid C++ identifiers are spelled out: fStar stands for f*, Quote for ' and
  // ArrayStart for [.
  fStar,
  B,
  BStar,
  b,
  bStar,
  n,
  W,
  WStar,
  CS,
  cs,
  SC,
  SCN,
  sc,
  scn,
  G,
  RG,
  K,
  g,
  rg,
  k,
  sh,
  Do,
  BI,
  BMC,
  BDC,
  EMC,
  BT,
  Tf,
  Tc,
  Tw,
  Tz,
  TL,
  Ts,
  Tr,
  Td,
  TD,
  Tm,
  TStar,
  Tj,
  TJ,
  Quote,
  DoubleQuote,
  ArrayStart,
  d1,
};

namespace {

using TOp = TContentOperator;

// The operators by what they act on; each group has its own handler.
enum class TOpGroup : std::uint8_t {
  GraphicsState,
  PathConstruction,
  PathPainting,
  Color,
  TextState,
  TextPosition,
  TextShowing,
  Objects,
  MarkedContent,
  Array,
  Glyph,
};

// Forms, appearances, patterns and glyphs nest interpretations; a form that
// draws itself ends here.
constexpr int kNestingLimit = 28;
// q deeper than this saves nothing (real content stays far below; each
// entry holds a copy of the whole state).
constexpr int kMaxStateDepth = 4096;

// One row of the operator table. FindOperator hands out pointers into the constexpr array, so they
// stay valid for the whole run.
struct TOpName {
  std::string_view Name;
  TOp Op;
  TOpGroup Group;
};

using G = TOpGroup;

// Sorted by name for the binary search.
constexpr std::array kOperators = std::to_array<TOpName>({
    {"\"", TOp::DoubleQuote, G::TextShowing},
    {"'", TOp::Quote, G::TextShowing},
    {"B", TOp::B, G::PathPainting},
    {"B*", TOp::BStar, G::PathPainting},
    {"BDC", TOp::BDC, G::MarkedContent},
    {"BI", TOp::BI, G::Objects},
    {"BMC", TOp::BMC, G::MarkedContent},
    {"BT", TOp::BT, G::TextPosition},
    {"CS", TOp::CS, G::Color},
    {"Do", TOp::Do, G::Objects},
    {"EMC", TOp::EMC, G::MarkedContent},
    {"F", TOp::f, G::PathPainting},
    {"G", TOp::G, G::Color},
    {"J", TOp::J, G::GraphicsState},
    {"K", TOp::K, G::Color},
    {"M", TOp::M, G::GraphicsState},
    {"Q", TOp::Q, G::GraphicsState},
    {"RG", TOp::RG, G::Color},
    {"S", TOp::S, G::PathPainting},
    {"SC", TOp::SC, G::Color},
    {"SCN", TOp::SCN, G::Color},
    {"T*", TOp::TStar, G::TextPosition},
    {"TD", TOp::TD, G::TextPosition},
    {"TJ", TOp::TJ, G::TextShowing},
    {"TL", TOp::TL, G::TextState},
    {"Tc", TOp::Tc, G::TextState},
    {"Td", TOp::Td, G::TextPosition},
    {"Tf", TOp::Tf, G::TextState},
    {"Tj", TOp::Tj, G::TextShowing},
    {"Tm", TOp::Tm, G::TextPosition},
    {"Tr", TOp::Tr, G::TextState},
    {"Ts", TOp::Ts, G::TextState},
    {"Tw", TOp::Tw, G::TextState},
    {"Tz", TOp::Tz, G::TextState},
    {"W", TOp::W, G::PathPainting},
    {"W*", TOp::WStar, G::PathPainting},
    {"[", TOp::ArrayStart, G::Array},
    {"b", TOp::b, G::PathPainting},
    {"b*", TOp::bStar, G::PathPainting},
    {"c", TOp::c, G::PathConstruction},
    {"cm", TOp::cm, G::GraphicsState},
    {"cs", TOp::cs, G::Color},
    {"d", TOp::d, G::GraphicsState},
    {"d1", TOp::d1, G::Glyph},
    {"f", TOp::f, G::PathPainting},
    {"f*", TOp::fStar, G::PathPainting},
    {"g", TOp::g, G::Color},
    {"gs", TOp::gs, G::GraphicsState},
    {"h", TOp::h, G::PathConstruction},
    {"j", TOp::j, G::GraphicsState},
    {"k", TOp::k, G::Color},
    {"l", TOp::l, G::PathConstruction},
    {"m", TOp::m, G::PathConstruction},
    {"n", TOp::n, G::PathPainting},
    {"q", TOp::q, G::GraphicsState},
    {"re", TOp::re, G::PathConstruction},
    {"rg", TOp::rg, G::Color},
    {"s", TOp::s, G::PathPainting},
    {"sc", TOp::sc, G::Color},
    {"scn", TOp::scn, G::Color},
    {"sh", TOp::sh, G::Objects},
    {"v", TOp::v, G::PathConstruction},
    {"w", TOp::w, G::GraphicsState},
    {"y", TOp::y, G::PathConstruction},
});

// Binary search over kOperators, so a new row must go in at its byte order: upper case sorts
// before "[", and "[" before lower case. A row out of order may be missed, and its operator would
// then be pushed as an operand.
const TOpName* FindOperator(std::string_view token) {
  auto it = std::lower_bound(kOperators.begin(), kOperators.end(), token,
                             [](const TOpName& a, std::string_view b) { return a.Name < b; });
  // lower_bound gives the first name not less than the token, hence the equality test: "Do1" lands
  // on "EMC" and must yield null.
  return it == kOperators.end() || it->Name != token ? nullptr : &*it;
}

// A NaN or infinite operand becomes 0. The clamp to one billion either way keeps the value within
// the range of a 32-bit int before it is converted.
int RoundOperand(double v) { return std::isfinite(v) ? base::RoundHalfEvenInt(std::clamp(v, -1e9, 1e9)) : 0; }

// An annotation flagged NoRotate keeps its upright look on a rotated page:
// its appearance turns back about the upper-left corner of its /Rect, which
// stays where the page put it.
TPDFMatrix NoRotateMatrix(const TPDFDictionary& annotation, int rotation) {
  double rect[4];
  // An unrotated page, or a /Rect that cannot be read as four numbers, leaves the appearance as it
  // is.
  if (rotation == 0 || !paint::ReadExactNumbers(annotation.GetValue("Rect"), rect, 4)) return paint::kIdentityMatrix;
  // /Rect may name any two opposite corners, so the upper-left one is taken from the smaller x and
  // the larger y.
  const double x = std::min(rect[0], rect[2]), y = std::max(rect[1], rect[3]);
  // The inverse of the page rotation's linear part.
  TPDFMatrix back = rotation == 90    ? TPDFMatrix{0, 1, -1, 0, 0, 0}
                    : rotation == 180 ? TPDFMatrix{-1, 0, 0, -1, 0, 0}
                                      : TPDFMatrix{0, -1, 1, 0, 0, 0};
  // Move the corner to the origin, turn, move back. With rotation 90 and the corner at (100, 700),
  // the point (110, 700) goes to (10, 0), then (0, 10), then (100, 710), while the corner itself
  // stays put. The destination is also an operand in these calls, so MultiplyMatrix has to allow
  // that.
  TPDFMatrix m{1, 0, 0, 1, -x, -y};
  paint::MultiplyMatrix(m, m, back);
  paint::MultiplyMatrix(m, m, {1, 0, 0, 1, x, y});
  return m;
}

// Operands come off the stack last first, so f is popped before a. The named variables matter:
// popping inside the braces would run left to right and reverse the matrix. For "1 0 0 1 50 20"
// the first pop gives 20 as f.
TPDFMatrix PopMatrix(TOperandStack& operands) {
  double f = operands.PopNumber(), e = operands.PopNumber(), d = operands.PopNumber(), c = operands.PopNumber(),
         b = operands.PopNumber(), a = operands.PopNumber();
  return {a, b, c, d, e, f};
}

// SCN and scn in a Pattern space: each selects its own pattern, whose name
// comes first among the operands.
// The space reads "Pattern", "|" and the underlying space where one is
// given, then ":" and the pattern's name.
void SelectPattern(std::string& space, TOperandStack& operands) {
  // Outside a Pattern space nothing is popped, so all operands remain for the colour components.
  if (space.rfind("Pattern", 0) != 0) return;
  std::string_view name = operands.PopText();
  // Any earlier pattern name is cut off at the colon before the new one is added:
  // "Pattern|DeviceRGB:P1" with the operand "/P2" becomes "Pattern|DeviceRGB:P2". The name is
  // popped here, ahead of the components that lie below it.
  space = space.substr(0, space.find(':')) + ":" + std::string(name.empty() || name[0] != '/' ? name : name.substr(1));
}

// T*, and ' and " before they show: the start of the next line.
void NextTextLine(TPDFGraphicsState& s) {
  // The shift is applied in the line's own space, from the start of the line rather than from
  // where the last text ended. With Leading 12, a line starting at (72, 700) under an unscaled
  // matrix is followed by one at (72, 688).
  paint::MultiplyMatrix(s.TextLineMatrix, {1, 0, 0, 1, 0, -s.Leading}, s.TextLineMatrix);
  s.TextMatrix = s.TextLineMatrix;
}

}  // namespace

// Text passed in by the caller wins over the object. Otherwise the source depends on the object: a
// string for a stamp, the stream itself, or the /Contents of a dictionary, which may be one stream
// or an array of them. An object of another type gives empty text, not an error.
std::string TPDFRenderer::LoadContentText(TPDFObject* content, TContentKind kind, std::string_view given) {
  if (!given.empty()) return std::string(given);
  if (kind == TContentKind::Stamp) {
    auto* text = As<reader::TPDFString>(content);
    return text ? text->GetValue() : std::string();
  }
  // Decoded bytes are work before any token is read: a few bytes of
  // compressed data may stand for hundreds of megabytes, read again at every
  // use of a form.
  auto decoded = [this](const TPDFStream& stream) {
    std::string data = stream.GetDecodedData();
    FBudget->Charge(data.size() / kContentBytesPerUnit);
    return data;
  };
  if (auto* stream = As<TPDFStream>(content)) return decoded(*stream);
  auto* dictionary = As<TPDFDictionary>(content);
  if (!dictionary) return {};
  TPDFObject* contents = dictionary->GetValue("Contents", true);
  if (auto* stream = As<TPDFStream>(contents)) return decoded(*stream);
  std::string text;
  if (auto* array = As<TPDFArray>(contents))
    for (int i = 0; i < array->GetCount(); ++i)
      if (auto* part = As<TPDFStream>(array->GetResolvedItem(i))) {
        // Each part is strictly shorter than the room left, so the text with its added space never
        // exceeds kMaxDecodedSize and the subtraction below cannot drop under zero.
        const std::string data = decoded(*part);
        // The parts together are held to the size of one decoded stream.
        if (data.size() >= reader::kMaxDecodedSize - text.size()) throw ERenderError("page contents too large");
        text += data;
        // The space keeps the last token of one part apart from the first of the next: "10" and
        // "20 l" would otherwise read as "1020 l".
        text += ' ';
      }
  return text;
}

// Picks the dictionary in which the content's resource names are looked up. The result may be
// null, and a stamp has none at all.
TPDFDictionary* TPDFRenderer::ResourcesFor(TPDFObject* content, TContentKind kind) {
  if (kind == TContentKind::Stamp) return nullptr;
  if (auto* stream = As<TPDFStream>(content)) {
    if (auto* own = As<TPDFDictionary>(GetInheritedValue(&stream->Dictionary(), "Resources"))) return own;
    std::string type = stream->Dictionary().GetTypeName();
    // A stream without resources of its own borrows the defaults if it is untyped or an XObject;
    // one of another type gets null.
    return type.empty() || type == "XObject" ? DefaultResources : nullptr;
  }
  auto* dictionary = As<TPDFDictionary>(content);
  if (!dictionary) return nullptr;
  // For a glyph given as a dictionary, only its direct /Resources entry is asked for before the
  // defaults; the page case below uses the inherited value.
  if (kind == TContentKind::Glyph) {
    auto* own = dictionary->Get<TPDFDictionary>("Resources");
    return own ? own : DefaultResources;
  }
  return As<TPDFDictionary>(GetInheritedValue(dictionary, "Resources"));
}

// Runs one piece of content from loading to clean-up. The caller sets FCTM beforehand, and it
// becomes the starting matrix; this method does not put it back afterwards. Standard exceptions
// from loading or running end up in FErrorText instead of reaching the caller, and whatever was
// painted before the failure stays.
void TPDFRenderer::InterpretContent(TPDFObject* content, TContentKind kind, std::string_view contentText) {
  const bool reentrant = kind == TContentKind::Stream || kind == TContentKind::Glyph;
  // Content that is already running is left without an error, so when form A draws B and B draws
  // A, the second A does nothing.
  if (reentrant && std::find(FRunning.begin(), FRunning.end(), content) != FRunning.end()) return;
  FErrorText.clear();
  TInterpretation c;
  // Room made in advance; c.Depth, not the size of the vector, tells how many saved states are in
  // use.
  c.Stack.resize(100);
  c.Resources = ResourcesFor(content, kind);
  std::string text;
  try {
    text = LoadContentText(content, kind, contentText);
  } catch (const std::exception& error) {
    FErrorText = std::string("Rendering exception: ") + error.what();
    return;
  }
  TContentTokenizer tokens(text);
  // The tokenizer is a local of this call, so c must not be used after it returns.
  c.Tokens = &tokens;
  // The handed-over state serves one interpretation. The flag is cleared before any operator runs,
  // so content nested inside this one does not pick it up again.
  if (FHandOverSet) {
    FHandOverSet = false;
    c.State = FHandOver;
  }
  // These fields are set after the hand-over because they belong to this content: text starts from
  // the identity, and both matrices from the current FCTM.
  c.State.TextMatrix = c.State.TextLineMatrix = paint::kIdentityMatrix;
  // PatternBase keeps the matrix the content began with. The cm operator changes CTM but not this
  // field, so patterns stay anchored while the content moves its own space.
  c.State.CTM = c.State.PatternBase = FCTM;
  if (FCellPaint) {
    // The colour goes into the state before PaintInFillColour is called with it, the same call
    // that d1 makes.
    c.State.FillColor = *FCellPaint;
    c.State.FillPattern = nullptr;
    PaintInFillColour(c);
  }
  // Paired with the pop below, which is also reached when RunOperators throws a standard
  // exception, since that is caught in between.
  if (reentrant) FRunning.push_back(content);
  try {
    base::TDepthGuard guard(FNesting, kNestingLimit);
    if (kind != TContentKind::Page) FBudget->Charge(kInterpretationCost);
    RunOperators(c);
  } catch (const std::exception& error) {
    // The position is reported counting from 1, so a tokenizer position of 41 reads as 42.
    FErrorText = std::string("Rendering exception: ") + error.what() + "\r\nToken position " +
                 std::to_string(tokens.Position() + 1);
  }
  if (reentrant) FRunning.pop_back();
  // States that no Q popped give back their clips.
  for (int i = 0; FPainter && i < c.Depth; ++i)
    FPainter->ReleaseClipRegion(c.Stack[static_cast<std::size_t>(i)].SavedClip);
  // Annotations come after the page's content and so lie on top of it. A page that ended with an
  // error gets none.
  if (FErrorText.empty() && kind == TContentKind::Page)
    if (auto* page = As<TPDFDictionary>(content)) DrawAnnotations(*page);
}

// Draws the page's annotations in array order. FCTM is set afresh for each one, because drawing
// the previous one may have changed it.
void TPDFRenderer::DrawAnnotations(TPDFDictionary& page) {
  auto* annots = page.Get<TPDFArray>("Annots");
  if (!annots || !XObjects) return;
  // Seals and stamps must not be cut by the page's last clip.
  FPainter->ResetClip();
  for (int i = 0; i < annots->GetCount(); ++i) {
    // Just indirect references are followed; a dictionary written directly into the array is
    // passed over.
    auto* reference = As<reader::TPDFIndRef>(annots->GetItem(i));
    auto* annotation = reference ? As<TPDFDictionary>(reference->Resolve()) : nullptr;
    if (!annotation) continue;
    // A spent budget ends the whole loop, while an exception below costs one annotation.
    if (FBudget->Spent()) return;
    auto* flagValue = annotation->Get<TPDFNumeric>("F");
    int flags = flagValue ? flagValue->GetIntValue() : 0;
    FCTM = FBaseMatrix;
    if (flags & (2 | 32)) continue;  // Hidden, NoView
    // The turn comes first, in the page's user space where /Rect is given, and the base matrix
    // then takes the result to the device. A flag value of 20, which is 16 + 4, passes the test
    // above and is turned here.
    if (flags & 16) FCTM = paint::Multiply(NoRotateMatrix(*annotation, FRotation), FBaseMatrix);
    try {
      FBudget->Charge(kInterpretationCost);
      XObjects->DrawAnnotation(*this, *annotation);
    } catch (const std::exception& error) {
      // One broken annotation does not keep the others from drawing.
      FErrorText = std::string("Rendering exception: ") + error.what();
    }
  }
}

void TPDFRenderer::RunOperators(TInterpretation& c) {
  for (;;) {
    std::string_view token = c.Tokens->Next();
    // An empty token marks the end of the content.
    if (token.empty()) return;
    // Each token costs at least one unit, so content that paints nothing still uses up the budget,
    // and a long token costs more.
    FBudget->Charge(1 + token.size() / kBytesPerUnit);
    Dispatch(c, token);
  }
}

// Charges for the pixels of a box in device space, cut to the bitmap when there is one. On a
// bitmap of 80 by 60, the box from (-50, 0) to (100, 40) counts as 80 * 40 = 3200 pixels. Without
// a bitmap the box counts in full.
void TPDFRenderer::ChargeDeviceBox(double x0, double y0, double x1, double y1, double pixelsPerUnit) {
  if (FBitmap.Width() > 0) {
    x0 = std::max(x0, 0.0), y0 = std::max(y0, 0.0);
    x1 = std::min(x1, static_cast<double>(FBitmap.Width())), y1 = std::min(y1, static_cast<double>(FBitmap.Height()));
  }
  const double pixels = (x1 - x0) * (y1 - y0);
  // Both sides are tested separately because two negative ones would multiply to a positive area.
  // The upper bound keeps the conversion to an unsigned integer in range.
  if (x1 > x0 && y1 > y0 && std::isfinite(pixels))
    FBudget->Charge(static_cast<std::uint64_t>(std::min(pixels / pixelsPerUnit, 1e15)));
}

// All four corners are transformed, since under a rotation two opposite ones do not give the
// extent. A 10 by 10 square turned by 45 degrees is charged as its bounding box, 200 pixels.
void TPDFRenderer::ChargeUserBox(const double box[4], double pixelsPerUnit) {
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (TPDFPoint corner :
       {TPDFPoint{box[0], box[1]}, TPDFPoint{box[0], box[3]}, TPDFPoint{box[2], box[1]}, TPDFPoint{box[2], box[3]}}) {
    const TPDFPoint p = TransformPoint(corner);
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  ChargeDeviceBox(x0, y0, x1, y1, pixelsPerUnit);
}

// Estimates the cost of painting from the path's bounds within the clip. It is called before
// painting, while the painter still holds the path; without bounds nothing is charged.
void TPDFRenderer::ChargePainting(const TPDFGraphicsState& s, bool fill, bool stroke) {
  double x0, y0, x1, y1;
  if (!FPainter->PathBoundsInClip(x0, y0, x1, y1)) return;
  if (fill) ChargeDeviceBox(x0, y0, x1, y1, kPaintedPixelsPerUnit);
  if (stroke) {
    // The square root of the matrix's determinant is the mean scale from user space to pixels, and
    // a line counts as at least one pixel wide.
    const double pen = std::max(1.0, s.LineWidth * std::sqrt(std::fabs(FCTM.a * FCTM.d - FCTM.b * FCTM.c)));
    // A stroke is costed as the outline of the bounds times the pen. Bounds of 100 by 50 with
    // LineWidth 2 and a scale of 1.5 give 2 * 150 * 3 = 900 pixels.
    const double edges = 2 * ((x1 - x0) + (y1 - y0)) * pen;
    if (std::isfinite(edges))
      FBudget->Charge(static_cast<std::uint64_t>(std::min(edges / kPaintedPixelsPerUnit, 1e15)));
  }
}

// Hidden content ends its path the way n does, so the path does not run on into what follows.
// Clearing PathOpen makes the next m or re start a new one.
void TPDFRenderer::PaintPath(TInterpretation& c, void (TPDFPicasso::*paint)()) {
  if (c.Visible)
    (FPainter->*paint)();
  else
    FPainter->EndPath();
  c.PathOpen = false;
}

void TPDFRenderer::FillCurrentPath(TInterpretation& c, int rule) {
  if (c.Visible) ChargePainting(c.State, true, false);
  // The two shortcuts are tried in order, and hidden content skips them. When one of them returns
  // true it has dealt with the fill, and neither PrepareFill nor PaintPath runs.
  if (c.Visible && (FillWithTilesDirectly(c, rule) || FillWithinShadingBox(c, rule))) return;
  PrepareFill(c.State, rule);
  PaintPath(c, &TPDFPicasso::FillPath);
}

// Image data is binary and cannot be read as tokens, so the raw text is scanned from the current
// position instead.
void TPDFRenderer::SkipInlineImage(TInterpretation& c) {
  std::string_view text = c.Tokens->Text();
  std::size_t at = c.Tokens->Position();
  images::TPDFInlineImage image;
  const bool found = images::SkipInlineImage(text, at, image, c.Resources);
  // The tokenizer moves on even when no image was found or it is not drawn; otherwise it would go
  // on reading at the image's own bytes.
  c.Tokens->SetPosition(at);
  if (found && XObjects && c.Visible) XObjects->DrawInlineImage(*this, c, image);
}

void TPDFRenderer::Dispatch(TInterpretation& c, std::string_view token) {
  const TOpName* entry = FindOperator(token);
  // Whatever is not in the table becomes an operand, operators without a row such as ET included.
  // Operators take their operands from the top of the stack, so older leftovers lie beneath them.
  if (!entry) {
    c.Operands.Push(token);
    return;
  }
  switch (entry->Group) {
    case TOpGroup::GraphicsState:
      return RunGraphicsStateOperator(c, entry->Op);
    case TOpGroup::PathConstruction:
      return RunPathConstructionOperator(c, entry->Op);
    case TOpGroup::PathPainting:
      return RunPathPaintingOperator(c, entry->Op);
    case TOpGroup::Color:
      return RunColorOperator(c, entry->Op);
    case TOpGroup::TextState:
      return RunTextStateOperator(c, entry->Op);
    case TOpGroup::TextPosition:
      return RunTextPositionOperator(c, entry->Op);
    case TOpGroup::TextShowing:
      return RunTextShowingOperator(c, entry->Op);
    case TOpGroup::Objects:
      return RunObjectOperator(c, entry->Op);
    case TOpGroup::MarkedContent:
      return RunMarkedContentOperator(c, entry->Op);
    case TOpGroup::Array:
      return ReadArrayOperands(c);
    case TOpGroup::Glyph:
      return PaintInFillColour(c);  // d1
  }
}

void TPDFRenderer::RunGraphicsStateOperator(TInterpretation& c, TOp op) {
  TPDFGraphicsState& s = c.State;
  TOperandStack& o = c.Operands;
  switch (op) {
    case TOp::q:
      // A q beyond the limit is counted, not saved, so that its Q does not pop an older state.
      // After 4098 q the first two Q merely lower the count, and the third restores a state.
      if (c.Depth >= kMaxStateDepth) {
        ++c.UnsavedStates;
        return;
      }
      return PushGraphicsState(c);
    case TOp::Q:
      if (c.UnsavedStates > 0) {
        --c.UnsavedStates;
        return;
      }
      return PopGraphicsState(c, true);
    case TOp::cm:
      // The new matrix goes on the left, so it acts in the current user space: under a scale of 2,
      // "1 0 0 1 10 0 cm" moves the origin by 20 device units. FCTM and the state's CTM must stay
      // equal, hence the copy.
      paint::MultiplyMatrix(FCTM, PopMatrix(o), FCTM);
      s.CTM = FCTM;
      return;
    case TOp::w: {
      double width = o.PopNumber();
      // Width 0 asks for the thinnest line, taken as one dot at the current Resolution: at 72 that
      // is a width of 1.
      s.LineWidth = width == 0 ? 72 / Resolution : width;
      return;
    }
    case TOp::J:
      s.LineCap = RoundOperand(o.PopNumber());
      return;
    case TOp::j:
      s.LineJoin = RoundOperand(o.PopNumber());
      return;
    case TOp::M:
      s.MiterLimit = o.PopNumber();
      return;
    case TOp::d: {
      // The phase is written after the array and so comes off first. For "[3 2] 1 d" it is 1, and
      // ItemCount, left by ReadArrayOperands, says that two items follow.
      s.DashPhase = o.PopNumber();
      std::size_t n = static_cast<std::size_t>(std::max(c.ItemCount, 0));
      std::vector<std::string_view> items = o.PopItems(n);
      s.DashArray.clear();
      // A list of odd length is stored twice so that dashes and gaps pair up: [3] becomes 3 3. An
      // empty list leaves DashArray empty, a solid line.
      for (int pass = 0; pass < (items.size() % 2 == 1 ? 2 : 1); ++pass)
        for (std::string_view item : items) s.DashArray.push_back(reader::ParsePDFNumber(item));
      // Reset so that a later d or TJ without an array of its own does not take this count.
      c.ItemCount = 0;
      return;
    }
    case TOp::gs:
      return ApplyExtGState(c, o.PopText());
    default:
      return;
  }
}

void TPDFRenderer::RunPathConstructionOperator(TInterpretation& c, TOp op) {
  TPDFGraphicsState& s = c.State;
  TOperandStack& o = c.Operands;
  // Points go to device space as they are read, so a later cm does not move the part of the path
  // already built. CurrentPoint is kept in device space too.
  auto point = [&](double x, double y) { return TransformPoint({x, y}); };
  auto beginPath = [&] {
    // A second m or re within the same path must not call NewPath, which would start over instead
    // of adding a subpath.
    if (!c.PathOpen) {
      c.PathOpen = true;
      FPainter->NewPath();
    }
  };
  switch (op) {
    case TOp::m: {
      double y0 = o.PopNumber(), x0 = o.PopNumber();
      beginPath();
      TPDFPoint p = point(x0, y0);
      FPainter->MoveTo(p.x, p.y);
      s.CurrentPoint = p;
      return;
    }
    case TOp::l: {
      double y0 = o.PopNumber(), x0 = o.PopNumber();
      TPDFPoint p = point(x0, y0);
      // A zero-length segment is nudged so that round caps still paint a dot.
      if (p.x != s.CurrentPoint.x || p.y != s.CurrentPoint.y)
        FPainter->LineTo(p.x, p.y);
      else
        FPainter->LineTo(p.x - s.LineWidth / 100, p.y - s.LineWidth / 100);
      // The point without the nudge is kept, so that shifts do not add up over several zero-length
      // segments.
      s.CurrentPoint = p;
      return;
    }
    case TOp::c: {
      double y3 = o.PopNumber(), x3 = o.PopNumber(), y2 = o.PopNumber(), x2 = o.PopNumber(), y1 = o.PopNumber(),
             x1 = o.PopNumber();
      TPDFPoint p1 = point(x1, y1), p2 = point(x2, y2), p3 = point(x3, y3);
      FPainter->CurveTo(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
      s.CurrentPoint = p3;
      return;
    }
    case TOp::v: {
      double y3 = o.PopNumber(), x3 = o.PopNumber(), y2 = o.PopNumber(), x2 = o.PopNumber();
      // The current point serves as the first control point, already in device space, so it is not
      // transformed again.
      TPDFPoint p0 = s.CurrentPoint, p2 = point(x2, y2), p3 = point(x3, y3);
      FPainter->CurveTo(p0.x, p0.y, p2.x, p2.y, p3.x, p3.y);
      s.CurrentPoint = p3;
      return;
    }
    case TOp::y: {
      double y3 = o.PopNumber(), x3 = o.PopNumber(), y1 = o.PopNumber(), x1 = o.PopNumber();
      TPDFPoint p1 = point(x1, y1), p3 = point(x3, y3);
      // The end point doubles as the second control point.
      FPainter->CurveTo(p1.x, p1.y, p3.x, p3.y, p3.x, p3.y);
      s.CurrentPoint = p3;
      return;
    }
    case TOp::re: {
      double h = o.PopNumber(), w = o.PopNumber(), y0 = o.PopNumber(), x0 = o.PopNumber();
      beginPath();
      // Each corner is transformed on its own because a rotated or skewed rectangle is no longer
      // upright on the device. "10 20 30 40 re" visits (10, 20), (40, 20), (40, 60) and (10, 60).
      TPDFPoint a = point(x0, y0), b = point(x0 + w, y0), cc = point(x0 + w, y0 + h), d = point(x0, y0 + h);
      FPainter->MoveTo(a.x, a.y);
      FPainter->LineTo(b.x, b.y);
      FPainter->LineTo(cc.x, cc.y);
      FPainter->LineTo(d.x, d.y);
      FPainter->ClosePath();
      s.CurrentPoint = a;
      return;
    }
    case TOp::h:
      FPainter->ClosePath();
      // The start of the subpath is not recorded here, so the painter is asked where closing has
      // led.
      s.CurrentPoint = FPainter->CurrentPoint();
      return;
    default:
      return;
  }
}

// Fill rules: 1 nonzero winding (f, B, b, W), 2 even-odd (the starred forms).
void TPDFRenderer::RunPathPaintingOperator(TInterpretation& c, TOp op) {
  TPDFGraphicsState& s = c.State;
  // n and W paint nothing
  if (op != TOp::n && op != TOp::W && op != TOp::WStar) FBudget->Charge(kPaintingCost);
  switch (op) {
    case TOp::S:
    case TOp::s:
      if (c.Visible) ChargePainting(s, false, true);
      PrepareStroke(s);
      // The lowercase form closes the path before it is stroked, so the closing edge is drawn and
      // joined too.
      if (op == TOp::s) FPainter->ClosePath();
      return PaintPath(c, &TPDFPicasso::StrokePath);
    case TOp::f:
    case TOp::fStar:
      return FillCurrentPath(c, op == TOp::f ? 1 : 2);
    case TOp::B:
    case TOp::BStar:
    case TOp::b:
    case TOp::bStar: {
      const int rule = op == TOp::B || op == TOp::b ? 1 : 2;
      if (c.Visible) ChargePainting(s, true, true);
      // Closing comes before the tile shortcut, so that both ways of painting see the same path.
      if (op == TOp::b || op == TOp::bStar) FPainter->ClosePath();
      if (c.Visible && FillWithTilesDirectly(c, rule, true)) return;
      PrepareStroke(s);
      PrepareFill(s, rule);
      return PaintPath(c, &TPDFPicasso::FillAndStrokePath);
    }
    case TOp::n:
      FPainter->EndPath();
      c.PathOpen = false;
      return;
    case TOp::W:
    case TOp::WStar: {
      double x0, y0, x1, y1;
      if (FPainter->PathBoundsInClip(x0, y0, x1, y1)) ChargeDeviceBox(x0, y0, x1, y1, kClippedPixelsPerUnit);
      // The path stays open here: it is still needed by the painting operator that follows, as in
      // "W n" or "W f". Hidden content requests its clip as well, since it also bounds what comes
      // later.
      FPainter->RequestClip(op == TOp::W ? 1 : 2);
      return;
    }
    default:
      return;
  }
}

void TPDFRenderer::RunColorOperator(TInterpretation& c, TOp op) {
  TPDFGraphicsState& s = c.State;
  // After d1 a glyph's colour comes from where it is shown: its operands
  // are used up, but no space changes.
  auto setSpace = [&](std::string& space, const char* device) {
    if (!c.UncolouredGlyph) space = device;
  };
  switch (op) {
    case TOp::CS:
      s.StrokeColorSpace = ResolveColorSpace(c, c.Operands.PopText());
      // Choosing a space also resets the colour; otherwise components meant for the old space
      // would be read in the new one.
      if (!c.UncolouredGlyph) InitialColor(s.StrokeColorSpace, s.StrokeColor);
      return;
    case TOp::cs:
      s.FillColorSpace = ResolveColorSpace(c, c.Operands.PopText());
      if (!c.UncolouredGlyph) InitialColor(s.FillColorSpace, s.FillColor);
      return;
    case TOp::SC:
      return ApplyStrokeColor(c);
    case TOp::sc:
      return ApplyFillColor(c);
    case TOp::SCN:
      if (c.UncolouredGlyph) return;
      // The pattern's name lies on top of the operands, so it must be taken before
      // ApplyStrokeColor deals with the components.
      SelectPattern(s.StrokeColorSpace, c.Operands);
      return ApplyStrokeColor(c);
    case TOp::scn:
      if (c.UncolouredGlyph) return;
      SelectPattern(s.FillColorSpace, c.Operands);
      return ApplyFillColor(c);
    case TOp::G:
      // The space is stored first because ApplyStrokeColor receives nothing but c and has to find
      // it in the state.
      setSpace(s.StrokeColorSpace, "DeviceGray");
      return ApplyStrokeColor(c);
    case TOp::RG:
      setSpace(s.StrokeColorSpace, "DeviceRGB");
      return ApplyStrokeColor(c);
    case TOp::K:
      setSpace(s.StrokeColorSpace, "DeviceCMYK");
      return ApplyStrokeColor(c);
    case TOp::g:
      setSpace(s.FillColorSpace, "DeviceGray");
      return ApplyFillColor(c);
    case TOp::rg:
      setSpace(s.FillColorSpace, "DeviceRGB");
      return ApplyFillColor(c);
    case TOp::k:
      setSpace(s.FillColorSpace, "DeviceCMYK");
      return ApplyFillColor(c);
    default:
      return;
  }
}

void TPDFRenderer::RunTextStateOperator(TInterpretation& c, TOp op) {
  TPDFGraphicsState& s = c.State;
  TOperandStack& o = c.Operands;
  switch (op) {
    case TOp::Tf:
      // In "/F1 12 Tf" the size lies on top. Both fields are set before SelectFont, which reads
      // the font's name and size from the state.
      s.FontSize = o.PopNumber();
      s.FontName = std::string(o.PopText());
      if (Text) Text->SelectFont(*this, c);
      return;
    case TOp::Tc:
      s.CharSpacing = o.PopNumber();
      return;
    case TOp::Tw:
      s.WordSpacing = o.PopNumber();
      return;
    case TOp::Tz:
      s.HorizontalScaling = o.PopNumber();
      return;
    case TOp::TL:
      s.Leading = o.PopNumber();
      return;
    case TOp::Ts:
      s.Rise = o.PopNumber();
      return;
    case TOp::Tr:
      s.RenderMode = RoundOperand(o.PopNumber());
      return;
    default:
      return;
  }
}

void TPDFRenderer::RunTextPositionOperator(TInterpretation& c, TOp op) {
  TPDFGraphicsState& s = c.State;
  TOperandStack& o = c.Operands;
  switch (op) {
    case TOp::BT:
      s.TextMatrix = s.TextLineMatrix = paint::kIdentityMatrix;
      return;
    case TOp::Td:
    case TOp::TD: {
      double ty = o.PopNumber(), tx = o.PopNumber();
      // TD also sets the leading: "0 -14 TD" makes it 14, so a later T* goes down by the same
      // step.
      if (op == TOp::TD) s.Leading = -ty;
      // The offset counts from the start of the current line, not from the end of the text shown
      // on it.
      paint::MultiplyMatrix(s.TextLineMatrix, {1, 0, 0, 1, tx, ty}, s.TextLineMatrix);
      s.TextMatrix = s.TextLineMatrix;
      return;
    }
    case TOp::Tm:
      // Tm replaces both matrices; it does not build on the previous ones.
      s.TextMatrix = s.TextLineMatrix = PopMatrix(o);
      return;
    case TOp::TStar:
      return NextTextLine(s);
    default:
      return;
  }
}

void TPDFRenderer::RunTextShowingOperator(TInterpretation& c, TOp op) {
  TPDFGraphicsState& s = c.State;
  TOperandStack& o = c.Operands;
  FBudget->Charge(kPaintingCost);
  if (op == TOp::TJ) {
    // An empty array shows nothing and leaves the stack alone.
    if (c.ItemCount <= 0) return;
    std::vector<std::string_view> items = o.PopItems(static_cast<std::size_t>(c.ItemCount));
    // a glyph or so for each byte shown
    for (std::string_view item : items) FBudget->Charge(item.size());
    if (Text) Text->ShowText(*this, c, items);
    return;
  }
  // Tj, ' and "
  if (op != TOp::Tj) NextTextLine(s);
  std::string_view text = o.PopText();
  if (op == TOp::DoubleQuote) {
    // The spacings are written before the string, word spacing first, so they come off in reverse:
    // "2 0.5 (Hi)" gives CharSpacing 0.5 and WordSpacing 2. They are set before ShowText so that
    // they apply to this very string.
    s.CharSpacing = o.PopNumber();
    s.WordSpacing = o.PopNumber();
  }
  c.ItemCount = 1;
  FBudget->Charge(text.size());
  // The span points at a local variable, so the handler may use it just during the call.
  if (Text && !text.empty()) Text->ShowText(*this, c, std::span<const std::string_view>(&text, 1));
}

void TPDFRenderer::RunObjectOperator(TInterpretation& c, TOp op) {
  TOperandStack& o = c.Operands;
  FBudget->Charge(kPaintingCost);
  switch (op) {
    case TOp::sh:
      return PaintShading(c, o.PopText());
    case TOp::Do:
      if (XObjects && c.Visible) {
        std::string_view name = o.PopText();
        // The slash goes before decoding, so that an encoded #2F at the start of a name is not
        // mistaken for it. "/Im#31" becomes "Im1".
        if (!name.empty() && name[0] == '/') name.remove_prefix(1);
        std::string decoded = reader::DecodeNameText(name);
        XObjects->DrawXObject(*this, c, decoded);
      } else {
        // The name is taken off even when nothing is drawn, so that it does not stay behind as an
        // operand.
        o.PopText();
      }
      return;
    case TOp::BI:
      return SkipInlineImage(c);
    default:
      return;
  }
}

void TPDFRenderer::PaintShading(TInterpretation& c, std::string_view name) {
  // The shading paints the clip area; the fill state stays as it was.
  const paint::TPDFPattern* shading = FindPattern(c, name);
  // Shadings of a kind other than axial, unknown names and hidden content end here without an
  // error.
  if (!shading || shading->Kind != paint::TPatternKind::Axial || !c.Visible) return;
  TPDFGraphicsState painted = c.State;
  painted.FillPattern = shading;
  // A shading painted by sh lies in the user space of the moment, whereas a pattern fill uses the
  // space its content began with.
  painted.PatternBase = FCTM;
  // The push and the pop enclose the clip to the shading's box, so it does not reach later
  // content. If a step between them throws, InterpretContent releases the clip of the state left
  // on the stack.
  PushGraphicsState(c);
  if (shading->HasShadingBox) ClipToUserBox(shading->BBox);
  PrepareFill(painted, 1);
  // The clip's own extent is not used for the charge; the whole bitmap is counted.
  ChargeDeviceBox(0, 0, FBitmap.Width(), FBitmap.Height(), kPaintedPixelsPerUnit);
  FPainter->FillClipArea();
  PopGraphicsState(c, false);
}

void TPDFRenderer::RunMarkedContentOperator(TInterpretation& c, TOp op) {
  TOperandStack& o = c.Operands;
  switch (op) {
    case TOp::BMC:
      return BeginMarkedContent(c, o.PopText(), {});
    case TOp::BDC: {
      // The properties lie above the tag. They are popped in a statement of their own because C++
      // does not fix the order in which the arguments of a call are evaluated.
      std::string_view properties = o.PopText();
      return BeginMarkedContent(c, o.PopText(), properties);
    }
    case TOp::EMC:
      return EndMarkedContent(c);
    default:
      return;
  }
}

// "[": the items up to "]" become operands, counted for TJ and d.
void TPDFRenderer::ReadArrayOperands(TInterpretation& c) {
  c.ItemCount = 0;
  for (;;) {
    std::string_view item = c.Tokens->Next();
    // Content that ends inside an array ends the array as well, and the items read so far stay as
    // operands. Nested arrays are not followed: an inner "[" counts as an item.
    if (item.empty() || item == "]") return;
    // These tokens do not pass through RunOperators, so they are charged here at the same rate.
    FBudget->Charge(1 + item.size() / kBytesPerUnit);
    // Items skip the operator lookup, so a Q within an array is an operand and restores nothing.
    // "[(A) -120 (B)]" pushes three items and leaves ItemCount at 3.
    c.Operands.Push(item);
    ++c.ItemCount;
  }
}

}  // namespace pdf::render
