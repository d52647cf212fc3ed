#pragma once

#include <concepts>
#include <cstddef>
#include <limits>
#include <utility>

#include "base/error.h"

namespace base {

// Arithmetic on sizes and offsets that come from outside data. Each raises
// EOverflow instead of wrapping; size_t has 32 bits in the shipped build.

template <std::integral T>
T CheckedAdd(T a, T b) {
  T result;
  if (__builtin_add_overflow(a, b, &result)) throw EOverflow("size overflows");
  return result;
}

template <std::integral T>
T CheckedSub(T a, T b) {
  T result;
  if (__builtin_sub_overflow(a, b, &result)) throw EOverflow("size overflows");
  return result;
}

template <std::integral T>
T CheckedMul(T a, T b) {
  T result;
  if (__builtin_mul_overflow(a, b, &result)) throw EOverflow("size overflows");
  return result;
}

template <std::integral T, std::integral... More>
T CheckedMul(T a, T b, T c, More... more) {
  return CheckedMul(CheckedMul(a, b), c, more...);
}

// Converts between integer types, raising EOverflow when the value does not fit.
template <std::integral To, std::integral From>
To CheckedCast(From value) {
  if (!std::in_range<To>(value)) throw EOverflow("value out of range");
  return static_cast<To>(value);
}

// A size from outside data, which must be non-negative and fit in size_t.
template <std::integral From>
std::size_t CheckedSize(From value) {
  return CheckedCast<std::size_t>(value);
}

// Whether offset + length stays within size, without overflowing.
inline bool FitsWithin(std::size_t offset, std::size_t length, std::size_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace base
