/*
 * Builds functions, colour spaces and patterns from short PDF texts and checks the values they
 * compute. TObjectBook parses the texts and resolves references by number, so numbered objects are
 * added before anything that refers to them is loaded. Colours are compared as TColor values with
 * red in the low byte. Input that cannot be used ends in one of three ways, and the tests tell
 * them apart: a null or empty result, black, or an exception.
 */
#include <gtest/gtest.h>

#include "base/error.h"
#include "pdf/paint/color_space.h"
#include "pdf/paint/function_loader.h"
#include "pdf/paint/pattern_loader.h"
#include "tests/pdf_paint/object_book.h"

namespace pdf::paint {
namespace {

using testing_support::TObjectBook;

// Wraps x as a span of one input, so it suits functions of a single variable only.
std::vector<double> Evaluated(const TPDFFunction& f, double x) {
  TPDFDoubleArray out;
  f.Evaluate(std::span<const double>(&x, 1), out);
  return out;
}

TEST(FunctionLoader, BuildsEachTypeFromItsDictionary) {
  TObjectBook book;
  // Two samples of two 8-bit outputs: (0, 1) at x = 0 and (1, 0) at x = 1. The data is given with
  // its length because it begins with a zero byte, at which a plain C string would end.
  book.AddStream(5, "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1] /Size [2] /BitsPerSample 8 >>",
                 std::string("\x00\xFF\xFF\x00", 4));
  // Computes 1 - x: the program pushes 1, swaps it below x and subtracts, so 0.25 gives 0.75.
  book.AddStream(6, "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 1 exch sub }");
  // With N = 1 this returns its input, which makes the effect of the stitching below easy to read.
  book.Add(7, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
  auto sampled = CreatePDFFunction(book.Parse("5 0 R"));
  ASSERT_TRUE(sampled);
  EXPECT_EQ(Evaluated(*sampled, 1), (std::vector<double>{1, 0}));
  auto calculator = CreatePDFFunction(book.Parse("6 0 R"));
  ASSERT_TRUE(calculator);
  EXPECT_EQ(Evaluated(*calculator, 0.25), (std::vector<double>{0.75}));
  auto stitched =
      CreatePDFFunction(book.Parse("<< /FunctionType 3 /Domain [0 2] /Bounds [1] /Encode [0 1 1 0] "
                                   "/Functions [7 0 R 7 0 R] >>"));
  ASSERT_TRUE(stitched);
  // 1.5 lies in the second piece, from 1 to 2, whose Encode runs from 1 down to 0, so it enters
  // the function as 0.5.
  EXPECT_EQ(Evaluated(*stitched, 1.5), (std::vector<double>{0.5}));
  // The upper end of the domain still belongs to the last piece: 2 is encoded as 0.
  EXPECT_EQ(Evaluated(*stitched, 2), (std::vector<double>{0}));
  // An unsupported type, a missing type, an object that is no dictionary and a type that is no
  // number all give null, not an exception.
  for (const char* none : {"<< /FunctionType 1 >>", "<< /Domain [0 1] >>", "[1 2]", "<< /FunctionType /Two >>"})
    EXPECT_FALSE(CreatePDFFunction(book.Parse(none))) << none;
}

TEST(FunctionLoader, StitchingThatListsItselfIsAnError) {
  TObjectBook book;
  // Object 9 is its own part, so loading would recurse for ever; the depth limit turns that into
  // ETooDeep before the stack runs out.
  book.Add(9, "<< /FunctionType 3 /Domain [0 1] /Functions [9 0 R] >>");
  EXPECT_THROW(CreatePDFFunction(book.Parse("9 0 R")), base::ETooDeep);
}

TEST(SeparationSpace, ConvertsTintsThroughTheAlternate) {
  TObjectBook book;
  // The profile has no data. The three components of /N are enough to choose DeviceRGB as the
  // alternate.
  book.AddStream(3, "<< /N 3 >>", "");
  book.Add(4, "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>");
  TPDFSimpleColorManager manager;
  TPDFSeparationColorSpace icc(manager);
  icc.LoadFromArray(*book.ParseAs<reader::TPDFArray>("[/Separation /Spot [/ICCBased 3 0 R] 4 0 R]"));
  EXPECT_EQ(icc.AlternateName(), "DeviceRGB");
  EXPECT_EQ(icc.SetTint(1), 0x0000FFu);
  // Half way between white and red is (1, 0.5, 0.5). 127.5 rounds to 128, hence 0x80 for green and
  // blue.
  EXPECT_EQ(icc.SetTint(0.5), 0x8080FFu);

  TPDFSeparationColorSpace cmyk(manager);
  cmyk.LoadFromArray(*book.ParseAs<reader::TPDFArray>(
      "[/Separation /Black /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 1] /N 1 >>]"));
  EXPECT_EQ(cmyk.SetTint(1), manager.RGBToColor(manager.CMYKToRGB({0, 0, 0, 1})));

  // Tint results beyond the unit range are clamped, not wrapped.
  TPDFSeparationColorSpace gray(manager);
  gray.LoadFromArray(*book.ParseAs<reader::TPDFArray>(
      "[/Separation /G /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [3] /N 1 >>]"));
  // The function returns 3 for tint 1. Clamped to 1 that is white.
  EXPECT_EQ(gray.SetTint(1), 0xFFFFFFu);

  // The Domain has two pairs, so this function wants two inputs, while a Separation has one tint.
  // The space still loads, and SetTint answers black.
  TPDFSeparationColorSpace twoInputs(manager);
  twoInputs.LoadFromArray(*book.ParseAs<reader::TPDFArray>(
      "[/Separation /X /DeviceRGB << /FunctionType 2 /Domain [0 1 0 1] /C0 [1 1 1] /C1 [1 1 1] >>]"));
  EXPECT_EQ(twoInputs.SetTint(1), 0u);
}

// Neither function states a Range, so the number of outputs has to come from the inner function's
// C0 and C1. An empty Bounds means one piece that covers the whole domain.
TEST(SeparationSpace, StitchedTransformWithoutRangeYieldsItsColour) {
  TObjectBook book;
  TPDFSimpleColorManager manager;
  TPDFSeparationColorSpace space(manager);
  space.LoadFromArray(*book.ParseAs<reader::TPDFArray>(
      "[/Separation /S /DeviceRGB << /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] "
      "/Functions [<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [0 1 0] /N 1 >>] >>]"));
  EXPECT_EQ(space.SetTint(1), 0x00FF00u);
}

// The colorant count comes from the names array. Too few tints give black instead of reading past
// the ones passed.
TEST(DeviceNSpace, PassesEveryTint) {
  TObjectBook book;
  TPDFSimpleColorManager manager;
  TPDFDeviceNColorSpace space(manager);
  space.LoadFromArray(*book.ParseAs<reader::TPDFArray>(
      "[/DeviceN [/Cyan /Spot] /DeviceRGB << /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Length 0 >>]"));
  EXPECT_EQ(space.ColorantCount(), 2);
  EXPECT_EQ(space.Colorants(), "[Cyan,Spot]");
  EXPECT_EQ(space.SetTints({1}), 0u);  // the transform wants two tints
}

TEST(PatternLoader, ReadsTilingAndAxialShadings) {
  TObjectBook book;
  TPDFSimpleColorManager manager;
  TPDFPattern tiling;
  // The box is given with its corners swapped and is put in order on loading, so the upper corner
  // becomes (10, 20). The missing steps fall back to the width and height of the box.
  LoadPattern(tiling, book.ParseAs<reader::TPDFDictionary>("<< /PatternType 1 /TilingType 1 /BBox [10 20 0 0] >>"),
              manager);
  EXPECT_EQ(tiling.Kind, TPatternKind::Tiling);
  EXPECT_EQ(tiling.GetBBox(2), 10);
  EXPECT_EQ(tiling.GetBBox(3), 20);
  EXPECT_EQ(tiling.XStep, 10);
  EXPECT_EQ(tiling.YStep, 20);

  // N = 1 makes the colour run straight from red to blue, so the two end colours describe the ramp
  // fully.
  const std::string exponential = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
  TPDFPattern axial;
  LoadPattern(axial,
              book.ParseAs<reader::TPDFDictionary>(
                  "<< /PatternType 2 /Matrix [2 0 0 2 5 5] /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
                  "/Coords [0 0 100 0] /Extend [true false] " +
                  exponential + " >> >>"),
              manager);
  ASSERT_EQ(axial.Kind, TPatternKind::Axial);
  EXPECT_EQ(axial.Matrix.a, 2);
  EXPECT_TRUE(axial.GetExtend(0));
  ASSERT_EQ(axial.GetRampCount(), 2);
  EXPECT_EQ(axial.Ramp[0].r, 1);
  EXPECT_EQ(axial.Ramp[1].b, 1);

  // 64 samples of three one-byte outputs make the 192 bytes.
  book.AddStream(8, "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [64] /BitsPerSample 8 >>",
                 std::string(192, '\x80'));
  TPDFPattern sampled;
  // A shading dictionary without a pattern around it is accepted as well.
  LoadPattern(sampled,
              book.ParseAs<reader::TPDFDictionary>(
                  "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 1] /Function 8 0 R >>"),
              manager);
  // One ramp entry for each sample of the function.
  EXPECT_EQ(sampled.GetRampCount(), 64);

  TPDFPattern ten;  // the ramp samples the whole Domain
  LoadPattern(ten,
              book.ParseAs<reader::TPDFDictionary>(
                  "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 1] /Domain [0 10] "
                  "/Function << /FunctionType 2 /Domain [0 10] /C0 [0 0 0] /C1 [0.1 0 0] /N 1 >> >>"),
              manager);
  ASSERT_EQ(ten.GetRampCount(), 2);
  // At the end of the domain the function gives 10 * 0.1 = 1. A ramp sampled from 0 to 1 would end
  // at 0.1.
  EXPECT_DOUBLE_EQ(ten.Ramp[1].r, 1);
}

TEST(PatternLoader, UnsupportedShadingsPaintNothing) {
  TObjectBook book;
  TPDFSimpleColorManager manager;
  const std::string f = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >>";
  const std::string three = "[" + f + " " + f + " " + f + "]";
  // In order: a radial shading, a colour space other than RGB, an array of functions in place of
  // one, and a dictionary without any pattern or shading type.
  const std::string texts[] = {
      "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 0 1 1 1] /Function " + f + " >>",
      "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 1] /Function " + f + " >>",
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 1] /Function " + three + " >>",
      "<< /Type /Pattern >>",
  };
  for (const std::string& text : texts) {
    TPDFPattern pattern;
    LoadPattern(pattern, book.ParseAs<reader::TPDFDictionary>(text), manager);
    EXPECT_EQ(pattern.Kind, TPatternKind::None) << text;
  }
  // The dictionary announces a hundred million samples and the stream holds none. This is an
  // EPatternError, not a pattern of kind None, and no ramp of that length is built.
  book.AddStream(2, "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [100000000] /BitsPerSample 8 >>", "");
  TPDFPattern huge;
  EXPECT_THROW(LoadPattern(huge,
                           book.ParseAs<reader::TPDFDictionary>(
                               "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 1] /Function 2 0 R >>"),
                           manager),
               EPatternError);
}

}  // namespace
}  // namespace pdf::paint
