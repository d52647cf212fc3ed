#include "base/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

TEST(Rounding, TiesGoToTheEvenNeighbour) {
  const std::pair<double, std::int64_t> cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7.0, 7},
  };
  for (auto [value, expected] : cases) EXPECT_EQ(base::RoundHalfEven(value), expected) << value;
}

// Outside numbers (a PDF's coordinates, say) may lie far beyond any integer.
TEST(Rounding, SaturatesOutsideTheRange) {
  EXPECT_EQ(base::RoundHalfEven(6.7e23), INT64_MAX);
  EXPECT_EQ(base::RoundHalfEven(-6.7e23), INT64_MIN);
  EXPECT_EQ(base::RoundHalfEven(std::nan("")), 0);
  EXPECT_EQ(base::RoundHalfEvenInt(3e9), INT32_MAX);
  EXPECT_EQ(base::RoundHalfEvenInt(-3e9), INT32_MIN);
  EXPECT_EQ(base::RoundHalfEvenInt(-2.5), -2);
}

}  // namespace
