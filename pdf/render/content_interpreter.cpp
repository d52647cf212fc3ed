// The content-stream interpreter: tokens in, painter calls out.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/depth_guard.h"
#include "base/rounding.h"
#include "pdf/paint/function_loader.h"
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

namespace {

// Forms, appearances, patterns and glyphs nest interpretations; a form that
// draws itself ends here.
constexpr int kNestingLimit = 28;

enum class TOp : std::uint8_t {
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

struct TOpName {
  std::string_view Name;
  TOp Op;
};

// Sorted by name for the binary search.
constexpr std::array kOperators = std::to_array<TOpName>({
    {"\"", TOp::DoubleQuote},
    {"'", TOp::Quote},
    {"B", TOp::B},
    {"B*", TOp::BStar},
    {"BDC", TOp::BDC},
    {"BI", TOp::BI},
    {"BMC", TOp::BMC},
    {"BT", TOp::BT},
    {"CS", TOp::CS},
    {"Do", TOp::Do},
    {"EMC", TOp::EMC},
    {"F", TOp::f},
    {"G", TOp::G},
    {"J", TOp::J},
    {"K", TOp::K},
    {"M", TOp::M},
    {"Q", TOp::Q},
    {"RG", TOp::RG},
    {"S", TOp::S},
    {"SC", TOp::SC},
    {"SCN", TOp::SCN},
    {"T*", TOp::TStar},
    {"TD", TOp::TD},
    {"TJ", TOp::TJ},
    {"TL", TOp::TL},
    {"Tc", TOp::Tc},
    {"Td", TOp::Td},
    {"Tf", TOp::Tf},
    {"Tj", TOp::Tj},
    {"Tm", TOp::Tm},
    {"Tr", TOp::Tr},
    {"Ts", TOp::Ts},
    {"Tw", TOp::Tw},
    {"Tz", TOp::Tz},
    {"W", TOp::W},
    {"W*", TOp::WStar},
    {"[", TOp::ArrayStart},
    {"b", TOp::b},
    {"b*", TOp::bStar},
    {"c", TOp::c},
    {"cm", TOp::cm},
    {"cs", TOp::cs},
    {"d", TOp::d},
    {"d1", TOp::d1},
    {"f", TOp::f},
    {"f*", TOp::fStar},
    {"g", TOp::g},
    {"gs", TOp::gs},
    {"h", TOp::h},
    {"j", TOp::j},
    {"k", TOp::k},
    {"l", TOp::l},
    {"m", TOp::m},
    {"n", TOp::n},
    {"q", TOp::q},
    {"re", TOp::re},
    {"rg", TOp::rg},
    {"s", TOp::s},
    {"sc", TOp::sc},
    {"scn", TOp::scn},
    {"sh", TOp::sh},
    {"v", TOp::v},
    {"w", TOp::w},
    {"y", TOp::y},
});

bool FindOperator(std::string_view token, TOp& op) {
  auto it = std::lower_bound(kOperators.begin(), kOperators.end(), token,
                             [](const TOpName& a, std::string_view b) { return a.Name < b; });
  if (it == kOperators.end() || it->Name != token) return false;
  op = it->Op;
  return true;
}

int RoundOperand(double v) { return std::isfinite(v) ? base::RoundHalfEvenInt(std::clamp(v, -1e9, 1e9)) : 0; }

// An annotation flagged NoRotate keeps its upright look on a rotated page:
// its appearance turns back about the upper-left corner of its /Rect, which
// stays where the page put it.
TPDFMatrix NoRotateMatrix(const TPDFDictionary& annotation, int rotation) {
  double rect[4];
  if (rotation == 0 || !paint::ReadExactNumbers(annotation.GetValue("Rect"), rect, 4)) return paint::kIdentityMatrix;
  const double x = std::min(rect[0], rect[2]), y = std::max(rect[1], rect[3]);
  // The inverse of the page rotation's linear part.
  TPDFMatrix back = rotation == 90    ? TPDFMatrix{0, 1, -1, 0, 0, 0}
                    : rotation == 180 ? TPDFMatrix{-1, 0, 0, -1, 0, 0}
                                      : TPDFMatrix{0, -1, 1, 0, 0, 0};
  TPDFMatrix m{1, 0, 0, 1, -x, -y};
  paint::MultiplyMatrix(m, m, back);
  paint::MultiplyMatrix(m, m, {1, 0, 0, 1, x, y});
  return m;
}

TPDFMatrix PopMatrix(TOperandStack& operands) {
  double f = operands.PopNumber(), e = operands.PopNumber(), d = operands.PopNumber(), c = operands.PopNumber(),
         b = operands.PopNumber(), a = operands.PopNumber();
  return {a, b, c, d, e, f};
}

}  // namespace

std::string TPDFRenderer::LoadContentText(TPDFObject* content, TContentKind kind, std::string_view given) {
  if (!given.empty()) return std::string(given);
  if (kind == TContentKind::Stamp) {
    auto* text = As<reader::TPDFString>(content);
    return text ? text->GetValue() : std::string();
  }
  if (auto* stream = As<TPDFStream>(content)) return stream->GetDecodedData();
  auto* dictionary = As<TPDFDictionary>(content);
  if (!dictionary) return {};
  TPDFObject* contents = dictionary->GetValue("Contents", true);
  if (auto* stream = As<TPDFStream>(contents)) return stream->GetDecodedData();
  std::string text;
  if (auto* array = As<TPDFArray>(contents))
    for (int i = 0; i < array->GetCount(); ++i)
      if (auto* part = As<TPDFStream>(array->GetResolvedItem(i))) {
        text += part->GetDecodedData();
        text += ' ';
      }
  return text;
}

TPDFDictionary* TPDFRenderer::ResourcesFor(TPDFObject* content, TContentKind kind) {
  if (kind == TContentKind::Stamp) return nullptr;
  if (auto* stream = As<TPDFStream>(content)) {
    if (auto* own = As<TPDFDictionary>(GetInheritedValue(&stream->Dictionary(), "Resources"))) return own;
    std::string type = stream->Dictionary().GetTypeName();
    return type.empty() || type == "XObject" ? DefaultResources : nullptr;
  }
  auto* dictionary = As<TPDFDictionary>(content);
  if (!dictionary) return nullptr;
  if (kind == TContentKind::Glyph) {
    auto* own = dictionary->Get<TPDFDictionary>("Resources");
    return own ? own : DefaultResources;
  }
  return As<TPDFDictionary>(GetInheritedValue(dictionary, "Resources"));
}

void TPDFRenderer::InterpretContent(TPDFObject* content, TContentKind kind, std::string_view contentText) {
  FErrorText.clear();
  TInterpretation c;
  c.Stack.resize(100);
  c.Resources = ResourcesFor(content, kind);
  const std::string text = LoadContentText(content, kind, contentText);
  TContentTokenizer tokens(text);
  c.Tokens = &tokens;
  if (FHandOverSet) {
    FHandOverSet = false;
    c.State = FHandOver;
  }
  c.State.TextMatrix = c.State.TextLineMatrix = paint::kIdentityMatrix;
  c.State.CTM = c.State.PatternBase = FCTM;
  try {
    base::TDepthGuard guard(FNesting, kNestingLimit);
    RunOperators(c);
  } catch (const std::exception& error) {
    FErrorText = std::string("Rendering exception: ") + error.what() + "\r\nToken position " +
                 std::to_string(tokens.Position() + 1);
  }
  if (FErrorText.empty() && kind == TContentKind::Page)
    if (auto* page = As<TPDFDictionary>(content)) DrawAnnotations(*page);
}

void TPDFRenderer::DrawAnnotations(TPDFDictionary& page) {
  auto* annots = page.Get<TPDFArray>("Annots");
  if (!annots || !XObjects) return;
  // Seals and stamps must not be cut by the page's last clip.
  FPainter->ResetClip();
  for (int i = 0; i < annots->GetCount(); ++i) {
    auto* reference = As<reader::TPDFIndRef>(annots->GetItem(i));
    auto* annotation = reference ? As<TPDFDictionary>(reference->Resolve()) : nullptr;
    if (!annotation) continue;
    auto* flagValue = annotation->Get<TPDFNumeric>("F");
    int flags = flagValue ? flagValue->GetIntValue() : 0;
    FCTM = FBaseMatrix;
    if (flags & (2 | 32)) continue;  // Hidden, NoView
    if (flags & 16) FCTM = paint::Multiply(NoRotateMatrix(*annotation, FRotation), FBaseMatrix);
    try {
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
    if (token.empty()) return;
    Dispatch(c, token);
  }
}

void TPDFRenderer::PaintPath(TInterpretation& c, void (TPDFPicasso::*paint)()) {
  if (c.Visible)
    (FPainter->*paint)();
  else
    FPainter->EndPath();
  c.PathOpen = false;
}

void TPDFRenderer::SkipInlineImage(TInterpretation& c) {
  std::string_view text = c.Tokens->Text();
  std::size_t at = c.Tokens->Position();
  images::TPDFInlineImage image;
  const bool found = images::SkipInlineImage(text, at, image, c.Resources);
  c.Tokens->SetPosition(at);
  if (found && XObjects && c.Visible) XObjects->DrawInlineImage(*this, c, image);
}

void TPDFRenderer::Dispatch(TInterpretation& c, std::string_view token) {
  TOp op;
  if (!FindOperator(token, op)) {
    c.Operands.Push(token);
    return;
  }
  TPDFGraphicsState& s = c.State;
  TOperandStack& o = c.Operands;
  auto point = [&](double x, double y) { return TransformPoint({x, y}); };
  auto beginPath = [&] {
    if (!c.PathOpen) {
      c.PathOpen = true;
      FPainter->NewPath();
    }
  };
  switch (op) {
    case TOp::q:
      return PushGraphicsState(c);
    case TOp::Q:
      return PopGraphicsState(c, true);
    case TOp::cm:
      paint::MultiplyMatrix(FCTM, PopMatrix(o), FCTM);
      s.CTM = FCTM;
      return;
    case TOp::w: {
      double width = o.PopNumber();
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
      s.DashPhase = o.PopNumber();
      std::size_t n = static_cast<std::size_t>(std::max(c.ItemCount, 0));
      std::vector<std::string_view> items = o.PopItems(n);
      s.DashArray.clear();
      for (int pass = 0; pass < (items.size() % 2 == 1 ? 2 : 1); ++pass)
        for (std::string_view item : items) s.DashArray.push_back(reader::ParsePDFNumber(item));
      c.ItemCount = 0;
      return;
    }
    case TOp::gs:
      return ApplyExtGState(c, o.PopText());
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
      TPDFPoint p0 = s.CurrentPoint, p2 = point(x2, y2), p3 = point(x3, y3);
      FPainter->CurveTo(p0.x, p0.y, p2.x, p2.y, p3.x, p3.y);
      s.CurrentPoint = p3;
      return;
    }
    case TOp::y: {
      double y3 = o.PopNumber(), x3 = o.PopNumber(), y1 = o.PopNumber(), x1 = o.PopNumber();
      TPDFPoint p1 = point(x1, y1), p3 = point(x3, y3);
      FPainter->CurveTo(p1.x, p1.y, p3.x, p3.y, p3.x, p3.y);
      s.CurrentPoint = p3;
      return;
    }
    case TOp::re: {
      double h = o.PopNumber(), w = o.PopNumber(), y0 = o.PopNumber(), x0 = o.PopNumber();
      beginPath();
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
      s.CurrentPoint = FPainter->CurrentPoint();
      return;
    case TOp::S:
      PrepareStroke(s);
      return PaintPath(c, &TPDFPicasso::StrokePath);
    case TOp::s:
      PrepareStroke(s);
      FPainter->ClosePath();
      return PaintPath(c, &TPDFPicasso::StrokePath);
    case TOp::f:
      if (c.Visible && (FillWithTilesDirectly(c, 1) || FillWithinShadingBox(c, 1))) return;
      PrepareFill(s, 1);
      return PaintPath(c, &TPDFPicasso::FillPath);
    case TOp::fStar:
      if (c.Visible && (FillWithTilesDirectly(c, 2) || FillWithinShadingBox(c, 2))) return;
      PrepareFill(s, 2);
      return PaintPath(c, &TPDFPicasso::FillPath);
    case TOp::B:
      if (c.Visible && FillWithTilesDirectly(c, 1, true)) return;
      PrepareStroke(s);
      PrepareFill(s, 1);
      return PaintPath(c, &TPDFPicasso::FillAndStrokePath);
    case TOp::BStar:
      if (c.Visible && FillWithTilesDirectly(c, 2, true)) return;
      PrepareStroke(s);
      PrepareFill(s, 2);
      return PaintPath(c, &TPDFPicasso::FillAndStrokePath);
    case TOp::b:
      FPainter->ClosePath();
      if (c.Visible && FillWithTilesDirectly(c, 1, true)) return;
      PrepareStroke(s);
      PrepareFill(s, 1);
      return PaintPath(c, &TPDFPicasso::FillAndStrokePath);
    case TOp::bStar:
      FPainter->ClosePath();
      if (c.Visible && FillWithTilesDirectly(c, 2, true)) return;
      PrepareStroke(s);
      PrepareFill(s, 2);
      return PaintPath(c, &TPDFPicasso::FillAndStrokePath);
    case TOp::n:
      FPainter->EndPath();
      c.PathOpen = false;
      return;
    case TOp::W:
      FPainter->RequestClip(1);
      return;
    case TOp::WStar:
      FPainter->RequestClip(2);
      return;
    case TOp::CS:
      s.StrokeColorSpace = ResolveColorSpace(c, o.PopText());
      return;
    case TOp::cs:
      s.FillColorSpace = ResolveColorSpace(c, o.PopText());
      return;
    case TOp::SC:
      return ApplyStrokeColor(c);
    case TOp::sc:
      return ApplyFillColor(c);
    case TOp::SCN:
      if (c.UncolouredGlyph) return;
      // Each SCN in a Pattern space selects its own pattern.
      if (s.StrokeColorSpace == "Pattern" || s.StrokeColorSpace.rfind("Pattern:", 0) == 0) {
        std::string_view name = o.PopText();
        s.StrokeColorSpace = "Pattern:" + std::string(name.empty() || name[0] != '/' ? name : name.substr(1));
      }
      return ApplyStrokeColor(c);
    case TOp::scn:
      if (c.UncolouredGlyph) return;
      if (s.FillColorSpace == "Pattern" || s.FillColorSpace.rfind("Pattern:", 0) == 0) {
        std::string_view name = o.PopText();
        s.FillColorSpace = "Pattern:" + std::string(name.empty() || name[0] != '/' ? name : name.substr(1));
      }
      return ApplyFillColor(c);
    case TOp::G:
      if (!c.UncolouredGlyph) s.StrokeColorSpace = "DeviceGray";
      return ApplyStrokeColor(c);
    case TOp::RG:
      if (!c.UncolouredGlyph) s.StrokeColorSpace = "DeviceRGB";
      return ApplyStrokeColor(c);
    case TOp::K:
      if (!c.UncolouredGlyph) s.StrokeColorSpace = "DeviceCMYK";
      return ApplyStrokeColor(c);
    case TOp::g:
      if (!c.UncolouredGlyph) s.FillColorSpace = "DeviceGray";
      return ApplyFillColor(c);
    case TOp::rg:
      if (!c.UncolouredGlyph) s.FillColorSpace = "DeviceRGB";
      return ApplyFillColor(c);
    case TOp::k:
      if (!c.UncolouredGlyph) s.FillColorSpace = "DeviceCMYK";
      return ApplyFillColor(c);
    case TOp::sh: {
      // The shading paints the clip area; the fill state stays as it was.
      std::string_view name = o.PopText();
      const paint::TPDFPattern* shading = FindPattern(c, name);
      if (!shading || shading->Kind != paint::TPatternKind::Axial || !c.Visible) return;
      TPDFGraphicsState painted = s;
      painted.FillPattern = shading;
      painted.PatternBase = FCTM;
      PushGraphicsState(c);
      if (shading->HasShadingBox) ClipToUserBox(shading->BBox);
      PrepareFill(painted, 1);
      FPainter->FillClipArea();
      PopGraphicsState(c, false);
      return;
    }
    case TOp::Do:
      if (XObjects && c.Visible) {
        std::string_view name = o.PopText();
        if (!name.empty() && name[0] == '/') name.remove_prefix(1);
        std::string decoded = reader::DecodeNameText(name);
        XObjects->DrawXObject(*this, c, decoded);
      } else {
        o.PopText();
      }
      return;
    case TOp::BI:
      return SkipInlineImage(c);
    case TOp::BMC:
      return BeginMarkedContent(c, o.PopText(), {});
    case TOp::BDC: {
      std::string_view properties = o.PopText();
      return BeginMarkedContent(c, o.PopText(), properties);
    }
    case TOp::EMC:
      return EndMarkedContent(c);
    case TOp::BT:
      s.TextMatrix = s.TextLineMatrix = paint::kIdentityMatrix;
      return;
    case TOp::Tf:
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
    case TOp::Td:
    case TOp::TD: {
      double ty = o.PopNumber(), tx = o.PopNumber();
      if (op == TOp::TD) s.Leading = -ty;
      paint::MultiplyMatrix(s.TextLineMatrix, {1, 0, 0, 1, tx, ty}, s.TextLineMatrix);
      s.TextMatrix = s.TextLineMatrix;
      return;
    }
    case TOp::Tm:
      s.TextMatrix = s.TextLineMatrix = PopMatrix(o);
      return;
    case TOp::TStar:
      paint::MultiplyMatrix(s.TextLineMatrix, {1, 0, 0, 1, 0, -s.Leading}, s.TextLineMatrix);
      s.TextMatrix = s.TextLineMatrix;
      return;
    case TOp::Tj:
    case TOp::Quote:
    case TOp::DoubleQuote: {
      if (op != TOp::Tj) {
        paint::MultiplyMatrix(s.TextLineMatrix, {1, 0, 0, 1, 0, -s.Leading}, s.TextLineMatrix);
        s.TextMatrix = s.TextLineMatrix;
      }
      std::string_view text = o.PopText();
      if (op == TOp::DoubleQuote) {
        s.CharSpacing = o.PopNumber();
        s.WordSpacing = o.PopNumber();
      }
      c.ItemCount = 1;
      if (Text && !text.empty()) Text->ShowText(*this, c, std::span<const std::string_view>(&text, 1));
      return;
    }
    case TOp::TJ: {
      if (c.ItemCount <= 0) return;
      std::vector<std::string_view> items = o.PopItems(static_cast<std::size_t>(c.ItemCount));
      if (Text) Text->ShowText(*this, c, items);
      return;
    }
    case TOp::ArrayStart: {
      c.ItemCount = 0;
      for (;;) {
        std::string_view item = c.Tokens->Next();
        if (item.empty() || item == "]") return;
        c.Operands.Push(item);
        ++c.ItemCount;
      }
    }
    case TOp::d1:
      c.UncolouredGlyph = true;
      return;
  }
}

}  // namespace pdf::render
