#include "token/pkcs11/sealmoor/debug_log.h"

#include <fstream>

#include "platform/file.h"

namespace token::sealmoor {

void TDebugLog::Configure(bool enabled, std::string fileName) {
  FEnabled = enabled;
  FFileName = std::move(fileName);
}

void TDebugLog::WriteDebugLog(std::string_view line) const noexcept {
  if (!FEnabled || FFileName.empty()) return;
  try {
    // Appending keeps earlier lines even when this write fails half-way.
    std::ofstream out(platform::PathFromAnsi(FFileName), std::ios::binary | std::ios::app);
    if (!out) return;
    out << line << "\r\n";
  } catch (...) {
  }
}

}  // namespace token::sealmoor
