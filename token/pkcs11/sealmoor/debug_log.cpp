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
    const auto path = platform::PathFromAnsi(FFileName);
    // A last line that someone left without its line end gets one, so that
    // this line starts a line of its own.
    bool ended = true;
    {
      std::ifstream in(path, std::ios::binary | std::ios::ate);
      if (in && in.tellg() > 0) {
        in.seekg(-1, std::ios::end);
        ended = in.get() == '\n';
      }
    }
    // Appending keeps earlier lines even when this write fails half-way.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return;
    if (!ended) out << "\r\n";
    out << line << "\r\n";
  } catch (...) {
  }
}

}  // namespace token::sealmoor
