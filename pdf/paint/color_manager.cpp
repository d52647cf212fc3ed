/*
 * Turns CMYK, gray and L*a*b* values into the packed colour the painter draws with. The
 * conversions work in doubles, and RGBToColor clamps, rounds and packs the result, so CMYK
 * components may stray outside 0..1 until then. L*a*b* conversion depends on the white point and
 * ranges last set on the manager, so a caller sets those first.
 */
#include "pdf/paint/color_manager.h"

#include <cmath>

#include "base/rounding.h"

namespace pdf::paint {

double ClampUnit(double v) {
  // Written as a negated test because NaN fails every ordered comparison; testing v < 0 would let
  // it through to the rounding.
  if (!(v >= 0)) return 0;
  return v > 1 ? 1 : v;
}

int UnitToByte(double v) { return base::RoundHalfEvenInt(ClampUnit(v) * 255); }

// The multiplication copies the byte into all three channels: 0.5 gives 127.5, rounds to 128 and
// becomes 0x808080.
TColor GrayToColor(double gray) { return static_cast<TColor>(UnitToByte(gray)) * 0x010101u; }

// Black ink alone (K = 1) leaves 0.1373, 0.1216 and 0.1255, which pack to 0x00201F23, a dark gray.
TPDFRGBValue TPDFSimpleColorManager::CMYKToRGB(const TPDFCMYKValue& cmyk) const {
  const double C = cmyk.c, M = cmyk.m, Y = cmyk.y, K = cmyk.k;
  TPDFRGBValue out;
  out.r = 1 - C - 0.0745 * M - 0.8627 * K + 0.2549 * C * M + 0.8627 * C * K + 0.0784 * M * K - 0.0275 * Y * K +
          0.0039 * M * Y - 0.2588 * C * M * K + 0.0275 * C * Y * K + 0.0275 * C * M * Y + 0.0157 * M * Y * K -
          0.0471 * C * M * Y * K;
  out.g = 1 - 0.3216 * C - M - 0.051 * Y - 0.8784 * K + 0.2588 * C * K + 0.5138 * C * M + 0.8784 * M * K +
          0.0236 * C * Y + 0.0314 * Y * K + 0.1608 * M * Y - 0.451 * C * M * K + 0.0117 * C * Y * K -
          0.1137 * C * M * Y - 0.1412 * M * Y * K + 0.0784 * C * M * Y * K;
  out.b = 1 - 0.0627 * C - 0.451 * M - Y - 0.8745 * K + 0.0784 * C * K + 0.0862 * C * M + 0.3255 * M * K +
          0.5176 * C * Y + 0.8745 * Y * K + 0.451 * M * Y - 0.0941 * C * M * K - 0.5333 * C * Y * K -
          0.3176 * C * M * Y - 0.3255 * M * Y * K + 0.3255 * C * M * Y * K;
  return out;
}

TColor TPDFSimpleColorManager::RGBToColor(const TPDFRGBValue& rgb) const {
  return static_cast<TColor>(UnitToByte(rgb.r)) | static_cast<TColor>(UnitToByte(rgb.g)) << 8 |
         static_cast<TColor>(UnitToByte(rgb.b)) << 16;
}

namespace {
// The cube and the straight line meet at 6/29, where both give 216/24389, so there is no jump.
double LabInverse(double t) { return t >= 6.0 / 29 ? t * t * t : (t - 4.0 / 29) * 108.0 / 841; }
// The linear branch also takes negative input, so pow never gets a negative base.
double SrgbGamma(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }
double Limit(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

TPDFRGBValue TPDFSimpleColorManager::LabToRGB(const TPDFLabValue& lab) const {
  double L = lab.L >= 0 ? (lab.L > 100 ? 100 : lab.L) : 0;
  double a = Limit(lab.a, FRange[0], FRange[1]);
  double b = Limit(lab.b, FRange[2], FRange[3]);
  // L = 100 with a = b = 0 makes all three 1, so XYZ equals the white point.
  double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
  double X = FWhite[0] * LabInverse(fx), Y = FWhite[1] * LabInverse(fy), Z = FWhite[2] * LabInverse(fz);
  TPDFRGBValue out;
  out.r = ClampUnit(SrgbGamma(2.0416 * X - 0.565 * Y - 0.3447 * Z));
  out.g = ClampUnit(SrgbGamma(-0.9692 * X + 1.876 * Y + 0.0416 * Z));
  out.b = ClampUnit(SrgbGamma(0.0134 * X - 0.1184 * Y + 1.0152 * Z));
  return out;
}

bool TPDFSimpleColorManager::SetWhitePoint(double x, double y, double z) {
  if (x > 0 && y == 1 && z > 0) {
    FWhite[0] = x, FWhite[1] = y, FWhite[2] = z;
    return true;
  }
  FWhite[0] = kWhiteX, FWhite[1] = kWhiteY, FWhite[2] = kWhiteZ;
  return false;
}

void TPDFSimpleColorManager::SetLabRange(double aMin, double aMax, double bMin, double bMax) {
  FRange[0] = aMin, FRange[1] = aMax, FRange[2] = bMin, FRange[3] = bMax;
}

}  // namespace pdf::paint
