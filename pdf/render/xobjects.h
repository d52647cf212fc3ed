#pragma once

#include <map>
#include <memory>
#include <utility>

#include "pdf/images/image_decoder.h"
#include "pdf/render/content_handlers.h"

namespace pdf::render {

// Form and image XObjects, inline images and annotation appearances of one
// page. Decoded images are cached for the page by object number.
class TPDFXObjects : public TXObjectHandler {
 public:
  void DrawXObject(TPDFRenderer& renderer, TInterpretation& content, std::string_view name) override;
  void DrawInlineImage(TPDFRenderer& renderer, TInterpretation& content, std::string_view dictionary,
                       std::string_view data) override;
  void DrawAnnotation(TPDFRenderer& renderer, reader::TPDFDictionary& annotation) override;
  void PrepareTilingCell(TPDFRenderer& renderer, paint::TPDFPattern& pattern,
                         reader::TPDFDictionary& dictionary) override;

  // Once the cached images hold more than this many bytes, the cache is dropped.
  static constexpr std::size_t kCacheLimit = 100000000;
  std::size_t CachedImages() const { return FImages.size(); }

 private:
  void DrawForm(TPDFRenderer& renderer, TInterpretation& content, reader::TPDFStream& form);
  void DrawDecoded(TPDFRenderer& renderer, const images::TPDFImageDecoder& decoder, paint::TColor fill);

  std::map<std::pair<int, int>, std::unique_ptr<images::TPDFImageDecoder>> FImages;
  std::size_t FCacheBytes = 0;
};

}  // namespace pdf::render
