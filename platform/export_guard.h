#pragma once

#include <exception>
#include <type_traits>

namespace platform {

// Runs the body of an exported function, a window procedure or a C library's
// callback. No exception may cross those boundaries into the host, so any
// exception becomes the fallback result.
template <typename R, typename F>
R Guarded(R fallback, F&& body) noexcept {
  try {
    return static_cast<R>(body());
  } catch (...) {
    return fallback;
  }
}

template <typename F>
void Guarded(F&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace platform
