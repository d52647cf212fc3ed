#pragma once

#include <cmath>
#include <cstdint>

namespace base {

// Rounds to the nearest integer, ties to the even one (banker's rounding),
// which is how the host platform's Round and stored figures behave.
// Values beyond the 64-bit range saturate, and NaN gives 0.
inline std::int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  double floor = std::floor(value);
  double diff = value - floor;
  std::int64_t result = static_cast<std::int64_t>(floor);
  if (diff > 0.5 || (diff == 0.5 && (result % 2 != 0))) ++result;
  return result;
}

// Saturates at the bounds of int.
inline int RoundHalfEvenInt(double value) {
  const std::int64_t rounded = RoundHalfEven(value);
  return rounded > INT32_MAX ? INT32_MAX : rounded < INT32_MIN ? INT32_MIN : static_cast<int>(rounded);
}

}  // namespace base
