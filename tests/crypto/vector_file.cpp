#include "tests/crypto/vector_file.h"

#include <sstream>
#include <stdexcept>

#include "base/hex.h"
#include "tests/support/test_data.h"

namespace test_support {
namespace {

std::string Trim(std::string text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

const std::string& TVectorRecord::Text(const std::string& name) const {
  const auto found = Fields.find(name);
  if (found == Fields.end()) throw std::runtime_error("vector record has no " + name);
  return found->second;
}

std::vector<std::uint8_t> TVectorRecord::Bytes(const std::string& name) const { return Unhex(Text(name)); }

std::vector<TVectorRecord> ReadVectorFile(std::string_view relative) {
  const auto bytes = ReadTestData(relative);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<TVectorRecord> records;
  std::string section;
  // Fields given once for the records that follow: "[Name = value]" lines
  // and blocks without a count.
  std::map<std::string, std::string> shared;
  TVectorRecord current;
  auto flush = [&] {
    if (current.Fields.empty()) return;
    if (!current.Has("COUNT") && !current.Has("Count") && !current.Has("Len")) {
      for (auto& [name, value] : current.Fields) shared[name] = value;
    } else {
      for (const auto& [name, value] : shared) current.Fields.emplace(name, value);
      records.push_back(std::move(current));
    }
    current = {};
  };
  for (std::string line; std::getline(in, line);) {
    line = Trim(line);
    if (line.empty()) {
      flush();
      continue;
    }
    if (line[0] == '#') continue;
    if (line[0] == '[') {
      flush();
      const std::string inner = line.substr(1, line.find(']') - 1);
      const auto equals = inner.find('=');
      if (equals == std::string::npos) {
        section = inner;
        shared.clear();
      } else {
        shared[Trim(inner.substr(0, equals))] = Trim(inner.substr(equals + 1));
      }
      continue;
    }
    const auto equals = line.find('=');
    current.Section = section;
    if (equals == std::string::npos) {
      current.Fields[line] = "";
      continue;
    }
    current.Fields[Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
  }
  flush();
  return records;
}

std::vector<std::uint8_t> Unhex(std::string_view hex) { return base::HexToBytes(hex, base::TOddHex::Reject); }

std::string Hex(const std::vector<std::uint8_t>& bytes) { return base::BytesToHex(bytes, base::THexCase::Lower); }

}  // namespace test_support
