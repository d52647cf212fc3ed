#include "base/checked.h"
#include "base/depth_guard.h"
#include "base/work_budget.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Checked, RaisesInsteadOfWrapping) {
  EXPECT_EQ(base::CheckedAdd<std::uint32_t>(0xFFFFFFF0u, 15u), 0xFFFFFFFFu);
  EXPECT_THROW(base::CheckedAdd<std::uint32_t>(0xFFFFFFF0u, 16u), base::EOverflow);
  EXPECT_THROW(base::CheckedMul<std::uint32_t>(65536u, 65536u), base::EOverflow);
  EXPECT_THROW(base::CheckedMul<std::uint32_t>(1000u, 1000u, 1000u, 10u), base::EOverflow);
  EXPECT_EQ(base::CheckedMul<std::uint32_t>(1000u, 1000u, 1000u), 1000000000u);
  EXPECT_THROW(base::CheckedSub<std::uint32_t>(1u, 2u), base::EOverflow);
  EXPECT_THROW(base::CheckedSize(-1), base::EOverflow);
  EXPECT_THROW(base::CheckedCast<std::uint8_t>(256), base::EOverflow);
  EXPECT_EQ(base::CheckedCast<std::int8_t>(-128), -128);
}

TEST(Checked, FitsWithinHandlesHugeLengths) {
  EXPECT_TRUE(base::FitsWithin(2, 3, 5));
  EXPECT_FALSE(base::FitsWithin(2, 4, 5));
  EXPECT_FALSE(base::FitsWithin(6, 0, 5));
  EXPECT_FALSE(base::FitsWithin(1, static_cast<std::size_t>(-1), 5));
}

int Nest(int& depth, int levels) {
  base::TDepthGuard guard(depth, 10);
  return levels == 0 ? depth : Nest(depth, levels - 1);
}

TEST(DepthGuard, LimitsNestingAndStepsBackOnUnwinding) {
  int depth = 0;
  EXPECT_EQ(Nest(depth, 9), 10);
  EXPECT_EQ(depth, 0);
  EXPECT_THROW(Nest(depth, 10), base::ETooDeep);
  EXPECT_EQ(depth, 0);
}

// A walk that catches the refusal at one level and goes on is refused again
// at its next step, however small, so that every level stops.
TEST(WorkBudget, OnceSpentEveryFurtherChargeIsRefused) {
  base::TWorkBudget budget(10);
  budget.Charge(4);
  budget.Charge(6);
  EXPECT_FALSE(budget.Spent());
  EXPECT_THROW(budget.Charge(1), base::EWorkBudgetSpent);
  EXPECT_TRUE(budget.Spent());
  EXPECT_THROW(budget.Charge(1), base::EWorkBudgetSpent);
  EXPECT_EQ(budget.Used(), 10u);

  base::TWorkBudget large(100);
  EXPECT_THROW(large.Charge(101), base::EWorkBudgetSpent);  // a charge that does not fit takes what is left
  EXPECT_THROW(large.Charge(1), base::EWorkBudgetSpent);
  EXPECT_NO_THROW(base::Charge(nullptr, 1000));  // no budget, no limit
}

}  // namespace
