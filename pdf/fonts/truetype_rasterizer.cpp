/*
 * Turns a glyph text, such as "U+0041", "PS:alpha", "GID:12" or a bare glyph name, into a glyph
 * index and draws its outline in thousandths of the em. ChooseGlyph resolves the text, BuildShape
 * walks simple and composite records through a matrix, and the finished shape is kept under its
 * text, so later draws only place it. The flags that steer the choice must therefore be set before
 * a text is first drawn. The const helpers share a point budget and two maps through mutable
 * members while a glyph is built. A second, smaller rasterizer draws outlines that the installed
 * fonts supply and keeps no shapes.
 */
#include "pdf/fonts/truetype_rasterizer.h"

#include <algorithm>
#include <cstdlib>

namespace pdf::fonts {
namespace {

constexpr int kArgsAreXYValues = 2, kHaveScale = 8, kHaveXYScale = 64, kHaveTwoByTwo = 128;
constexpr int kMaxCompositeDepth = 8;
// Points and components that one glyph's outline may visit, those that
// place components included, far above any real glyph's: composites that
// share components would otherwise multiply their work at each level.
constexpr int kMaxGlyphPoints = 65536;

// The number must run from the given offset to the end of the text: from offset 4, "GID:12" gives
// 12, while "GID:" and "GID:1x" give false. strtol accepts a sign, so the value can be negative.
bool ParseDecimal(const std::string& text, std::size_t from, long& value) {
  if (from >= text.size()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str() + from, &end, 10);
  return end && *end == '\0' && end != text.c_str() + from;
}

// Compares low bytes only, because symbol cmaps often keep their codes in a private range: 65
// (0x41) matches a table code of 0xF041. The first match in table order wins; 0 stands for a null
// table or no match.
int FirstGlyphWithLowByte(const TPDFTTEncodingRecord* table, long low) {
  if (!table) return 0;
  for (std::size_t i = 0; i < table->Codes.size(); ++i)
    if ((table->Codes[i] & 0xFF) == low) return table->GlyphIds[i];
  return 0;
}

}  // namespace

void TPDFTrueTypeRasterizer2::LoadFontData(std::span<const std::uint8_t> bytes, std::uint32_t collectionBias) {
  FParser.LoadFromText(bytes, collectionBias);
  // Cached shapes are keyed by glyph text alone, so shapes of the previous font would otherwise be
  // drawn for the same texts in the new one.
  FShapes.clear();
  FCFF = !bytes.empty() && FParser.GetCFFOffset() != 0;
}

void TPDFTrueTypeRasterizer2::LoadSystemFontData(TInstalledFonts& fonts, const TInstalledFontRequest& font) {
  std::uint32_t bias = 0;
  std::vector<std::uint8_t> bytes = fonts.FontData(font, bias);
  LoadFontData(bytes, bias);
  // The move comes last, since LoadFontData both reads the vector and decides FCFF.
  if (FCFF) FCFFBytes = std::move(bytes);
}

void TPDFTrueTypeRasterizer2::ApplyInstalledWidths(const TGlyphNames& names, TWidths& widths) const {
  for (std::size_t code = 0; code < 256; ++code)
    if (const int glyph = FParser.FindGlyphByName(names[code]); glyph >= 0)
      widths[code] = FParser.GetAdvanceWidth(glyph);
}

bool TPDFTrueTypeRasterizer2::ReachedOnlyByCode() const {
  return FParser.FindUnicodeSubtable() < 0 && FParser.FindSubtable(1, 0) < 0 && FParser.FindSubtable(3, 0) >= 0;
}

// Glyph 0 doubles as "nothing found yet": after the prefixed forms, a step runs only while g is
// still 0, so the order of the steps is their priority. Moving one changes which glyph an
// ambiguous name gets.
int TPDFTrueTypeRasterizer2::ChooseGlyph(const std::string& text) const {
  int g = 0;
  const TPDFTTEncodingRecord* unicode = FParser.Subtable(FParser.FindUnicodeSubtable());
  const bool hasNames = FParser.GetGlyphNameCount() > 0;
  if (text.starts_with("U+")) {
    // At most four hex digits are read after the prefix; "U+0041" gives 0x41.
    const auto u = static_cast<std::uint32_t>(std::strtoul(text.substr(2, 4).c_str(), nullptr, 16));
    if (unicode) {
      g = std::max(0, unicode->GlyphOfCode(u));
    } else if (hasNames) {
      std::string name;
      UnicodeToGlyphName(static_cast<std::uint16_t>(u), name);
      g = std::max(0, FParser.FindGlyphByName(name));
    }
  }
  if (g == 0 && text.starts_with("PS:") && hasNames)
    if (const int found = FParser.FindGlyphByName(text.substr(3)); found >= 0) g = found;
  if (text.starts_with("GID:")) {
    long value = 0;
    g = ParseDecimal(text, 4, value) ? static_cast<int>(value) : 0;
  }
  if (g == 0 && FSymbolic) {
    long n = 0;
    // What follows a four-character prefix is taken as a character code, not a glyph index. The
    // symbol subtable is asked first, then the Mac one, then Windows Unicode, and the first hit
    // ends the search.
    if (text.size() > 4 && ParseDecimal(text, 4, n)) {
      for (auto [platform, encoding] : {std::pair{3, 0}, std::pair{1, 0}, std::pair{3, 1}}) {
        if (g != 0) break;
        const int index =
            FParser.FindSubtable(static_cast<std::uint16_t>(platform), static_cast<std::uint16_t>(encoding));
        if (index >= 0) g = FirstGlyphWithLowByte(FParser.Subtable(index), n);
      }
      // The Unicode subtable can be one other than (3,1). When (3,1) exists, the loop above has
      // already searched it.
      if (g == 0 && FParser.FindSubtable(3, 1) < 0) g = FirstGlyphWithLowByte(unicode, n);
    }
  }
  if (g == 0 && FNamesFirst && hasNames)
    if (const int found = FParser.FindGlyphByName(text); found >= 0) g = found;
  if (g == 0 && unicode) {
    std::uint16_t u = GlyphNameToUnicode(text);
    if (u == 0) u = GlyphNameComponentToUnicode(text);
    if (u != 0) g = std::max(0, unicode->GlyphOfCode(u));
  }
  if (g == 0) {
    const TPDFTTEncodingRecord* mac = FParser.Subtable(FParser.FindSubtable(1, 0));
    // The code is used directly as an index into GlyphIds, so only a table with all 256 entries
    // qualifies.
    if (mac && mac->Codes.size() == 256)
      if (const int latin = LatinGlyphIndex(text); latin > 0) {
        const int code = MacRomanCodeOfLatinGlyph(latin);
        if (code >= 1 && code <= 255) g = mac->GlyphIds[code];
      }
  }
  if (g == 0 && hasNames)
    if (const int found = FParser.FindGlyphByName(text); found >= 0) g = found;
  return g;
}

bool TPDFTrueTypeRasterizer2::DrawGlyph(double x, double y, const std::string& glyph, const TPDFMatrix& textMatrix,
                                        TPDFGenericCanvas* canvas) {
  if (FParser.GetGlyphCount() < 1) return false;
  // A text not seen before gets a null pointer here and is built once. A call without a canvas
  // still fills the cache.
  auto& shape = FShapes[glyph];
  if (!shape) {
    shape = std::make_unique<TPDFGenericShape>();
    // With 2048 units per em, a coordinate of 1024 becomes 500.
    const double scale = 1000.0 / FParser.UnitsPerEm();
    const int index = ChooseGlyph(glyph);
    // The glyph origin lies left of xMin by the side bearing that hmtx gives,
    // as TrueType rasterizers place simple and composite glyphs alike;
    // outlines normally start at xMin = lsb.
    double shift = 0;
    // With 1000 units per em, a side bearing of 50 and an xMin of 30 move the outline 20 to the
    // right. A glyph with neither contours nor components keeps a shift of 0.
    if (const auto lsb = FParser.GetLeftSideBearing(index)) {
      const TPDFTTglyfTable record = FParser.GetGlyph(index);
      if (record.NumberOfContours > 0 || !record.Components.empty()) shift = (*lsb - record.XMin) * scale;
    }
    // The budget and both maps serve a single glyph build. Without this reset, a glyph would
    // inherit what the one before it had left.
    FPointBudget = kMaxGlyphPoints;
    FGlyphPoints.clear();
    FRecords.clear();
    BuildShape(index, {scale, 0, 0, scale, shift, 0}, *shape, 0);
    // A glyph that spent its budget ends in error and draws nothing.
    if (FPointBudget < 0) *shape = TPDFGenericShape();
    FGlyphPoints.clear();
    FRecords.clear();
  }
  if (canvas) DrawShape(*canvas, *shape, MultiplyMatrix({1, 0, 0, 1, x, y}, textMatrix));
  return true;
}

// The points of a glyph in its own space, composites' components placed; each
// glyph's are found once while a glyph is built.
const std::vector<std::pair<double, double>>& TPDFTrueTypeRasterizer2::GlyphPoints(int glyphIndex, int depth) const {
  if (auto it = FGlyphPoints.find(glyphIndex); it != FGlyphPoints.end()) return it->second;
  std::vector<std::pair<double, double>> points = ComputeGlyphPoints(glyphIndex, depth);
  return FGlyphPoints[glyphIndex] = std::move(points);
}

std::vector<std::pair<double, double>> TPDFTrueTypeRasterizer2::ComputeGlyphPoints(int glyphIndex, int depth) const {
  const TPDFTTglyfTable& glyph = Record(glyphIndex);
  std::vector<std::pair<double, double>> points;
  if (!ChargeGlyph(glyph)) return points;
  if (glyph.NumberOfContours > 0) {
    for (const auto& [x, y] : glyph.Points) points.emplace_back(x, y);
    return points;
  }
  if (depth >= kMaxCompositeDepth) return points;
  for (const TPDFTTComponent& c : glyph.Components) {
    if (FPointBudget < 0) break;
    const auto& componentPoints = GlyphPoints(c.GlyphIndex, depth + 1);
    const TPDFMatrix m = ComponentMatrix(c, points, componentPoints);
    for (const auto& [x, y] : componentPoints) {
      double tx, ty;
      TransformPoint(m, x, y, tx, ty);
      // Points are numbered through the composite in component order: if the first component has
      // 10 points, the second one's start at 10. Matching arguments index this list.
      points.emplace_back(tx, ty);
    }
  }
  return points;
}

// A component's placement in its composite. Offsets are given directly, or
// by matching a point of the composite so far to a point of the component.
TPDFMatrix TPDFTrueTypeRasterizer2::ComponentMatrix(const TPDFTTComponent& c,
                                                    const std::vector<std::pair<double, double>>& parentPoints,
                                                    const std::vector<std::pair<double, double>>& componentPoints) {
  TPDFMatrix m;
  if (c.Flags & kHaveTwoByTwo)
    m.a = c.XScale, m.b = c.Scale01, m.c = c.Scale10, m.d = c.YScale;
  else if (c.Flags & (kHaveXYScale | kHaveScale))
    m.a = c.XScale, m.d = c.YScale;
  if (c.Flags & kArgsAreXYValues) {
    // The offset is added after the component's scaling and is not scaled itself.
    m.e = c.Argument1, m.f = c.Argument2;
  } else if (c.Argument1 >= 0 && static_cast<std::size_t>(c.Argument1) < parentPoints.size() && c.Argument2 >= 0 &&
             static_cast<std::size_t>(c.Argument2) < componentPoints.size()) {
    double x, y;
    TransformPoint(m, componentPoints[c.Argument2].first, componentPoints[c.Argument2].second, x, y);
    // The offset carries the component's transformed point onto the parent's: a parent point at
    // (100, 50) and a component point that lands on (30, 10) give (70, 40). If either index is out
    // of range, no offset is set.
    m.e = parentPoints[c.Argument1].first - x;
    m.f = parentPoints[c.Argument1].second - y;
  }
  return m;
}

void TPDFTrueTypeRasterizer2::BuildShape(int glyphIndex, const TPDFMatrix& matrix, TPDFGenericShape& shape,
                                         int depth) const {
  const TPDFTTglyfTable& glyph = Record(glyphIndex);
  if (!ChargeGlyph(glyph)) return;
  if (glyph.NumberOfContours > 0) {
    SimpleOutline(glyph, matrix, shape);
    return;
  }
  // Nested composites draw, to a depth that a glyph using itself cannot pass.
  if (depth >= kMaxCompositeDepth) return;
  // The points of the components so far are kept only while a later
  // component is placed by matching one of them.
  std::size_t lastMatching = 0;
  // Collecting points costs budget, so it stops at the last component that needs them. If only
  // component 2 of four matches points, those of 0 and 1 are gathered; if none does, nothing is.
  for (std::size_t k = 0; k < glyph.Components.size(); ++k)
    if (!(glyph.Components[k].Flags & kArgsAreXYValues)) lastMatching = k;
  std::vector<std::pair<double, double>> points;
  for (const TPDFTTComponent& c : glyph.Components) {
    if (FPointBudget < 0) break;
    const bool matching = !(c.Flags & kArgsAreXYValues);
    static const std::vector<std::pair<double, double>> kNone;
    // This reference, like the one to the record, is held across the recursive call below, which
    // may add entries to the same maps. That works because inserting into a std::map leaves
    // references to its other elements valid; a vector or a flat map would break it.
    const auto& componentPoints = matching ? GlyphPoints(c.GlyphIndex, depth + 1) : kNone;
    const TPDFMatrix component = ComponentMatrix(c, points, componentPoints);
    // The component's own matrix applies first, then the one its parent was given.
    BuildShape(c.GlyphIndex, MultiplyMatrix(component, matrix), shape, depth + 1);
    if (static_cast<std::size_t>(&c - glyph.Components.data()) < lastMatching) {
      for (const auto& [x, y] : matching ? componentPoints : GlyphPoints(c.GlyphIndex, depth + 1)) {
        double tx, ty;
        TransformPoint(component, x, y, tx, ty);
        points.emplace_back(tx, ty);
      }
    }
  }
}

void TPDFTrueTypeRasterizer2::SimpleOutline(const TPDFTTglyfTable& glyph, const TPDFMatrix& m,
                                            TPDFGenericShape& shape) const {
  struct TPoint {
    double X, Y;
    bool On;
  };
  std::size_t first = 0;
  for (const std::uint16_t last : glyph.EndPtsOfContours) {
    std::vector<TPoint> points;
    // The end index is inclusive, and the next contour starts right after it.
    for (std::size_t i = first; i <= last; ++i) {
      double x, y;
      TransformPoint(m, glyph.Points[i].first, glyph.Points[i].second, x, y);
      points.push_back({x, y, (glyph.Flags[i] & 1) != 0});
    }
    first = static_cast<std::size_t>(last) + 1;
    // A contour may start off the curve: start at its first on-curve point,
    // or, with none, at the midpoint of its last and first points.
    std::size_t start = 0;
    while (start < points.size() && !points[start].On) ++start;
    TPoint origin;
    std::vector<TPoint> walk;
    if (start < points.size()) {
      origin = points[start];
      // The walk starts after the origin and wraps round to end on it: four points with start 1
      // are visited as 2, 3, 0, 1. Ending on an on-curve point makes sure that pending control
      // points are drawn.
      for (std::size_t k = 1; k <= points.size(); ++k) walk.push_back(points[(start + k) % points.size()]);
    } else {
      origin = {(points.back().X + points.front().X) / 2, (points.back().Y + points.front().Y) / 2, true};
      walk = points;
      walk.push_back(origin);
    }
    shape.MoveTo(origin.X, origin.Y);
    std::vector<TPoint> pending;
    for (const TPoint& p : walk) {
      if (!p.On) {
        pending.push_back(p);
        continue;
      }
      // Two off-curve points in a row imply an on-curve point midway. From (0,0), the controls
      // (0,10) and (10,10) and the end (10,0) give one curve to (5,10) and a second to (10,0).
      for (std::size_t i = 0; i + 1 < pending.size(); ++i)
        shape.QuadCurveTo(pending[i].X, pending[i].Y, (pending[i].X + pending[i + 1].X) / 2,
                          (pending[i].Y + pending[i + 1].Y) / 2);
      if (pending.empty()) {
        // A straight last side is left to ClosePath, which draws it back to the origin.
        if (&p != &walk.back()) shape.LineTo(p.X, p.Y);
      } else {
        shape.QuadCurveTo(pending.back().X, pending.back().Y, p.X, p.Y);
      }
      pending.clear();
    }
    shape.ClosePath();
  }
}

// A glyph's record, decoded once while a glyph is built.
const TPDFTTglyfTable& TPDFTrueTypeRasterizer2::Record(int glyphIndex) const {
  auto it = FRecords.find(glyphIndex);
  if (it == FRecords.end()) it = FRecords.emplace(glyphIndex, FParser.GetGlyph(glyphIndex)).first;
  return it->second;
}

// Each glyph record visited costs its points and components, and one.
bool TPDFTrueTypeRasterizer2::ChargeGlyph(const TPDFTTglyfTable& glyph) const {
  // A simple glyph of 40 points costs 41. The extra one makes even empty records use up the
  // budget, so long chains of them end too.
  const std::size_t cost = glyph.Points.size() + glyph.Components.size() + 1;
  if (FPointBudget < 0 || cost > static_cast<std::size_t>(FPointBudget)) {
    // The value -1 differs from 0 on purpose: a glyph that uses exactly its whole budget leaves 0
    // and is still drawn.
    FPointBudget = -1;
    return false;
  }
  FPointBudget -= static_cast<int>(cost);
  return true;
}

bool TPDFSimpleTrueTypeRasterizer::DrawGlyph(double x, double y, const std::string& glyph, const TPDFMatrix& textMatrix,
                                             TPDFGenericCanvas* canvas) {
  long n = 0;
  if (!(glyph.starts_with("CID:") || glyph.starts_with("GID:")) || !ParseDecimal(glyph, 4, n) || n <= 0) return false;
  const TPDFMatrix m = MultiplyMatrix({1, 0, 0, 1, x, y}, textMatrix);
  // Without a canvas the answer only says that the text holds a positive number; no outline is
  // looked up.
  if (!canvas) return true;
  double x1, y1, x2, y2, x3, y3;
  for (const TOutlineContour& contour : FFonts.GlyphOutline(FFont, static_cast<std::uint32_t>(n))) {
    TransformPoint(m, contour.StartX, contour.StartY, x1, y1);
    canvas->MoveTo(x1, y1);
    for (const TOutlineSegment& s : contour.Segments) {
      // The third point is the end of lines and curves alike; only curves use the first two.
      TransformPoint(m, s.X3, s.Y3, x3, y3);
      if (s.Curve) {
        TransformPoint(m, s.X1, s.Y1, x1, y1);
        TransformPoint(m, s.X2, s.Y2, x2, y2);
        canvas->CurveTo(x1, y1, x2, y2, x3, y3);
      } else {
        canvas->LineTo(x3, y3);
      }
    }
    canvas->ClosePath();
  }
  return true;
}

}  // namespace pdf::fonts
