#include "platform/random.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Random, DrawsDistinctBytesAndStaysInRange) {
  auto a = platform::RandomBytes(32);
  auto b = platform::RandomBytes(32);
  EXPECT_NE(a, b);
  std::set<std::uint32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    auto value = platform::RandomInRange(1, 6);
    ASSERT_GE(value, 1u);
    ASSERT_LE(value, 6u);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(platform::RandomInRange(5, 5), 5u);
}

}  // namespace
