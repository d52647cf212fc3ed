#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace pdf::render {

// Splits a content stream into tokens. Tokens are views into the text, so
// reading allocates nothing. Strings run to their balancing parenthesis,
// "<...>" to its ">", "<<...>>" to its matching ">>" (one operand, so
// marked-content properties stay whole), and comments are skipped.
class TContentTokenizer {
 public:
  explicit TContentTokenizer(std::string_view text) : FText(text) {}

  // The next token; empty at the end of the text.
  std::string_view Next();
  // Position of the next byte to read (0-based).
  std::size_t Position() const { return FAt; }
  void SetPosition(std::size_t at) { FAt = at < FText.size() ? at : FText.size(); }
  std::string_view Text() const { return FText; }

 private:
  std::size_t SkipDictionary(std::size_t at) const;
  std::size_t SkipString(std::size_t at) const;

  std::string_view FText;
  std::size_t FAt = 0;
};

bool IsContentWhiteSpace(char c);

// The operands of one interpretation: views into the content text.
// Operators take theirs from the top; what none takes (unknown operators,
// stray words) sinks, and once the stack is full the older half of it is
// dropped, so that such tokens cannot pile up.
class TOperandStack {
 public:
  static constexpr std::size_t kCapacity = 65536;
  TOperandStack() { FItems.reserve(100); }
  void Push(std::string_view text) {
    if (text.empty()) return;
    if (FItems.size() >= kCapacity) FItems.erase(FItems.begin(), FItems.begin() + kCapacity / 2);
    FItems.push_back(text);
  }
  // 0 for an empty stack.
  double PopNumber();
  // Empty for an empty stack.
  std::string_view PopText();
  std::size_t Count() const { return FItems.size(); }
  // The top `n` items in the order they were pushed (fewer when the stack is shorter).
  std::vector<std::string_view> PopItems(std::size_t n);
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::string_view> FItems;
};

}  // namespace pdf::render
