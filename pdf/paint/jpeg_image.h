#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/byte_reader.h"
#include "pdf/paint/color_manager.h"
#include "pdf/paint/generic_canvas.h"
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
  // Output size 1 / 2^scale of the full picture.
  enum class TScale { FullSize = 0, Half = 1, Quarter = 2, Eighth = 3 };
  enum class TPerformance { BestQuality, BestSpeed };
  // 8 bits: the colours are reduced to a palette of 236 (the picture still
  // holds them as 24-bit pixels).
  enum class TPixelFormat { Bits24, Bits8 };
  // Thrown from OnProgress to end decoding quietly; what was decoded stays.
  struct EAbort {};
  // Percentage of libjpeg's passes, reported at most every 500 ms.
  std::function<void(int percent)> OnProgress;

  TPDFJPEGImage();
  // 8 bits when the screen has at most 8 bits per pixel (measured once), else 24.
  static TPixelFormat DefaultPixelFormat();

  void LoadFromBytes(std::vector<std::uint8_t> bytes);
  // The form a picture takes inside a stored document: a four-byte length
  // (least significant byte first), then the JPEG data. ReadData throws
  // base::EOutOfData when the bytes are short.
  void ReadData(base::TByteReader& in);
  void WriteData(std::vector<std::uint8_t>& out) const;
  // Shares the other image's data and takes its decoded picture.
  void Assign(const TPDFJPEGImage& source);
  // The decoded picture.
  void AssignTo(TPixelImage& bitmap) const { bitmap = Bitmap(); }
  // Stretches the decoded picture into the rectangle (device pixels).
  void Draw(TPDFGenericCanvas& canvas, double left, double top, double right, double bottom) const;
  // The same shared data, or the same JPEG bytes.
  bool Equals(const TPDFJPEGImage& other) const;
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

  // Settings for decoding; a change drops the decoded picture.
  TScale Scale() const { return FScale; }
  void SetScale(TScale scale);
  TPerformance Performance() const { return FPerformance; }
  void SetPerformance(TPerformance performance);
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat format);
  // Gray output, in decoding (not for CMYK data) and in encoding.
  bool GrayscaleOutput() const { return FGrayscale; }
  void SetGrayscaleOutput(bool gray);
  bool Smoothing() const { return FSmoothing; }
  void SetSmoothing(bool smoothing);

  // The decoded picture as a CF_DIB global memory block (Windows only); the
  // caller owns the block. False when there is no picture.
  bool SaveToClipboardFormat(std::uint32_t& format, void*& data) const;
  // Takes a CF_DIB block of 24 or 32 bits per pixel as the picture to encode;
  // false for another format or a damaged block, which leaves the image as it was.
  bool LoadFromClipboardFormat(std::uint32_t format, const void* data);

  int Quality = 90;
  int Density = 96;

 private:
  void Decode() const;
  void SettingChanged();
  // Width and height of the data at the current scale (cached).
  std::pair<int, int> DataSize() const;

  TScale FScale = TScale::FullSize;
  TPerformance FPerformance = TPerformance::BestQuality;
  TPixelFormat FPixelFormat = DefaultPixelFormat();
  bool FGrayscale = false;
  bool FSmoothing = true;
  mutable std::optional<std::pair<int, int>> FScaledSize;  // recalculated when empty

  std::shared_ptr<TJPEGData> FData;
  mutable std::optional<TPixelImage> FBitmap;
  mutable std::optional<TPixelImage> FSource;  // picture to encode
  mutable int FDecodeCount = 0;
  bool FInverted = false;
  const TPDFColorManager& Manager() const { return FManager ? *FManager : FOwnManager; }

  TPDFSimpleColorManager FOwnManager;
  // Somebody else's manager, or nullptr for the own one: a copy then uses
  // its own manager, never the source's.
  const TPDFColorManager* FManager = nullptr;
};

}  // namespace pdf::paint
