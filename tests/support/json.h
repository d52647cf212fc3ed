#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

struct TJsonMember;

// A JSON value, as published vector files hold them.
struct TJson {
  enum class TKind { Null, Boolean, Number, String, Array, Object };
  TKind Kind = TKind::Null;
  bool Boolean = false;
  double Number = 0;
  std::string Text;
  std::vector<TJson> Items;
  std::vector<TJsonMember> Members;

  // A member; raises when there is none.
  const TJson& operator[](std::string_view name) const;
  const TJson* Find(std::string_view name) const;
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  std::int64_t Integer() const { return static_cast<std::int64_t>(Number); }
  // The text of a string value of hexadecimal digits.
  std::vector<std::uint8_t> Bytes() const;
};

struct TJsonMember {
  std::string Name;
  TJson Value;
};

// Raises std::runtime_error on malformed text.
TJson ParseJson(std::string_view text);
// A file under the test's data folder.
TJson ReadJsonTestData(std::string_view relative);

}  // namespace test_support
