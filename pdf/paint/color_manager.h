#pragma once

#include <cstdint>

namespace pdf::paint {

// A colour as the painter takes it: 0x00BBGGRR.
using TColor = std::uint32_t;

struct TPDFRGBValue {
  double r = 0, g = 0, b = 0;
};
struct TPDFCMYKValue {
  double c = 0, m = 0, y = 0, k = 0;
};
struct TPDFLabValue {
  double L = 0, a = 0, b = 0;
};

class TPDFColorManager {
 public:
  virtual ~TPDFColorManager() = default;
  virtual TPDFRGBValue CMYKToRGB(const TPDFCMYKValue& cmyk) const = 0;
  virtual TColor RGBToColor(const TPDFRGBValue& rgb) const = 0;
  virtual TPDFRGBValue LabToRGB(const TPDFLabValue& lab) const = 0;
};

// Fixed formulas, no ICC profile: CMYK by a polynomial fitted to a press
// profile, L*a*b* through XYZ to sRGB.
class TPDFSimpleColorManager : public TPDFColorManager {
 public:
  static constexpr double kWhiteX = 0.9505, kWhiteY = 1.0, kWhiteZ = 1.089;

  TPDFRGBValue CMYKToRGB(const TPDFCMYKValue& cmyk) const override;
  TColor RGBToColor(const TPDFRGBValue& rgb) const override;
  TPDFRGBValue LabToRGB(const TPDFLabValue& lab) const override;

  // Accepted when X > 0, Y = 1 and Z > 0; otherwise the default comes back.
  bool SetWhitePoint(double x, double y, double z);
  void SetLabRange(double aMin, double aMax, double bMin, double bMax);

 private:
  double FWhite[3] = {kWhiteX, kWhiteY, kWhiteZ};
  double FRange[4] = {-128, 127, -128, 127};
};

// Clamps to 0..1; anything not at least 0 (NaN among it) becomes 0.
double ClampUnit(double v);
// One byte of a colour from a 0..1 component (clamped, ties to even).
int UnitToByte(double v);
// A gray level 0..1 as a TColor (clamped).
TColor GrayToColor(double gray);
constexpr int RedOf(TColor c) { return c & 0xFF; }
constexpr int GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(TColor c) { return (c >> 16) & 0xFF; }

}  // namespace pdf::paint
