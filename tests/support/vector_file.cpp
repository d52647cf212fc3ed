#include "tests/support/vector_file.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "base/hex.h"
#include "base/text.h"
#include "tests/support/test_data.h"

namespace test_support {
namespace {

std::string Trim(std::string_view text) { return std::string(base::TrimBlanks(text)); }

}  // namespace

const std::string& TVectorRecord::Text(const std::string& name) const {
  const auto found = Fields.find(name);
  if (found == Fields.end()) throw std::runtime_error("vector record has no " + name);
  return found->second;
}

std::vector<std::uint8_t> TVectorRecord::Bytes(const std::string& name) const { return Unhex(Text(name)); }

namespace {

std::vector<std::uint8_t> ReadVectorBytes(const char* variable, std::string_view relative) {
  std::ifstream in(FolderFromEnvironment(variable) / std::filesystem::u8path(relative), std::ios::binary);
  if (!in) throw std::runtime_error("missing vector file " + std::string(relative));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<TVectorRecord> ReadVectorFile(std::string_view relative) {
  const auto bytes = ReadVectorBytes("VAT_CRYPTOGRAPHY_VECTORS", relative);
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

std::vector<TVectorRecord> ReadCryptoppFile(std::string_view name) {
  const auto bytes = ReadVectorBytes("VAT_CRYPTOPP_VECTORS", name);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<TVectorRecord> records;
  TVectorRecord current;
  std::string field, value;
  const auto store = [&] {
    if (field.empty()) return;
    std::string packed;
    for (char ch : value)
      if (!std::isspace(static_cast<unsigned char>(ch))) packed += ch;
    if (field == "Test")
      records.push_back(current);
    else
      current.Fields[field] = packed;
    field.clear();
    value.clear();
  };
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const bool continues = !field.empty();
    std::string text = line;
    if (!continues) {
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      field = Trim(line.substr(0, colon));
      text = line.substr(colon + 1);
    }
    const bool more = !Trim(text).empty() && Trim(text).back() == '\\';
    if (more) text = Trim(text).substr(0, Trim(text).size() - 1);
    value += text;
    if (!more) store();
  }
  return records;
}

std::vector<std::uint8_t> Unhex(std::string_view hex) { return base::HexToBytes(hex, base::TOddHex::Reject); }

std::string Hex(const std::vector<std::uint8_t>& bytes) { return base::BytesToHex(bytes, base::THexCase::Lower); }

}  // namespace test_support
