#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "pdf/images/inline_image.h"
#include "pdf/reader/object.h"
#include "pdf/render/graphics_state.h"

namespace pdf::render {

class TPDFRenderer;
struct TInterpretation;

// Text showing, supplied by the font layer: the interpreter keeps the text
// state and hands these operators over.
class TTextHandler {
 public:
  virtual ~TTextHandler() = default;
  // Tf, Q and an ExtGState's /Font: the state's FontName and FontSize name the font.
  virtual void SelectFont(TPDFRenderer& renderer, TInterpretation& content) = 0;
  // Tj, ', " (one string) and TJ (strings and numeric adjustments), as the
  // content tokens that were read: "(...)", "<...>" or numbers.
  virtual void ShowText(TPDFRenderer& renderer, TInterpretation& content, std::span<const std::string_view> items) = 0;
};

// XObjects, inline images and annotation appearances, supplied by the
// image and form layer.
class TXObjectHandler {
 public:
  virtual ~TXObjectHandler() = default;
  // Do with the resource name (without "/", #xx decoded).
  virtual void DrawXObject(TPDFRenderer& renderer, TInterpretation& content, std::string_view name) = 0;
  // BI ... ID data EI, as read from the content.
  virtual void DrawInlineImage(TPDFRenderer& renderer, TInterpretation& content,
                               const images::TPDFInlineImage& image) = 0;
  // One annotation of the page, not hidden; the renderer's CTM is the page's base matrix.
  virtual void DrawAnnotation(TPDFRenderer& renderer, reader::TPDFDictionary& annotation) = 0;
};

// Makers of the per-renderer text and XObject handlers (fonts, images,
// forms). Each page, and each pattern cell, gets fresh ones, so nothing of
// a page survives it.
struct TRenderExtensions {
  std::function<std::unique_ptr<TTextHandler>(TPDFRenderer&)> MakeText;
  std::function<std::unique_ptr<TXObjectHandler>(TPDFRenderer&)> MakeXObjects;
};

}  // namespace pdf::render
