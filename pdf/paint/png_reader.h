#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pdf::paint {

// Walks the chunks of a PNG stream and, unless ScanOnly is set, splits its
// image into separate colour and alpha planes for a PDF image. Positions are
// offsets into the bytes handed to Read, 0 when the chunk was not met.
class TPNGReader {
 public:
  bool ScanOnly = false;
  bool ReduceColor16 = false;
  bool ReduceAlpha16 = false;

  void Read(std::span<const std::uint8_t> png);

  std::uint32_t Width = 0, Height = 0;
  std::uint8_t BitDepth = 0, ColorType = 0, Compression = 0, Filter = 0, Interlace = 0;
  std::vector<std::uint8_t> Palette;
  int PaletteEntries = 0;
  std::vector<std::uint8_t> Transparency;
  std::vector<std::uint8_t> ImageData;  // the IDAT chunks joined
  int DpiX = 96, DpiY = 96;
  std::size_t PalettePosition = 0;
  std::size_t TransparencyPosition = 0;
  std::size_t FirstDataPosition = 0;

  // Decode mode: the colour and alpha samples, each Flate-compressed again,
  // or (pass-through) the original compressed data as colour.
  bool PassThrough = false;
  std::vector<std::uint8_t> ColorData;
  std::vector<std::uint8_t> AlphaData;
  int ColorBitDepth = 0, AlphaBitDepth = 0;

 private:
  void Decode();
};

}  // namespace pdf::paint
