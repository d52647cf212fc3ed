#pragma once

#include <map>
#include <string>

#include "tests/support/test_data.h"

namespace disk_fixtures {

inline std::string ReadText(const char* relative) {
  const std::vector<std::uint8_t> bytes = test_support::ReadTestData(relative);
  return std::string(bytes.begin(), bytes.end());
}

// The public modulus of the test server key.
inline std::string ServerModulus() {
  const std::string text = ReadText("card_common/server_key.txt");
  const std::size_t start = text.find("n=") + 2;
  return text.substr(start, text.find('\r', start) - start);
}

}  // namespace disk_fixtures
