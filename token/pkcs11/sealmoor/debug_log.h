#pragma once

#include <string>
#include <string_view>

namespace token::sealmoor {

// The optional log of DecryptHexStr: one "Name=value" line an event, appended
// to the file that SetDebug named. A line that cannot be written is lost and
// nothing else happens. Secrets never reach it: the PIN and the plaintext are
// written as a fixed mask.
class TDebugLog {
 public:
  static constexpr std::string_view kMask = "********";

  void Configure(bool enabled, std::string fileName);
  bool Enabled() const { return FEnabled; }
  const std::string& FileName() const { return FFileName; }
  void WriteDebugLog(std::string_view line) const noexcept;

 private:
  bool FEnabled = false;
  std::string FFileName;
};

}  // namespace token::sealmoor
