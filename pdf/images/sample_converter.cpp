/*
 * Turns rows of packed samples into 24-bit pixels and builds the lookup tables used on the way. An
 * empty table means that no mapping is needed, and the converter then takes the sample as it is.
 * ConvertRow works from the converter's public fields, so the kind, its tables and its colour
 * space object must be set before the first row. The last DeviceN colour stays there from row to
 * row.
 */
#include "pdf/images/sample_converter.h"

#include <algorithm>
#include <cmath>

namespace pdf::images {

std::vector<TDecodeTable> DecodeTables(const std::vector<double>& decode, std::size_t components) {
  if (decode.size() < 2 * components) return {};
  bool identity = true;
  for (std::size_t c = 0; c < components; ++c) identity = identity && decode[2 * c] == 0 && decode[2 * c + 1] == 1;
  if (identity) return {};
  std::vector<TDecodeTable> tables(components);
  for (std::size_t c = 0; c < components; ++c) {
    const double low = decode[2 * c], high = decode[2 * c + 1];
    // Indexed by the scaled sample, so 256 entries serve every bit depth. The pair 1, 0 takes
    // sample 0 to 1.0 and sample 255 to 0.0, which inverts the component.
    for (int v = 0; v < 256; ++v)
      tables[c][v] = static_cast<std::uint8_t>(paint::UnitToByte(std::clamp(low + v * (high - low) / 255, 0.0, 1.0)));
  }
  return tables;
}

std::vector<int> IndexDecodeTable(const std::vector<double>& decode, int bits) {
  if (decode.size() < 2 || bits > 8) return {};
  const int top = (1 << bits) - 1;
  if (decode[0] == 0 && decode[1] == top) return {};
  // With 4 bits and the pair 15, 0, index 3 becomes 15 - 3 = 12.
  std::vector<int> table(static_cast<std::size_t>(top) + 1);
  for (int v = 0; v <= top; ++v)
    table[v] = static_cast<int>(std::clamp(std::round(decode[0] + v * (decode[1] - decode[0]) / top), 0.0, 255.0));
  return table;
}

void PutColor(std::uint8_t* pixel, paint::TColor color) {
  pixel[0] = static_cast<std::uint8_t>(paint::BlueOf(color));
  pixel[1] = static_cast<std::uint8_t>(paint::GreenOf(color));
  pixel[2] = static_cast<std::uint8_t>(paint::RedOf(color));
}

void PutRgb(std::uint8_t* pixel, const paint::TPDFRGBValue& rgb) {
  pixel[0] = static_cast<std::uint8_t>(paint::UnitToByte(rgb.b));
  pixel[1] = static_cast<std::uint8_t>(paint::UnitToByte(rgb.g));
  pixel[2] = static_cast<std::uint8_t>(paint::UnitToByte(rgb.r));
}

void TSampleConverter::ConvertRow(const std::uint8_t* row, std::uint8_t* out, int width) {
  std::uint64_t steps = 0;
  for (int x = 0; x < width; ++x, out += 3) {
    const std::size_t first = static_cast<std::size_t>(x) * Components;
    switch (Kind) {
      case TKind::Gray:
        out[0] = out[1] = out[2] = static_cast<std::uint8_t>(Decoded(row, first, 0));
        break;
      case TKind::Rgb:
        out[2] = static_cast<std::uint8_t>(Decoded(row, first, 0));
        out[1] = static_cast<std::uint8_t>(Decoded(row, first + 1, 1));
        out[0] = static_cast<std::uint8_t>(Decoded(row, first + 2, 2));
        break;
      case TKind::Cmyk:
        PutRgb(out, Manager.CMYKToRGB({Decoded(row, first, 0) / 255.0, Decoded(row, first + 1, 1) / 255.0,
                                       Decoded(row, first + 2, 2) / 255.0, Decoded(row, first + 3, 3) / 255.0}));
        break;
      case TKind::Indexed: {
        // A 16-bit index is cut to its high byte. Table needs an entry for each index that can
        // come out, up to 255, as nothing here checks its size.
        int index = Bits == 16 ? Sample(row, first, Bits) : RawSample(row, first, Bits);
        if (!IndexDecode.empty()) index = IndexDecode[static_cast<std::size_t>(index)];
        PutColor(out, Table[static_cast<std::size_t>(std::min(index, 255))]);
        break;
      }
      case TKind::Separation:
        PutColor(out, Table[static_cast<std::size_t>(Decoded(row, first, 0))]);
        break;
      case TKind::DeviceN:
        for (std::size_t c = 0; c < Components; ++c) Tints[c] = Decoded(row, first + c, c) / 255.0;
        // LastTints starts empty, so the first pixel differs and runs the transform.
        if (Tints != LastTints) {
          LastTints = Tints;
          LastColor = DeviceN->SetTints(Tints);
          // Charged as it goes: one row may be long.
          if ((steps += TintCost) >= kTintStepsPerUnit * 1024) {
            // Whole units are charged and the remainder is kept: at a TintCost of 10, 3277 runs
            // make 32770 steps, which charge 1024 units and leave 2.
            base::Charge(Budget, steps / kTintStepsPerUnit);
            steps %= kTintStepsPerUnit;
          }
        }
        PutColor(out, LastColor);
        break;
      case TKind::Lab: {
        constexpr int kMaxSample = 255;
        // Lightness is scaled to 0..100 here, while a and b get their ranges from the colour
        // space; the Decode tables are not consulted.
        const paint::TPDFLabValue value{Sample(row, first, Bits) * 100.0 / 255.0,
                                        Lab->DecodeA(Sample(row, first + 1, Bits), kMaxSample),
                                        Lab->DecodeB(Sample(row, first + 2, Bits), kMaxSample)};
        PutColor(out, Lab->ToColor(value, LabManager));
        break;
      }
      case TKind::Unknown:
        break;
    }
  }
  base::Charge(Budget, steps / kTintStepsPerUnit);
}

}  // namespace pdf::images
