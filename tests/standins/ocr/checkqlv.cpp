// Stand-in for the outside cipher-line check. Its rule (our own): the last
// of a line's 28 symbols is the weighted sum of the others plus the key,
// modulo 16, written as a symbol.
#include <cstdint>
#include <cstring>

#include "tests/standins/ocr/busy_time.h"
#include "tests/standins/ocr/standin_export.h"

namespace {

int SymbolValue(char c) {
  static const char kSymbols[] = "0123456789+-*/<>";
  const char* p = c ? std::strchr(kSymbols, c) : nullptr;
  return p ? static_cast<int>(p - kSymbols) : -1;
}

}  // namespace

extern "C" STANDIN_EXPORT int STANDIN_STDCALL CheckLineQLV(std::uint8_t key, const char* line, char* output) {
  const ocr_standins::TBusy busy;
  if (line == nullptr) return 1;
  int sum = key;
  for (int i = 0; i < 27; ++i) {
    const int v = SymbolValue(line[i]);
    if (v < 0) return 2;
    sum += v * (i + 1);
  }
  const bool passed = SymbolValue(line[27]) == sum % 16;
  const char* verdict = passed ? "OK" : "MISMATCH";
  if (output) std::memcpy(output, verdict, std::strlen(verdict) + 1);
  return passed ? 0 : 3;
}

OCR_STANDIN_BUSY_EXPORT
