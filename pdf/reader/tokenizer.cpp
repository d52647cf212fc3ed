// Reading PDF object syntax into objects of a structure.
#include <cmath>
#include <limits>

#include "base/depth_guard.h"
#include "pdf/reader/number_text.h"
#include "pdf/reader/structure.h"
#include "pdf/reader/syntax.h"

namespace pdf::reader {
namespace {

// Nesting of arrays and dictionaries beyond this reads as null.
constexpr int kMaxNesting = 128;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Recursive-descent reader over one text. FAt stands on the first unread byte. Read expects blanks
// to be skipped already and returns nullptr when no object starts there, which is how arrays and
// dictionaries notice their end. Objects are created by FOwner.
class TTokenizer {
 public:
  TTokenizer(TPDFStructure& owner, std::string_view text) : FOwner(owner), FText(text) {}

  std::size_t Position() const { return FAt; }

  void Skip() {
    while (FAt < FText.size()) {
      if (IsPDFWhiteSpace(FText[FAt])) {
        ++FAt;
      } else if (FText[FAt] == '%') {
        while (FAt < FText.size() && FText[FAt] != '\r' && FText[FAt] != '\n') ++FAt;
      } else {
        break;
      }
    }
  }

  TPDFObject* Read() {
    if (FAt >= FText.size()) return nullptr;
    char c = FText[FAt];
    // Tested before the single "<" of a hexadecimal string. The shortest dictionary, "<<>>", takes
    // four bytes.
    if (c == '<' && FText.size() - FAt >= 4 && FText[FAt + 1] == '<') return ReadDictionary();
    if (c == '[') return ReadArray();
    if (c == '(') return ReadLiteral();
    if (c == '<') return ReadHex();
    if (c == '/') return FOwner.NewName(ReadNameText());
    if (c == '-' || c == '+' || c == '.' || IsDigit(c)) return ReadNumberOrReference();
    if (TPDFObject* keyword = ReadKeyword()) return keyword;
    return nullptr;
  }

 private:
  TPDFObject* ReadDictionary() {
    // The guard counts the open levels in FDepth, which arrays and dictionaries share, since each
    // can hold the other.
    base::TDepthGuard guard(FDepth, kMaxNesting);
    FAt += 2;
    auto* dictionary = FOwner.NewDictionary();
    while (true) {
      Skip();
      std::string key;
      bool keyIsName = false;
      if (FAt < FText.size() && FText[FAt] == '/') {
        key = ReadNameText();
        keyIsName = true;
      } else if (!Read()) {
        break;
      }
      Skip();
      TPDFObject* value = Read();
      if (keyIsName && value) dictionary->SetValue(key, value);
      // A name without a value, or a key that is no name, ends the dictionary; the pairs set
      // before stay. "<</A 1/B>>" therefore holds only A.
      if (!value || !keyIsName) break;
    }
    if (FText.substr(FAt, 2) == ">>") FAt += 2;
    return dictionary;
  }

  TPDFObject* ReadArray() {
    base::TDepthGuard guard(FDepth, kMaxNesting);
    ++FAt;
    auto* array = FOwner.NewArray();
    while (true) {
      Skip();
      TPDFObject* item = Read();
      // Stops at "]", at the end of the text and at anything else that starts no object.
      if (!item) break;
      array->Add(item);
    }
    if (FAt < FText.size() && FText[FAt] == ']') ++FAt;
    return array;
  }

  TPDFObject* ReadKeyword() {
    for (std::string_view word : {"true", "false", "null"}) {
      if (FText.substr(FAt, word.size()) != word) continue;
      std::size_t end = FAt + word.size();
      // The word must end here: "nullable" is no keyword.
      if (end < FText.size() && !IsPDFWhiteSpace(FText[end]) && !IsPDFDelimiter(FText[end])) return nullptr;
      FAt = end;
      if (word == "null") return FOwner.NewNull();
      return FOwner.NewBoolean(word == "true");
    }
    return nullptr;
  }

  std::string_view ReadNumberToken() {
    std::size_t start = FAt;
    bool dot = FText[FAt] == '.';
    // The first byte is taken unchecked, as the callers have already seen a sign, dot or digit
    // there. Later signs and a second dot end the token: "1.2.3" is read as 1.2 and then .3.
    ++FAt;
    while (FAt < FText.size()) {
      char c = FText[FAt];
      if (IsDigit(c)) {
        ++FAt;
      } else if (c == '.' && !dot) {
        dot = true;
        ++FAt;
      } else {
        break;
      }
    }
    return FText.substr(start, FAt - start);
  }

  static double TokenValue(std::string_view token) {
    // Up to eight characters without a dot fit an int (99999999); longer tokens go through
    // floating point instead of overflowing.
    if (token.find('.') != std::string_view::npos || token.size() > 8) return PDFNumberToFloat(token);
    return TextToIntDef(token, 0);
  }

  // Must hold before the casts to int, which are undefined for a double out of range.
  static bool FitsInt(double value) {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
  }

  // Looks ahead for a second number and an R, and goes back to the end of the first number when
  // they are not there. In "[1 2 3 0 R]" the 1 and the 2 come out as numbers, since no R follows
  // their second token, and "3 0 R" becomes one reference.
  TPDFObject* ReadNumberOrReference() {
    std::string_view first = ReadNumberToken();
    double value = TokenValue(first);
    if (first.find('.') != std::string_view::npos) return FOwner.NewNumeric(value);
    std::size_t afterFirst = FAt;
    Skip();
    if (FAt < FText.size() && IsDigit(FText[FAt])) {
      std::string_view second = ReadNumberToken();
      Skip();
      if (FAt < FText.size() && FText[FAt] == 'R') {
        double generation = TokenValue(second);
        if (FitsInt(value) && FitsInt(generation)) {
          ++FAt;
          return FOwner.NewIndRef(static_cast<int>(std::trunc(value)), static_cast<int>(std::trunc(generation)));
        }
      }
    }
    FAt = afterFirst;
    return FOwner.NewNumeric(value);
  }

  // Counts unescaped parentheses, so "(a(b)c)" is one string. Escapes stay in the body for
  // DecodeLiteralBody. Without a closing parenthesis the result is nullptr and FAt is not moved.
  TPDFObject* ReadLiteral() {
    std::size_t start = FAt + 1;
    std::size_t at = start;
    int nesting = 1;
    while (at < FText.size()) {
      char c = FText[at];
      // An escaped delimiter is passed over, unless it is the text's last byte.
      if (c == '\\' && at + 2 < FText.size()) {
        char next = FText[at + 1];
        if (next == '(' || next == ')' || next == '\\') {
          at += 2;
          continue;
        }
      }
      if (c == '(') ++nesting;
      if (c == ')' && --nesting == 0) break;
      ++at;
    }
    if (at >= FText.size()) return nullptr;
    FAt = at + 1;
    return FOwner.NewString(DecodeLiteralBody(FText.substr(start, at - start)), TPDFString::TForm::Literal);
  }

  TPDFObject* ReadHex() {
    std::size_t close = FText.find('>', FAt + 1);
    std::size_t end = close == std::string_view::npos ? FText.size() : close;
    std::string bytes = DecodeHexDigits(FText.substr(FAt + 1, end - FAt - 1));
    FAt = close == std::string_view::npos ? FText.size() : close + 1;
    return FOwner.NewString(std::move(bytes), TPDFString::TForm::Hexadecimal);
  }

  std::string ReadNameText() {
    ++FAt;
    std::size_t start = FAt;
    while (FAt < FText.size() && !IsPDFWhiteSpace(FText[FAt]) && !IsPDFDelimiter(FText[FAt])) ++FAt;
    return DecodeNameText(FText.substr(start, FAt - start));
  }

  TPDFStructure& FOwner;
  // A view, not a copy: the caller's text must outlive the tokenizer.
  std::string_view FText;
  std::size_t FAt = 0;
  int FDepth = 0;
};

}  // namespace

TPDFObject* TPDFStructure::ParseObject(std::string_view text) {
  std::size_t consumed = 0;
  return ParseObjectAt(text, consumed);
}

// Empty text, text that starts no object and a standard exception while reading all give a null
// object instead of an error. `consumed` is then 0, except that for text without an object it
// tells where reading stopped.
TPDFObject* TPDFStructure::ParseObjectAt(std::string_view text, std::size_t& consumed) {
  consumed = 0;
  if (text.empty()) return NewNull();
  try {
    TTokenizer tokenizer(*this, text);
    tokenizer.Skip();
    TPDFObject* object = tokenizer.Read();
    consumed = tokenizer.Position();
    if (object) return object;
  } catch (const std::exception&) {
    consumed = 0;
  }
  return NewNull();
}

std::string TPDFStructure::DecodeLiteralString(std::string_view text) { return DecodeContentLiteral(text); }

std::string TPDFStructure::DecodeHexString(std::string_view text) { return HexStringToBytes(text); }

}  // namespace pdf::reader
