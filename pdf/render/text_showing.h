#pragma once
#include <map>
#include <memory>

#include "pdf/fonts/font_collection.h"
#include "pdf/fonts/reader_objects.h"
#include "pdf/render/content_handlers.h"

namespace pdf::render {

// Text showing of one page: selects the fonts that Tf names from the page's
// font collection and draws the shown strings as glyph outlines through the
// renderer's painter; Type 3 glyphs run as nested interpretations.
class TTextShowing : public TTextHandler {
 public:
  explicit TTextShowing(fonts::TInstalledFonts* installed);
  void SelectFont(TPDFRenderer& renderer, TInterpretation& content) override;
  void ShowText(TPDFRenderer& renderer, TInterpretation& content, std::span<const std::string_view> items) override;
  fonts::TPDFFontCollection& Fonts() { return FFonts; }

 private:
  void Remember(reader::TPDFObject* font);
  void RunType3Glyph(TPDFRenderer& renderer, TInterpretation& content, const std::string& glyph,
                     const paint::TPDFMatrix& glyphMatrix);

  fonts::TReaderFontObjects FObjects;
  fonts::TPDFFontCollection FFonts;
  // The document's dictionary of each Type 3 font, for its glyphs' resources.
  std::map<const fonts::TPDFFontCollectionData*, reader::TPDFObject*> FFontDictionaries;
};

// The maker that the render driver takes (TRenderExtensions::MakeText): a
// fresh text showing for every page, over the machine's installed fonts.
std::unique_ptr<TTextHandler> MakeTextShowing(TPDFRenderer& renderer);

}  // namespace pdf::render
