#pragma once
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "pdf/fonts/font_object.h"
#include "pdf/fonts/font_rasterizer.h"

namespace pdf::images {
class TPDFImageDecoder;
}

namespace pdf::fonts {

// Holds a Type 3 font's glyph procedures. Text showing runs a procedure
// through the page's interpreter; DrawGlyph is a small stand-alone
// interpreter for callers that draw every font through one interface: it
// knows path construction, filling, cm and inline images.
class TPDFType3Rasterizer : public TPDFFontRasterizer {
 public:
  using TResolve = std::function<TFontObjectPtr(const TFontObjectPtr&)>;
  using TReadStream = std::function<std::string(const TFontObjectPtr& stream, int reference)>;

  void Load(const TFontObjectPtr& fontDictionary, const TResolve& resolve, const TReadStream& read);
  // The content of the procedure named exactly so; empty when there is none.
  std::string GetCharProc(const std::string& glyph) const;
  const TPDFMatrix& FontMatrix() const { return FFontMatrix; }
  const TFontObjectPtr& FontDictionary() const { return FFont; }
  // The colour of stencil-mask inline images; text showing sets it before
  // a glyph is drawn.
  std::uint32_t FillColor = 0;

  TPDFType3Rasterizer();
  ~TPDFType3Rasterizer() override;
  TPDFType3Rasterizer(const TPDFType3Rasterizer&) = delete;
  TPDFType3Rasterizer& operator=(const TPDFType3Rasterizer&) = delete;

  bool DrawGlyph(double x, double y, const std::string& glyph, const TPDFMatrix& textMatrix,
                 TPDFGenericCanvas* canvas) override;
  double GetFontScale() const override { return 1.0; }

 private:
  TFontObjectPtr FFont;
  TPDFMatrix FFontMatrix;
  std::map<std::string, std::string> FProcedures;
  // The inline images that glyphs drew, decoded once, by glyph name and
  // position in the procedure, with the position after each image.
  struct TGlyphImage {
    std::unique_ptr<images::TPDFImageDecoder> Decoder;
    std::size_t End = 0;
  };
  std::map<std::pair<std::string, std::size_t>, TGlyphImage> FImages;
};

}  // namespace pdf::fonts
