#include "pdf/render/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pdf/fonts/type3_rasterizer.h"
#include "pdf/reader/structure.h"

namespace pdf::render {
namespace {

using fonts::TPDFFontCollectionData;

constexpr double kThousand = 1000;
constexpr double kGlyphReach = 2 * kThousand;

double ParseNumber(std::string_view item) {
  const std::string text(item);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end == text.c_str() || !std::isfinite(value) ? 0 : value;
}

}  // namespace

std::string ShownStringBytes(std::string_view item) {
  if (item.starts_with("(")) return reader::TPDFStructure::DecodeLiteralString(item);
  if (item.starts_with("<")) return reader::TPDFStructure::DecodeHexString(item);
  return {};
}

paint::TPDFMatrix LayOutText(fonts::TPDFFontCollection& fonts, const TTextPlacement& p,
                             std::span<const std::string_view> items, paint::TPDFGenericCanvas* canvas,
                             const TType3GlyphRunner& type3) {
  TPDFFontCollectionData* font = fonts.CurrentFont();
  if (!font || p.FontSize == 0 || !std::isfinite(p.FontSize)) return p.TextMatrix;
  // The size keeps its sign throughout: a negative size turns the glyphs
  // and, with them, the direction in which they and the spacing advance.
  const double size = p.FontSize;
  const double th = p.HorizontalScaling / 100;
  auto* type3Font = dynamic_cast<fonts::TPDFType3Rasterizer*>(font->Rasterizer.get());
  const bool vertical = font->Vertical;
  double m = font->Rasterizer ? font->Rasterizer->GetFontScale() : 1;
  if (m == 0 || !std::isfinite(m)) m = 1;

  // Positions run in the glyph units that the glyph source draws in: a
  // font program's own units (thousandths of the text size over its
  // scale), or a Type 3 font's glyph space. k converts thousandths of text
  // space into them, so that widths, spacing, adjustments and the final
  // advance all pass through the same scale as the glyphs.
  paint::TPDFMatrix glyphMatrix;
  double k = 1 / m, kY = 1 / m;
  const paint::TPDFMatrix textToDevice = paint::Multiply(p.TextMatrix, p.CTM);
  if (type3Font) {
    const paint::TPDFMatrix& fm = type3Font->FontMatrix();
    glyphMatrix = paint::Multiply(fm, paint::Multiply({p.FontSize * th, 0, 0, p.FontSize, 0, 0}, textToDevice));
    k = fm.a != 0 ? 1 / (kThousand * fm.a) : 1 / kThousand;
    kY = fm.d != 0 ? 1 / (kThousand * fm.d) : 1 / kThousand;
  } else {
    glyphMatrix = paint::Multiply({p.FontSize / kThousand * th, 0, 0, p.FontSize / kThousand, 0, 0}, textToDevice);
  }
  const double spacing = kThousand / size * k;  // glyph units of one text-space unit of spacing
  const double rise = p.Rise * kThousand / size * kY;

  // A glyph reaches at most two ems (2000 glyph units) from its origin.
  const double reach = kGlyphReach * std::max(std::fabs(glyphMatrix.a) + std::fabs(glyphMatrix.c),
                                              std::fabs(glyphMatrix.b) + std::fabs(glyphMatrix.d));
  auto offDevice = [&](double gx, double gy) {
    if (p.DeviceWidth <= 0 || p.DeviceHeight <= 0) return false;
    // glyph sources place their origin at m times the position
    const paint::TPDFPoint origin = paint::TransformPoint(glyphMatrix, {gx * m, gy * m});
    return origin.x < -reach || origin.y < -reach || origin.x > p.DeviceWidth + reach ||
           origin.y > p.DeviceHeight + reach;
  };

  int outlined = 0;
  auto outline = [&](double gx, double gy, const std::string& glyph, const paint::TPDFMatrix& matrix) {
    font->Rasterizer->DrawGlyph(gx, gy, glyph, matrix, canvas);
    if (p.PaintSoFar && ++outlined % TTextPlacement::kGlyphsPerPaint == 0) p.PaintSoFar();
  };
  double x = 0, y = 0;
  auto draw = [&](const std::string& glyph, double gx, double gy) {
    if (!p.Visible || !font->Rasterizer) return;
    if (type3Font) {
      if (type3) type3(glyph, paint::Multiply({1, 0, 0, 1, gx, gy}, glyphMatrix));
      return;
    }
    // Long strings run far off the page; their outlines there would only
    // swell the path that the whole operator paints at once.
    if (offDevice(gx, gy)) return;
    outline(gx, gy, glyph, glyphMatrix);
  };
  fonts::TPDFCodeList codes;
  for (std::string_view item : items) {
    if (!item.starts_with("(") && !item.starts_with("<")) {
      (vertical ? y : x) -= ParseNumber(item) * k;
      continue;
    }
    const std::string bytes = ShownStringBytes(item);
    if (!font->Composite) {
      for (const char byte : bytes) {
        const auto c = static_cast<std::uint8_t>(byte);
        double advance = type3Font ? font->Widths[c] : font->Widths[c] * k;
        advance += p.CharSpacing * spacing;
        if (c == 32) advance += p.WordSpacing * spacing;
        // An installed font standing in draws a glyph that is wider than the
        // font's width for it condensed to that width, so that letters do
        // not run into each other.
        const double own = font->SubstituteAdvances[c];
        if (own > 0 && font->Widths[c] > 0 && font->Widths[c] < own && p.Visible && font->Rasterizer) {
          const double f = font->Widths[c] / own;
          outline(x / f, rise, font->GlyphNames[c], paint::Multiply({f, 0, 0, 1, 0, 0}, glyphMatrix));
        } else {
          draw(font->GlyphNames[c], x, rise);
        }
        x += advance;
      }
      continue;
    }
    fonts.TextToCodes(bytes, codes);
    for (const fonts::TPDFCode code : codes) {
      // A code that the encoding CMap does not map shows CID 0, the missing glyph.
      std::int64_t cid = code.Value;
      if (font->EncodingCMapIndex != -1)
        cid = std::max<std::int64_t>(0, fonts.MapCode(font->EncodingCMapIndex, code.Value, code.Length));
      const auto cid16 = static_cast<std::uint32_t>(cid & 0xFFFF);
      std::uint32_t glyph = cid16;
      if (font->CodeMap)
        if (const std::uint16_t value = fonts::LookupWordPair(*font->CodeMap, cid16); value != 0) glyph = value;
      if (font->GlyphsByUnicode)
        if (const std::u16string text = fonts.GetUnicodeText(code.Value); !text.empty()) glyph = text[0];
      std::optional<int> width;
      if (font->CIDWidths) {
        width = font->CIDWidths->Find(cid16);
        if (!width && font->Subtype == "CIDFontType2" && font->EncodingCMapIndex != -1)
          if (const std::int64_t again = fonts.MapCode(font->EncodingCMapIndex, cid16); again != -1)
            width = font->CIDWidths->Find(static_cast<std::uint32_t>(again));
        if (!width) width = font->CIDWidths->Default;
      }
      // Word spacing applies to the one-byte code 32 only.
      const bool space = code.Value == 32 && code.Length == 1;
      const std::string text = "GID:" + std::to_string(glyph);
      if (vertical) {
        // Centred on the horizontal advance alone; the spacing moves the
        // next glyph along the vertical advance.
        const double across = width ? *width * k : kThousand * k;
        draw(text, x - across / 2, y - font->VerticalOriginY * kY);
        y += font->VerticalAdvance * kY;
        if (width) y += (p.CharSpacing + (space ? p.WordSpacing : 0)) * kThousand / size * kY;
      } else {
        double advance = kThousand * k;
        if (width) advance = *width * k + (p.CharSpacing + (space ? p.WordSpacing : 0)) * spacing;
        draw(text, x, rise);
        x += advance;
      }
    }
  }
  // The advance leaves through the scale it came in by; vertical writing
  // carries its position into the text matrix too.
  double tx = x / k / kThousand * size * th;
  double ty = y / kY / kThousand * size;
  if (type3Font) {
    const paint::TPDFMatrix& fm = type3Font->FontMatrix();
    tx = x * fm.a * size * th;
    ty = y * fm.d * size;
  }
  return paint::Multiply({1, 0, 0, 1, tx, ty}, p.TextMatrix);
}

}  // namespace pdf::render
