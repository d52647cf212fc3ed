// A minimal DLL built the way the shipped ones are, so that the build
// function, the export check and loading under Wine are tested on their own.
#include <windows.h>

#include "platform/export_guard.h"

extern "C" __declspec(dllexport) int __stdcall ProbeAdd(int a, int b) {
  return platform::Guarded(-1, [&] { return a + b; });
}

extern "C" __declspec(dllexport) int __stdcall ProbeThrow(int code) {
  return platform::Guarded(code, []() -> int { throw 42; });
}
