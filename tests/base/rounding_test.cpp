#include "base/rounding.h"

#include <gtest/gtest.h>

namespace {

TEST(Rounding, TiesGoToTheEvenNeighbour) {
  const std::pair<double, std::int64_t> cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7.0, 7},
  };
  for (auto [value, expected] : cases) EXPECT_EQ(base::RoundHalfEven(value), expected) << value;
}

}  // namespace
