#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/work_budget.h"
#include "pdf/images/png_palette.h"
#include "pdf/paint/color_manager.h"
#include "pdf/paint/matrix.h"
#include "pdf/paint/pixel_image.h"

namespace pdf::reader {
class TPDFArray;
class TPDFDictionary;
class TPDFObject;
class TPDFStream;
class TPDFStructure;
}  // namespace pdf::reader

namespace pdf::images {

struct TPDFInlineImage;

// How an image limits where it paints.
enum class TMaskKind : std::uint8_t { None, Stencil, MaskImage, SoftMask, ColorKey };

// What the encoded image stream holds. The numbers are those that callers
// storing encoded images rely on.
enum class TEncodedKind : std::uint8_t { None = 0, Jpeg = 1, Tiff = 3, Png = 4 };

// The steps that need the system's imaging library (GDI+ on Windows).
// Without them those steps leave the image as it was.
class TImageServices {
 public:
  virtual ~TImageServices() = default;
  // An encoded picture (BMP or TIFF) re-encoded as PNG; empty when it can't be read.
  virtual std::vector<std::uint8_t> TranscodeToPng(std::span<const std::uint8_t> encoded) = 0;
  // Colour-manages the pixels in place through the ICC profile; false when
  // nothing was done.
  virtual bool ApplyICCProfile(paint::TPixelImage& pixels, std::span<const std::uint8_t> profile) = 0;
};

// Where a decoded image is drawn: the encoded picture goes into the
// parallelogram whose upper-left, upper-right and lower-left corners are given
// in device pixels.
class TImageSink {
 public:
  virtual ~TImageSink() = default;
  virtual void DrawImageStream(std::span<const std::uint8_t> encoded, paint::TPDFPoint upperLeft,
                               paint::TPDFPoint upperRight, paint::TPDFPoint lowerLeft) = 0;
};

// A decoded image at the size it is drawn: pixels and, when masked, the
// coverage per pixel (255 opaque).
struct TComposedImage {
  paint::TPixelImage Pixels;
  std::vector<std::uint8_t> Coverage;
};

// Turns one PDF image (an image XObject or an inline image) into 24-bit
// pixels and an optional coverage plane: the colour space is resolved, the
// filter chain runs, the last filter goes to its image decoder (JPEG,
// JPEG 2000, JBIG2, CCITT) and masks become coverage.
class TPDFImageDecoder {
 public:
  // The services are not owned and may be null.
  explicit TPDFImageDecoder(const paint::TPDFColorManager* manager = nullptr, TImageServices* services = nullptr);
  ~TPDFImageDecoder();

  // Settings made before loading. KeepEncoded keeps JPEG data and the TIFF
  // wrapping of fax data as they came, for callers that store images rather
  // than draw them; KeepBitmap keeps the pixels once a PNG has been made.
  // Charges the pixels it decodes, its masks' included, to the budget: one
  // unit for every kPixelsPerUnit pixels, and one for every
  // kDecodedBytesPerUnit bytes that each general filter puts out
  // (kInlineBytesPerUnit for an inline image, which is decoded again at
  // every use). Without a budget nothing is charged.
  void SetWorkBudget(base::TWorkBudget* budget) { FBudget = budget; }
  base::TWorkBudget* WorkBudget() const { return FBudget; }
  static constexpr std::uint64_t kPixelsPerUnit = 32;
  static constexpr std::uint64_t kDecodedBytesPerUnit = 64;
  static constexpr std::uint64_t kInlineBytesPerUnit = 16;
  void SetKeepEncoded(bool keep) { FKeepEncoded = keep; }
  void SetKeepBitmap(bool keep) { FKeepBitmap = keep; }

  void LoadImageObject(const reader::TPDFStream& stream);
  // An inline image as ParseInlineImage read it; a colour-space object that
  // the caller found for it in the resources replaces its colour-space text.
  void LoadInlineImage(const TPDFInlineImage& record);

  // Draws the image into the unit square mapped by the matrix, a stencil mask
  // in the fill colour. The encoded stream is made on the first draw and kept.
  void DrawImage(TImageSink& sink, const paint::TPDFMatrix& matrix, paint::TColor fillColor);
  // The pixels (the fill colour for a stencil mask) and coverage at the size
  // that is drawn: the larger of the image's and the mask's sizes. Empty when
  // the pixels are no longer held.
  TComposedImage ComposeForDrawing(paint::TColor fillColor) const;

  // The encoded stream and its kind once made; else the pixels' size and a
  // BMP file of them.
  std::size_t GetEncodedSize() const;
  std::vector<std::uint8_t> GetEncodedData() const;
  TEncodedKind EncodedKind() const { return FEncodedKind; }
  const std::vector<std::uint8_t>& Encoded() const { return FEncoded; }
  // The colours that the palette commands saved last.
  const TPaletteMemory& PaletteMemory() const { return FPaletteMemory; }

  bool Decoded() const { return FDecoded; }
  bool AllocFailed() const { return FAllocFailed; }
  // A draw could not size the picture it needed.
  bool DrawFailed() const { return FDrawFailed; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int BitsPerComponent() const { return FBitsPerComponent; }
  const std::string& ColorSpace() const { return FColorSpace; }
  TMaskKind MaskKind() const { return FMaskKind; }
  // The decoded pixels; empty once they went into a PNG, unless KeepBitmap
  // was set, and for one-bit gray and stencil masks, which keep Bilevel.
  const paint::TPixelImage& Pixels() const { return FPixels; }
  // Rows of ceil(width / 8) bytes, bit 7 first, 1 white (for a stencil
  // mask: where it paints).
  const std::vector<std::uint8_t>& Bilevel() const { return FBilevel; }

  // Decode limits: images larger than this many pixels are refused, except
  // one-bit masks of other images (kept one bit a pixel, then averaged down)
  // up to the second limit.
  static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 27;
  static constexpr std::uint64_t kMaxBilevelMaskPixels = std::uint64_t{1} << 29;
  // A mask finer than this is averaged down to it: a mask finer than any
  // page shows would otherwise be drawn through a 24-bit copy of its size.
  static constexpr std::uint64_t kMaxMaskPixels = std::uint64_t{1} << 21;

 private:
  struct TImageDictionary;
  void ReadImageDictionary(const TImageDictionary& image, std::string data);
  void EncodeDecoded();
  void EncodeStencil();
  void MakeEncodedForDrawing(paint::TColor fillColor);
  void ReadColorSpace(const reader::TPDFObject* object, int depth);
  void DecodeFilterChain(const TImageDictionary& image, std::string data);
  void DecodeSamples(const std::string& input);
  void DecodeDCT(std::string data);
  void DecodeJPX(const std::string& data);
  bool DecodeJBIG2(const std::string& data, const reader::TPDFDictionary* parameters);
  bool DecodeCCITT(const std::string& data, const reader::TPDFDictionary* parameters);
  void LoadMasks(const TImageDictionary& image);
  void TakeMaskCoverage(const TPDFImageDecoder& mask);
  void ApplyColorKey(const std::string& data);
  std::vector<paint::TColor> IndexedTable();
  void ConvertToSpace(bool fromSamples);
  bool DecodeInverted() const;
  std::size_t Components() const;

  const paint::TPDFColorManager* FManager;
  TImageServices* FServices;
  std::unique_ptr<paint::TPDFSimpleColorManager> FOwnManager;
  base::TWorkBudget* FBudget = nullptr;
  bool FIsMask = false;
  bool FDecoded = false;
  bool FAllocFailed = false;
  bool FDrawFailed = false;
  bool FKeepEncoded = false;
  bool FKeepBitmap = false;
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
  // One-bit gray and stencil masks instead of FPixels: ceil(width / 8) bytes
  // a row, bit 7 first, 1 white.
  std::vector<std::uint8_t> FBilevel;
  // The mask's coverage at the mask's own size (255 opaque).
  std::vector<std::uint8_t> FMaskBitmap;
  int FMaskWidth = 0;
  int FMaskHeight = 0;
  std::vector<std::uint8_t> FICCProfile;
  std::vector<std::uint8_t> FEncoded;
  TEncodedKind FEncodedKind = TEncodedKind::None;
  TPaletteMemory FPaletteMemory;
  const reader::TPDFObject* FInlineColorSpace = nullptr;
  std::unique_ptr<reader::TPDFStructure> FInlineStructure;
  const reader::TPDFArray* FColorSpaceArray = nullptr;
};

}  // namespace pdf::images
