#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pdf/paint/color_manager.h"
#include "pdf/paint/graphic.h"
#include "pdf/paint/pixel_image.h"

namespace pdf::paint {

// The compressed data and what its header says; shared between copies.
struct TJPEGData {
  std::vector<std::uint8_t> Bytes;
  int Width = 0;
  int Height = 0;
  bool Grayscale = false;
  bool Progressive = false;
};

// JPEG data decoded with libjpeg into a 24-bit picture on first use, or a
// picture encoded as JPEG. CMYK data goes through a colour manager, and
// Adobe-style inverted CMYK can be asked for. libjpeg's errors are caught
// inside the decoder: a damaged file draws what was decoded, or nothing.
class TPDFJPEGImage : public TGraphic {
 public:
  TPDFJPEGImage();

  void LoadFromBytes(std::vector<std::uint8_t> bytes);
  // Encodes the picture (quality and density below) on the next save.
  void AssignBitmap(const TPixelView& bitmap);
  // The JPEG data: the loaded bytes, or the assigned picture encoded.
  std::vector<std::uint8_t> SaveToBytes() const override;
  // The decoded picture as a BMP file image.
  std::vector<std::uint8_t> SaveAsBitmap() const;
  const TPixelImage& Bitmap() const;

  int Width() const;
  int Height() const;
  bool Empty() const;
  bool Progressive() const { return FData && FData->Progressive; }
  bool Grayscale() const { return FData && FData->Grayscale; }

  // Inverted CMYK reading (every sample v counts as 255 − v); decodes anew once.
  void SetInverted();
  // Uses `manager` for CMYK from now on; nullptr keeps the current one.
  void SetColorManager(const TPDFColorManager* manager);
  int DecodeCount() const { return FDecodeCount; }

  int Quality = 90;
  int Density = 96;

 private:
  void Decode() const;

  std::shared_ptr<TJPEGData> FData;
  mutable std::optional<TPixelImage> FBitmap;
  mutable std::optional<TPixelImage> FSource;  // picture to encode
  mutable int FDecodeCount = 0;
  bool FInverted = false;
  TPDFSimpleColorManager FOwnManager;
  const TPDFColorManager* FManager = &FOwnManager;
};

}  // namespace pdf::paint
