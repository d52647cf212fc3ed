#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/images/image_decoder.h"
#include "pdf/render/content_handlers.h"

namespace pdf::render {

// Form and image XObjects, inline images and annotation appearances of one
// page. Decoded images are cached for the page by object number.
class TPDFXObjects : public TXObjectHandler {
 public:
  void DrawXObject(TPDFRenderer& renderer, TInterpretation& content, std::string_view name) override;
  void DrawInlineImage(TPDFRenderer& renderer, TInterpretation& content, const images::TPDFInlineImage& image) override;
  void DrawAnnotation(TPDFRenderer& renderer, reader::TPDFDictionary& annotation) override;

  // Once the cached images hold more than this many bytes, the cache is dropped.
  static constexpr std::size_t kCacheLimit = 100000000;
  std::size_t CachedImages() const { return FImages.size(); }

  // Image-list output: every image XObject of the page, decoded once, with
  // its data kept as it came where the decoder allows (JPEG, the TIFF
  // wrapping of fax data), else as PNG or BMP.
  struct TListedImage {
    std::string Key;  // "n.g.R", the reference's text with blanks as dots
    images::TEncodedKind Kind = images::TEncodedKind::None;
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Data;
  };
  bool ListImages = false;
  const std::vector<TListedImage>& ListedImages() const { return FListed; }

 private:
  void DrawForm(TPDFRenderer& renderer, TInterpretation& content, reader::TPDFStream& form);
  void DrawDecoded(TPDFRenderer& renderer, TInterpretation& content, images::TPDFImageDecoder& decoder);
  void TrimImageCache();

  std::map<std::pair<int, int>, std::unique_ptr<images::TPDFImageDecoder>> FImages;
  std::size_t FCacheBytes = 0;
  std::vector<TListedImage> FListed;
};

}  // namespace pdf::render
