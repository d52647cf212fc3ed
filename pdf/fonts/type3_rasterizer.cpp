/*
 * Reads a Type 3 font's glyph procedures into strings and draws one by running it as a stream of
 * operands and operators. Load fills the procedures and the font matrix; DrawGlyph then splits the
 * chosen procedure with NextToken, collects words as operands and lets the operators it knows take
 * them from the end of the list. Inline images go through a decoder that draws back on the canvas
 * through TCanvasSink. Decoded images are kept between draws, until the next Load.
 */
#include "pdf/fonts/type3_rasterizer.h"

#include <cstdlib>

#include "pdf/images/image_decoder.h"
#include "pdf/images/inline_image.h"
#include "pdf/paint/graphic.h"

namespace pdf::fonts {
namespace {

bool IsBlank(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// One token of a glyph procedure: a string, an array bracket or a word.
std::string_view NextToken(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  // An empty token tells DrawGlyph that the text is over, so every other path has to consume at
  // least one character.
  if (at >= text.size()) return {};
  const std::size_t start = at;
  const char c = text[at];
  if (c == '(') {
    for (int depth = 0; at < text.size(); ++at) {
      if (text[at] == '\\')
        ++at;
      else if (text[at] == '(')
        ++depth;
      else if (text[at] == ')' && --depth == 0)
        break;
    }
    // Steps over the closing bracket. An unclosed string, or one that ends in a backslash, would
    // leave the position past the text, so it is held to the end.
    at = std::min(at + 1, text.size());
  } else if (c == '<') {
    const std::size_t close = text.find('>', at);
    at = close == std::string_view::npos ? text.size() : close + 1;
  } else if (c == '[' || c == ']' || c == '\'') {
    ++at;
  } else {
    // Taking the first character unchecked lets a word begin with '/', while a later '/' starts a
    // new one: /A/B gives /A and then /B.
    ++at;
    while (at < text.size() && !IsBlank(text[at]) && std::string_view("(/<[]").find(text[at]) == std::string_view::npos)
      ++at;
  }
  return text.substr(start, at - start);
}

// The canvas as the image decoder's drawing target.
class TCanvasSink : public images::TImageSink {
 public:
  explicit TCanvasSink(TPDFGenericCanvas& canvas) : FCanvas(canvas) {}
  void DrawImageStream(std::span<const std::uint8_t> encoded, paint::TPDFPoint upperLeft, paint::TPDFPoint upperRight,
                       paint::TPDFPoint lowerLeft) override {
    const paint::TEncodedGraphic graphic(std::vector<std::uint8_t>(encoded.begin(), encoded.end()));
    FCanvas.DrawGraphic(graphic, upperLeft.x, upperLeft.y, upperRight.x, upperRight.y, lowerLeft.x, lowerLeft.y);
  }

 private:
  TPDFGenericCanvas& FCanvas;
};

}  // namespace

// Defined here because the header only forward-declares TPDFImageDecoder, and destroying the
// unique_ptr in FImages needs the complete type.
TPDFType3Rasterizer::TPDFType3Rasterizer() = default;
TPDFType3Rasterizer::~TPDFType3Rasterizer() = default;

void TPDFType3Rasterizer::Load(const TFontObjectPtr& font, const TResolve& resolve, const TReadStream& read) {
  FFont = font;
  FFontMatrix = {};
  FProcedures.clear();
  // The keys are glyph names and offsets, which can recur in another font.
  FImages.clear();
  if (!font) return;
  if (const TFontObjectPtr matrix = resolve(font->Get("FontMatrix"));
      matrix && matrix->Is(TFontObject::TKind::Array) && matrix->Items.size() == 6) {
    double* entries[6] = {&FFontMatrix.a, &FFontMatrix.b, &FFontMatrix.c,
                          &FFontMatrix.d, &FFontMatrix.e, &FFontMatrix.f};
    for (std::size_t i = 0; i < 6; ++i)
      if (const TFontObjectPtr item = resolve(matrix->Items[i]); item && item->Is(TFontObject::TKind::Number))
        *entries[i] = item->Number;
  }
  const TFontObjectPtr procs = resolve(font->Get("CharProcs"));
  if (!procs || !procs->Is(TFontObject::TKind::Dictionary)) return;
  for (const auto& [name, value] : procs->Entries) {
    std::string content;
    // A value that is no reference to a stream still gets an entry, with empty content: DrawGlyph
    // then finds the glyph and draws nothing.
    if (value && value->Is(TFontObject::TKind::Reference))
      if (const TFontObjectPtr stream = resolve(value); stream && stream->Is(TFontObject::TKind::Stream))
        content = read(stream, value->ObjectNumber);
    FProcedures.emplace(name, std::move(content));
  }
}

std::string TPDFType3Rasterizer::GetCharProc(const std::string& glyph) const {
  auto it = FProcedures.find(glyph);
  return it == FProcedures.end() ? std::string() : it->second;
}

bool TPDFType3Rasterizer::DrawGlyph(double x, double y, const std::string& glyph, const TPDFMatrix& textMatrix,
                                    TPDFGenericCanvas* canvas) {
  auto it = FProcedures.find(glyph);
  if (it == FProcedures.end()) return false;
  // Without a canvas the call only tells whether the glyph exists.
  if (!canvas) return true;
  TPDFMatrix m = MultiplyMatrix({1, 0, 0, 1, x, y}, textMatrix);
  canvas->NewPath();
  std::vector<std::string_view> operands;
  auto number = [&]() {
    if (operands.empty()) return 0.0;
    const std::string text(operands.back());
    operands.pop_back();
    return std::strtod(text.c_str(), nullptr);
  };
  const std::string_view content = it->second;
  double px, py, qx, qy, rx, ry;
  for (std::size_t at = 0;;) {
    const std::string_view token = NextToken(content, at);
    if (token.empty()) break;
    if (token == "m" || token == "l") {
      // Operands come off the end, so the last one written is read first: "10 20 m" gives ty 20
      // and then tx 10. A missing operand counts as 0.
      const double ty = number(), tx = number();
      TransformPoint(m, tx, ty, px, py);
      token == "m" ? canvas->MoveTo(px, py) : canvas->LineTo(px, py);
    } else if (token == "c") {
      const double y3 = number(), x3 = number(), y2 = number(), x2 = number(), y1 = number(), x1 = number();
      TransformPoint(m, x1, y1, px, py);
      TransformPoint(m, x2, y2, qx, qy);
      TransformPoint(m, x3, y3, rx, ry);
      canvas->CurveTo(px, py, qx, qy, rx, ry);
    } else if (token == "h") {
      canvas->ClosePath();
    } else if (token == "cm") {
      const double f = number(), e = number(), d = number(), c = number(), b = number(), a = number();
      m = MultiplyMatrix({a, b, c, d, e, f}, m);
    } else if (token == "BI") {
      // Keyed by the image's place too: a glyph may hold several images,
      // and each must lead past itself.
      TCanvasSink sink(*canvas);
      const std::pair<std::string, std::size_t> key{glyph, at};
      if (auto cached = FImages.find(key); cached != FImages.end()) {
        cached->second.Decoder->DrawImage(sink, m, FillColor);
        // Jumps past the image data, whose bytes would otherwise be read as tokens.
        at = cached->second.End;
        continue;
      }
      images::TPDFInlineImage image;
      if (images::SkipInlineImage(content, at, image, nullptr) && at > key.second) {
        auto decoder = std::make_unique<images::TPDFImageDecoder>();
        decoder->LoadInlineImage(image);
        decoder->DrawImage(sink, m, FillColor);
        FImages[key] = {std::move(decoder), at};
      }
    } else if (token == "f") {
      canvas->FillPath();
    } else {
      // Operators not handled above land here too, so the list could grow with the procedure.
      // Dropping the oldest entry is enough, as cm and c take six from the end.
      if (operands.size() > 64) operands.erase(operands.begin());
      operands.push_back(token);
    }
  }
  return true;
}

}  // namespace pdf::fonts
