#include "tests/support/json.h"

#include <cstdlib>
#include <stdexcept>

#include "tests/support/test_data.h"
#include "tests/support/vector_file.h"

namespace test_support {
namespace {

class TParser {
 public:
  explicit TParser(std::string_view text) : FText(text) {}

  TJson Document() {
    TJson value = Value(0);
    Space();
    if (FAt != FText.size()) Fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const char* what) const {
    throw std::runtime_error("JSON: " + std::string(what) + " at " + std::to_string(FAt));
  }
  void Space() {
    while (FAt < FText.size() && (FText[FAt] == ' ' || FText[FAt] == '\n' || FText[FAt] == '\r' || FText[FAt] == '\t'))
      ++FAt;
  }
  bool Take(char c) {
    Space();
    if (FAt < FText.size() && FText[FAt] == c) {
      ++FAt;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail("unexpected character");
  }
  bool Word(std::string_view word) {
    if (FText.substr(FAt, word.size()) != word) return false;
    FAt += word.size();
    return true;
  }

  std::string String() {
    Expect('"');
    std::string out;
    while (true) {
      if (FAt >= FText.size()) Fail("unterminated string");
      const char c = FText[FAt++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (FAt >= FText.size()) Fail("unterminated escape");
      const char e = FText[FAt++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (FAt + 4 > FText.size()) Fail("short escape");
          const unsigned code =
              static_cast<unsigned>(std::strtoul(std::string(FText.substr(FAt, 4)).c_str(), nullptr, 16));
          FAt += 4;
          // UTF-8 of the code unit; the vector files use escapes only in comments.
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
          }
          break;
        }
        default:
          out += e;
      }
    }
  }

  TJson Value(int depth) {
    if (depth > 64) Fail("too deep");
    Space();
    if (FAt >= FText.size()) Fail("missing value");
    TJson value;
    const char c = FText[FAt];
    if (c == '{') {
      ++FAt;
      value.Kind = TJson::TKind::Object;
      if (Take('}')) return value;
      do {
        Space();
        std::string name = String();
        Expect(':');
        value.Members.push_back({std::move(name), Value(depth + 1)});
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++FAt;
      value.Kind = TJson::TKind::Array;
      if (Take(']')) return value;
      do value.Items.push_back(Value(depth + 1));
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      value.Kind = TJson::TKind::String;
      value.Text = String();
    } else if (Word("true") || Word("false")) {
      value.Kind = TJson::TKind::Boolean;
      value.Boolean = FText[FAt - 1] == 'e' && FText[FAt - 2] == 'u';
    } else if (Word("null")) {
      value.Kind = TJson::TKind::Null;
    } else {
      const std::size_t start = FAt;
      while (FAt < FText.size() && std::string_view("+-.eE0123456789").find(FText[FAt]) != std::string_view::npos)
        ++FAt;
      if (FAt == start) Fail("unexpected character");
      value.Kind = TJson::TKind::Number;
      value.Number = std::strtod(std::string(FText.substr(start, FAt - start)).c_str(), nullptr);
    }
    return value;
  }

  std::string_view FText;
  std::size_t FAt = 0;
};

}  // namespace

const TJson* TJson::Find(std::string_view name) const {
  for (const auto& [key, value] : Members)
    if (key == name) return &value;
  return nullptr;
}

const TJson& TJson::operator[](std::string_view name) const {
  const TJson* found = Find(name);
  if (!found) throw std::runtime_error("JSON: no member " + std::string(name));
  return *found;
}

std::vector<std::uint8_t> TJson::Bytes() const { return Unhex(Text); }

TJson ParseJson(std::string_view text) { return TParser(text).Document(); }

TJson ReadJsonTestData(std::string_view relative) {
  const std::vector<std::uint8_t> bytes = ReadTestData(relative);
  return ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace test_support
