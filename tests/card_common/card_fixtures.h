#pragma once

#include <map>
#include <string>

#include "tests/support/test_data.h"

namespace card_fixtures {

// The name=value lines of a fixture text file.
inline std::map<std::string, std::string> ReadValues(const char* relative) {
  const std::vector<std::uint8_t> bytes = test_support::ReadTestData(relative);
  const std::string text(bytes.begin(), bytes.end());
  std::map<std::string, std::string> values;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    start = end + 1;
  }
  return values;
}

inline std::string ReadText(const char* relative) {
  const std::vector<std::uint8_t> bytes = test_support::ReadTestData(relative);
  return std::string(bytes.begin(), bytes.end());
}

// The 1024-bit test server key: n, e and d in hexadecimal.
inline std::map<std::string, std::string> ServerKey() { return ReadValues("card_common/server_key.txt"); }

}  // namespace card_fixtures
