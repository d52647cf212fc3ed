/*
 * Cuts content text into tokens and holds operands until an operator takes them. Next skips white
 * space and comments, tells the token's kind from its first byte or two, and moves FAt past it,
 * leaving strings and dictionaries to the two Skip methods. Tokens and stacked operands are views,
 * so the text must outlive them.
 */
#include "pdf/render/content_tokenizer.h"

#include "pdf/reader/number_text.h"

namespace pdf::render {

bool IsContentWhiteSpace(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

namespace {
bool EndsWord(char c) {
  return IsContentWhiteSpace(c) || c == '(' || c == '/' || c == '<' || c == '[' || c == ']' || c == '%';
}
}  // namespace

// The start must be on the opening parenthesis, which takes depth to 1. From 0 in "(a(b)c)" the
// inner pair goes to 2 and back, and the answer is 7; an unclosed string takes the rest of the
// text.
std::size_t TContentTokenizer::SkipString(std::size_t at) const {
  int depth = 0;
  for (; at < FText.size(); ++at) {
    char c = FText[at];
    if (c == '\\') {
      ++at;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return at + 1;
    }
  }
  return FText.size();
}

std::size_t TContentTokenizer::SkipDictionary(std::size_t at) const {
  int depth = 0;
  while (at < FText.size()) {
    if (FText.compare(at, 2, "<<") == 0) {
      ++depth, at += 2;
    } else if (FText.compare(at, 2, ">>") == 0) {
      at += 2;
      if (--depth == 0) return at;
    } else if (FText[at] == '(') {
      // A string is skipped whole, so that a >> inside it does not close the dictionary.
      at = SkipString(at);
    } else {
      ++at;
    }
  }
  return FText.size();
}

std::string_view TContentTokenizer::Next() {
  for (;;) {
    while (FAt < FText.size() && IsContentWhiteSpace(FText[FAt])) ++FAt;
    if (FAt >= FText.size()) return {};
    if (FText[FAt] != '%') break;
    while (FAt < FText.size() && FText[FAt] != 10 && FText[FAt] != 13) ++FAt;  // a comment runs to the line end
  }
  const std::size_t start = FAt;
  const char first = FText[start];
  // The last byte is a token by itself; taking it first keeps start + 1 inside the text in the
  // tests below.
  if (start + 1 == FText.size()) {
    FAt = FText.size();
  } else if (first == '(') {
    FAt = SkipString(start);
  } else if (first == '<' && FText[start + 1] == '<') {
    FAt = SkipDictionary(start);
  } else if (first == '<') {
    std::size_t close = FText.find('>', start);
    FAt = close == std::string_view::npos ? FText.size() : close + 1;
  } else if (first == '\'' || first == '[' || first == ']') {
    FAt = start + 1;
  } else {
    FAt = start + 1;
    while (FAt < FText.size() && !EndsWord(FText[FAt])) ++FAt;
  }
  return FText.substr(start, FAt - start);
}

double TOperandStack::PopNumber() {
  if (FItems.empty()) return 0;
  std::string_view text = FItems.back();
  FItems.pop_back();
  return reader::ParsePDFNumber(text);
}

std::string_view TOperandStack::PopText() {
  if (FItems.empty()) return {};
  std::string_view text = FItems.back();
  FItems.pop_back();
  return text;
}

std::vector<std::string_view> TOperandStack::PopItems(std::size_t n) {
  n = n < FItems.size() ? n : FItems.size();
  std::vector<std::string_view> items(FItems.end() - static_cast<std::ptrdiff_t>(n), FItems.end());
  FItems.resize(FItems.size() - n);
  return items;
}

}  // namespace pdf::render
