#pragma once

#include <string>

namespace token::sealmoor {

// The strings whose character data the exports hand to the host. A pointer
// handed out stays valid until the same export next succeeds (which replaces
// its string) or the library is unloaded.
struct TMySealmoorResult {
  std::string FCertHex;
  std::string FSubjectCN;
  std::string FSerialHex;
  std::string FOutputHex;
};

}  // namespace token::sealmoor
