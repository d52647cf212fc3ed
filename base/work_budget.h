#pragma once

#include <cstdint>
#include <stdexcept>

namespace base {

// Raised when outside data asks for more work than its budget allows.
class EWorkBudgetSpent : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The work that one piece of outside data (a page) may cause, shared by every
// loop that runs over it, however deeply they nest. Units are the caller's:
// each user documents what one unit of its work costs. Once the budget is
// spent every further charge raises again, so that every level of a nested
// walk stops at its next step.
class TWorkBudget {
 public:
  explicit TWorkBudget(std::uint64_t units) : FSize(units), FLeft(units) {}

  void Charge(std::uint64_t units) {
    if (units > FLeft) {
      FLeft = 0;
      FSpent = true;
      throw EWorkBudgetSpent("the page needs more work than it may take");
    }
    FLeft -= units;
  }

  std::uint64_t Size() const { return FSize; }
  std::uint64_t Used() const { return FSize - FLeft; }
  // True once a charge was refused.
  bool Spent() const { return FSpent; }

 private:
  std::uint64_t FSize;
  std::uint64_t FLeft;
  bool FSpent = false;
};

// Charges a budget that may be absent (work done outside a page).
inline void Charge(TWorkBudget* budget, std::uint64_t units) {
  if (budget != nullptr) budget->Charge(units);
}

}  // namespace base
