#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/work_budget.h"
#include "pdf/paint/color_manager.h"
#include "pdf/paint/color_space.h"

// Image samples to 24-bit pixels: unpacking, the Decode array and the
// colour space of an image, chosen once for all its rows.
namespace pdf::images {

// Unpacks sample i of a row (1, 2, 4, 8 or 16 bits) to 0..255.
inline int Sample(const std::uint8_t* row, std::size_t index, int bits) {
  switch (bits) {
    case 1:
      return (row[index >> 3] >> (7 - (index & 7)) & 1) * 255;
    case 2:
      return (row[index >> 2] >> (6 - 2 * (index & 3)) & 3) * 85;
    case 4:
      return (row[index >> 1] >> (4 - 4 * (index & 1)) & 15) * 17;
    case 16:
      return row[index * 2];
    default:
      return row[index];
  }
}

// The raw sample value (not scaled), for indices and colour keys.
inline int RawSample(const std::uint8_t* row, std::size_t index, int bits) {
  switch (bits) {
    case 1:
      return row[index >> 3] >> (7 - (index & 7)) & 1;
    case 2:
      return row[index >> 2] >> (6 - 2 * (index & 3)) & 3;
    case 4:
      return row[index >> 1] >> (4 - 4 * (index & 1)) & 15;
    case 16:
      return row[index * 2] << 8 | row[index * 2 + 1];
    default:
      return row[index];
  }
}

// Per component, a sample scaled to 0..255 mapped through the Decode array
// into the component's range 0..1, as a byte. Empty when the array is
// absent, too short for the components or the default one.
using TDecodeTable = std::array<std::uint8_t, 256>;
std::vector<TDecodeTable> DecodeTables(const std::vector<double>& decode, std::size_t components);

// For an indexed image, each raw index (up to 8 bits) mapped through the
// first Decode pair, which ranges over the indices; empty for the default.
std::vector<int> IndexDecodeTable(const std::vector<double>& decode, int bits);

// A colour into a 24-bit pixel, blue first.
void PutColor(std::uint8_t* pixel, paint::TColor color);
void PutRgb(std::uint8_t* pixel, const paint::TPDFRGBValue& rgb);

// How the samples of one colour space become pixels. The space is chosen
// once: no text is compared inside the pixel loop.
struct TSampleConverter {
  enum class TKind : std::uint8_t { Gray, Rgb, Cmyk, Indexed, Separation, DeviceN, Lab, Unknown };

  TSampleConverter(int bits, std::size_t components, const paint::TPDFColorManager& manager,
                   paint::TPDFSimpleColorManager& labManager)
      : Bits(bits), Components(components), Tints(components), Manager(manager), LabManager(labManager) {}

  // One row of samples into 24-bit pixels (blue first).
  void ConvertRow(const std::uint8_t* row, std::uint8_t* out, int width);

  // A sample scaled to 0..255, through the Decode array when there is one.
  int Decoded(const std::uint8_t* row, std::size_t sample, std::size_t component) const {
    const int v = Sample(row, sample, Bits);
    return Decode.empty() ? v : Decode[component][static_cast<std::size_t>(v)];
  }

  TKind Kind = TKind::Unknown;
  int Bits;
  std::size_t Components;
  std::vector<paint::TColor> Table;
  std::unique_ptr<paint::TPDFDeviceNColorSpace> DeviceN;
  std::unique_ptr<paint::TPDFLabColorSpace> Lab;
  std::vector<TDecodeTable> Decode;
  std::vector<int> IndexDecode;
  std::vector<double> Tints;
  // A DeviceN transform runs once a pixel whose tints differ from the last
  // one's; each run is charged to the budget, when there is one, at
  // TintCost steps, kTintStepsPerUnit steps a unit.
  base::TWorkBudget* Budget = nullptr;
  std::uint64_t TintCost = 1;
  static constexpr std::uint64_t kTintStepsPerUnit = 32;
  std::vector<double> LastTints;
  paint::TColor LastColor = 0;
  const paint::TPDFColorManager& Manager;
  paint::TPDFSimpleColorManager& LabManager;
};

}  // namespace pdf::images
