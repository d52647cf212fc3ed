#pragma once
// Time spent inside a stand-in's entry points, so that a benchmark can tell
// the recognition's own time from the engines'.
#include <chrono>
#include <cstdint>

#include "tests/standins/ocr/standin_export.h"

namespace ocr_standins {
// One counter a stand-in library (internal linkage, so not shared by name).
namespace {

std::int64_t& BusyNanoseconds() {
  static std::int64_t total = 0;
  return total;
}

class TBusy {
 public:
  TBusy() : FStart(std::chrono::steady_clock::now()) {}
  ~TBusy() {
    BusyNanoseconds() +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - FStart).count();
  }

 private:
  std::chrono::steady_clock::time_point FStart;
};

}  // namespace
}  // namespace ocr_standins

// Each stand-in exports its total.
#define OCR_STANDIN_BUSY_EXPORT                                                   \
  extern "C" STANDIN_EXPORT std::int64_t STANDIN_CDECL StandinBusyNanoseconds() { \
    return ocr_standins::BusyNanoseconds();                                       \
  }
