#pragma once

#include <windows.h>

namespace platform {

// The object that a window procedure serves. The object passes itself to
// CreateWindowExW as the creation parameter; from WM_NCCREATE on it is kept
// in the window's user data, which the object clears to let go of the
// window, so that later messages find none. Null before and after.
template <typename T>
T* WindowOwner(HWND window, UINT message, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE)
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams));
  return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace platform
