/*
 * The four PDF function types are set up directly, without a PDF, and evaluated at chosen inputs.
 * SetDomainAndRange comes first, then Setup with the data of the type, then Evaluate through the
 * helper Evaluated. Calculator does the first two steps for a Type 4 program, so a test can tell
 * errors found in Setup from those raised during evaluation.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "pdf/paint/function.h"

namespace pdf::paint {
namespace {

std::vector<double> Evaluated(const TPDFFunction& f, std::vector<double> inputs) {
  TPDFDoubleArray out;
  f.Evaluate(inputs, out);
  return out;
}

std::unique_ptr<TPDFType4Function> Calculator(const std::string& program, std::vector<double> domain, int outputs) {
  auto f = std::make_unique<TPDFType4Function>();
  // The zero pairs only tell how many outputs there are: results such as 270 come back without
  // being cut to 0..0.
  f->SetDomainAndRange(std::move(domain), std::vector<double>(2 * outputs, 0));
  f->Setup(program);
  return f;
}

TEST(SampledFunction, PicksNearestSample) {
  std::vector<std::uint8_t> samples(256);
  for (int i = 0; i < 256; ++i) samples[i] = static_cast<std::uint8_t>(i);
  TPDFType0Function f;
  f.SetDomainAndRange({0, 1}, {0, 1});
  f.Setup({256}, 8, {}, {}, samples);
  EXPECT_DOUBLE_EQ(Evaluated(f, {1.0})[0], 1.0);
  EXPECT_DOUBLE_EQ(Evaluated(f, {0.5})[0], 128.0 / 255);  // 127.5 rounds to 128
  // -3 is brought up to the domain's lower end and reads sample 0.
  EXPECT_DOUBLE_EQ(Evaluated(f, {-3})[0], 0);
  EXPECT_EQ(f.Steps(), 256);

  TPDFType0Function nibbles;
  nibbles.SetDomainAndRange({0, 1}, {0, 15, 0, 15});
  // One grid point holds two outputs of 4 bits, so 0x3A gives 3 and 10; decoding to 0..15 keeps
  // them as they are.
  nibbles.Setup({1}, 4, {}, {0, 15, 0, 15}, {0x3A});
  EXPECT_EQ(Evaluated(nibbles, {0}), (std::vector<double>{3, 10}));
}

TEST(SampledFunction, HugeGridReadsZeroInsteadOfWrapping) {
  TPDFType0Function f;
  f.SetDomainAndRange({0, 1, 0, 1}, {0, 1});
  // 4e9 * 4e9 samples of 32 bits overflow a 64-bit bit position. The far corner lies beyond the
  // four data bytes and must read as 0, while the first sample is all ones and reads as 1.
  f.Setup({4e9, 4e9}, 32, {}, {}, {0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_DOUBLE_EQ(Evaluated(f, {1, 1})[0], 0);
  EXPECT_DOUBLE_EQ(Evaluated(f, {0, 0})[0], 1);
  TPDFType0Function noBits;
  noBits.SetDomainAndRange({0, 1}, {0, 1});
  // Setup accepts zero bits a sample; the error comes with Evaluate.
  noBits.Setup({2}, 0, {}, {}, {0});
  EXPECT_THROW(Evaluated(noBits, {0}), EFunctionError);
}

TEST(ExponentialFunction, InterpolatesWithoutLimits) {
  TPDFType2Function f;
  f.SetDomainAndRange({0, 1}, {});
  f.Setup({0}, {1}, 2);
  EXPECT_EQ(Evaluated(f, {0.5}), (std::vector<double>{0.25}));
  // 2 lies outside the domain but isn't cut to it, so 2 squared gives 4.
  EXPECT_EQ(Evaluated(f, {2}), (std::vector<double>{4}));
  TPDFType2Function rgb;
  rgb.SetDomainAndRange({0, 1}, {});
  rgb.Setup({1, 0, 0}, {0, 0, 1}, 1);
  EXPECT_EQ(Evaluated(rgb, {1}), (std::vector<double>{0, 0, 1}));
}

TEST(StitchingFunction, MapsIntoChosenSubdomain) {
  auto identity = [] {
    auto f = std::make_unique<TPDFType2Function>();
    f->SetDomainAndRange({0, 1}, {});
    f->Setup({0}, {1}, 1);
    return f;
  };
  std::vector<std::unique_ptr<TPDFFunction>> parts;
  parts.push_back(identity());
  parts.push_back(identity());
  TPDFType3Function f;
  f.SetDomainAndRange({0, 2}, {});
  f.Setup({1}, {0, 1, 0, 1}, std::move(parts));
  // 1.5 lies in the second part, 1..2, and is mapped to 0.5. An input of 5 is first cut to 2,
  // which maps to 1.
  EXPECT_EQ(Evaluated(f, {1.5}), (std::vector<double>{0.5}));
  EXPECT_EQ(Evaluated(f, {5}), (std::vector<double>{1}));
  EXPECT_EQ(f.Outputs(), 1);  // taken from the parts when /Range is absent
  EXPECT_EQ(f.Steps(), 6);
}

TEST(CalculatorFunction, PublishedOperatorResults) {
  // Expected lists the stack from the bottom up. Halves round upwards, so -2.5 gives -2, while
  // idiv cuts towards zero and mod keeps the dividend's sign: 7 and -2 give -3 and 1.
  struct TCase {
    const char* Program;
    std::vector<double> Inputs;
    std::vector<double> Expected;
  } cases[] = {
      {"{ 2 1 roll }", {3, 4}, {4, 3}},
      {"{ 1 2 bitshift }", {}, {4}},
      {"{ 8 -2 bitshift }", {}, {2}},
      {"{ 0 1 atan }", {}, {0}},
      {"{ -1 0 atan }", {}, {270}},
      {"{ 1 { 5 } if }", {}, {5}},
      {"{ 0 { 5 } { 6 } ifelse }", {}, {6}},
      {"{ 1 { 5 } { 6 } ifelse }", {}, {5}},
      {"{ 2.5 round }", {}, {3}},
      {"{ -2.5 round }", {}, {-2}},
      {"{ 2.7 cvi }", {}, {2}},
      {"{ -2.7 cvi }", {}, {-2}},
      {"{ 7 -2 idiv 7 -2 mod }", {}, {-3, 1}},
      {"{ -7 2 mod }", {}, {-1}},
      {"{ 3 4 sub 2 exp }", {}, {1}},
      {"{ 90 sin 180 cos }", {}, {1, -1}},
      {"{ 1 2 3 2 copy }", {}, {2, 3, 2, 3}},
      {"{ 1 2 3 2 index }", {}, {1}},
      {"{ 1 2 lt not }", {}, {0}},  // logical for booleans
      {"{ 5 not }", {}, {-6}},      // bitwise for integers
      {"{ true false or }", {}, {1}},
      {"{ 1 2 3 3 -1 roll }", {}, {2, 3, 1}},
      {"{ dup mul exch pop }", {3, 4}, {16}},
      {"{ 1 { 1 { 7 } if } if }", {}, {7}},  // a procedure inside a procedure
      {"{ 1 {1 {3} if} if }", {}, {3}},
      {"{ 1 {2 {3} if} if }", {}, {0}},  // only 1 counts as true
  };
  for (const TCase& c : cases) {
    auto f = Calculator(c.Program, std::vector<double>(2 * c.Inputs.size(), 0), static_cast<int>(c.Expected.size()));
    std::vector<double> out = Evaluated(*f, c.Inputs);
    // Fatal, so the loop below can't index past Expected.
    ASSERT_EQ(out.size(), c.Expected.size()) << c.Program;
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.Expected[i], 1e-12) << c.Program;
  }
}

TEST(CalculatorFunction, FaultsRaiseInsteadOfCrashing) {
  for (const char* program : {"{ 1 0 div }", "{ 1 0 idiv }", "{ -1 ln }", "{ 1 5 copy }", "{ 1 3 index }",
                              "{ 1 2 9 1 roll }", "{ -1 sqrt }", "{ 1e30 cvi 1 and }"}) {
    // Built outside EXPECT_THROW: these programs have to pass Setup and fail only when run.
    auto f = Calculator(program, {}, 1);
    EXPECT_THROW(Evaluated(*f, {}), EFunctionError) << program;
  }
  // Popping an empty stack gives 0; an unknown word is skipped.
  EXPECT_EQ(Evaluated(*Calculator("{ add frobnicate }", {}, 1), {}), (std::vector<double>{0}));
  std::string deep(200, '{');
  // Nesting that is too deep is refused while the program is parsed, so no evaluation is needed.
  EXPECT_THROW(Calculator("{" + deep + "}", {}, 1), base::ETooDeep);
  std::string many = "{";
  // 120 numbers are pushed and none taken off, which is more than the stack may hold.
  for (int i = 0; i < 120; ++i) many += " 1";
  EXPECT_THROW(Evaluated(*Calculator(many + " }", {}, 1), {}), EFunctionError);
}

}  // namespace
}  // namespace pdf::paint
