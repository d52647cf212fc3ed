#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/paint/color_manager.h"
#include "pdf/paint/pixel_image.h"

namespace pdf::reader {
class TPDFArray;
class TPDFDictionary;
class TPDFObject;
class TPDFStream;
}  // namespace pdf::reader

namespace pdf::images {

// How an image limits where it paints.
enum class TMaskKind : std::uint8_t { None, Stencil, MaskImage, SoftMask, ColorKey };

// Turns one PDF image (an image XObject or an inline image) into 24-bit
// pixels and an optional coverage plane: the colour space is resolved, the
// filter chain runs, the last filter goes to its image decoder (JPEG,
// JPEG 2000, JBIG2, CCITT) and masks become coverage.
class TPDFImageDecoder {
 public:
  explicit TPDFImageDecoder(const paint::TPDFColorManager* manager = nullptr);
  ~TPDFImageDecoder();

  void LoadImageObject(const reader::TPDFStream& stream);
  // An inline image: its dictionary (abbreviated keys and names allowed),
  // its data and the page resources' /ColorSpace dictionary (may be null).
  void LoadInlineImage(const reader::TPDFDictionary& dictionary, std::string data,
                       const reader::TPDFDictionary* colorSpaces);

  bool Decoded() const { return FDecoded; }
  bool AllocFailed() const { return FAllocFailed; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int BitsPerComponent() const { return FBitsPerComponent; }
  const std::string& ColorSpace() const { return FColorSpace; }
  TMaskKind MaskKind() const { return FMaskKind; }
  // The pixels (for a stencil mask: black where it paints).
  const paint::TPixelImage& Pixels() const { return FPixels; }
  // Coverage per pixel, 255 opaque; empty when the whole image paints.
  const std::vector<std::uint8_t>& Coverage() const { return FCoverage; }

  // Decode limits: images larger than this many pixels are refused.
  static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 27;

 private:
  struct TImageDictionary;
  void Load(const TImageDictionary& image, std::string data);
  void ReadColorSpace(const reader::TPDFObject* object, int depth);
  void DecodeFilters(const TImageDictionary& image, std::string data);
  void DecodeSamples(const std::string& data);
  void DecodeDCT(std::string data);
  void DecodeJPX(const std::string& data);
  bool DecodeJBIG2(const std::string& data, const reader::TPDFDictionary* parameters);
  bool DecodeCCITT(const std::string& data, const reader::TPDFDictionary* parameters);
  void LoadMasks(const TImageDictionary& image);
  void ApplyColorKey(const std::string& data);
  void FinishCoverage();
  bool DecodeInverted() const;
  std::size_t Components() const;

  const paint::TPDFColorManager* FManager;
  std::unique_ptr<paint::TPDFSimpleColorManager> FOwnManager;
  bool FIsMask = false;
  bool FDecoded = false;
  bool FAllocFailed = false;
  int FWidth = 0;
  int FHeight = 0;
  int FBitsPerComponent = 0;
  std::string FColorSpace;
  std::string FBaseColorSpace;
  std::string FLookup;
  int FHiVal = -1;
  int FDeviceNCount = 0;
  std::vector<double> FDecode;
  std::vector<double> FColorKey;
  TMaskKind FMaskKind = TMaskKind::None;
  paint::TPixelImage FPixels;
  std::vector<std::uint8_t> FCoverage;
  const reader::TPDFDictionary* FColorSpaces = nullptr;
  const reader::TPDFArray* FColorSpaceArray = nullptr;
  std::vector<std::uint8_t> FChildCoverage;
};

}  // namespace pdf::images
