/*
 * Colour conversions of TPDFSimpleColorManager are checked at corner values, at out-of-range input
 * and against a known sRGB result.
 */
#include <gtest/gtest.h>

#include "pdf/paint/color_manager.h"

namespace pdf::paint {
namespace {

TEST(ColorManager, CmykPolynomialAtCorners) {
  TPDFSimpleColorManager manager;
  TPDFRGBValue white = manager.CMYKToRGB({0, 0, 0, 0});
  EXPECT_DOUBLE_EQ(white.r, 1);
  EXPECT_DOUBLE_EQ(white.g, 1);
  EXPECT_DOUBLE_EQ(white.b, 1);
  TPDFRGBValue black = manager.CMYKToRGB({0, 0, 0, 1});
  // Full black ink alone isn't pure black here: it comes to about (35, 31, 32) in bytes.
  EXPECT_NEAR(black.r, 0.1373, 1e-9);
  EXPECT_NEAR(black.g, 0.1216, 1e-9);
  EXPECT_NEAR(black.b, 0.1255, 1e-9);
}

TEST(ColorManager, RgbToColorClampsAndRoundsHalfToEven) {
  TPDFSimpleColorManager manager;
  // 0.5 * 255 is 127.5, which goes to the even 128.
  EXPECT_EQ(manager.RGBToColor({1.2, -0.1, 0.5}), 8388863u);  // 255, 0, 128
  // 0.0 / 0.0 is NaN, which has to end up as 0.
  EXPECT_EQ(manager.RGBToColor({0.0 / 0.0, 1, 0}), 0x00FF00u);
  EXPECT_EQ(GrayToColor(0.5), 0x808080u);
  EXPECT_EQ(GrayToColor(3), 0xFFFFFFu);
}

TEST(ColorManager, LabMatchesPublishedSrgbConversion) {
  TPDFSimpleColorManager manager;
  // Lab (50, 20, −30) under D65 is sRGB (122, 110, 168) by the standard formulas.
  TColor c = manager.RGBToColor(manager.LabToRGB({50, 20, -30}));
  EXPECT_NEAR(RedOf(c), 122, 1);
  EXPECT_NEAR(GreenOf(c), 110, 1);
  EXPECT_NEAR(BlueOf(c), 168, 1);
  // Lightness above 100 counts as 100.
  EXPECT_EQ(manager.RGBToColor(manager.LabToRGB({150, 0, 0})), manager.RGBToColor(manager.LabToRGB({100, 0, 0})));
  manager.SetLabRange(-10, 10, -10, 10);
  // With the range set to -10..10, an a of 90 is cut to 10.
  EXPECT_EQ(manager.RGBToColor(manager.LabToRGB({50, 90, 0})), manager.RGBToColor(manager.LabToRGB({50, 10, 0})));
}

TEST(ColorManager, WhitePointNeedsUnitY) {
  TPDFSimpleColorManager manager;
  EXPECT_TRUE(manager.SetWhitePoint(0.9642, 1, 0.8249));
  // After this refusal Lab still converts as in a fresh manager.
  EXPECT_FALSE(manager.SetWhitePoint(0.9642, 0.9, 0.8249));
  TPDFSimpleColorManager fresh;
  EXPECT_EQ(manager.RGBToColor(manager.LabToRGB({60, 10, 10})), fresh.RGBToColor(fresh.LabToRGB({60, 10, 10})));
}

}  // namespace
}  // namespace pdf::paint
