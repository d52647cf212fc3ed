#pragma once

#include <cmath>
#include <cstdint>

namespace base {

// Rounds to the nearest integer, ties to the even one (banker's rounding),
// which is how the host platform's Round and stored figures behave.
inline std::int64_t RoundHalfEven(double value) {
  double floor = std::floor(value);
  double diff = value - floor;
  std::int64_t result = static_cast<std::int64_t>(floor);
  if (diff > 0.5 || (diff == 0.5 && (result % 2 != 0))) ++result;
  return result;
}

inline int RoundHalfEvenInt(double value) { return static_cast<int>(RoundHalfEven(value)); }

}  // namespace base
