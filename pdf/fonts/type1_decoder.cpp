/*
 * Reads a Type 1 font program and turns its glyphs into outlines. The loaders split the file into
 * clear text, encrypted part and trailer; ParseClearText takes matrix, box and encoding from the
 * first, and ParsePrivate decrypts the second into named charstrings and subroutines. To draw a
 * glyph, GetGlyphCommands interprets its charstring into relative path commands, BuildShape turns
 * these into an absolute outline, and DrawGlyph keeps that outline under the glyph's text. Nested
 * calls share the byte budget, error, accent depth and flex state as members, so a decoder works
 * on one glyph at a time. CFF glyphs yield the same commands through their own interpreter.
 */
#include "pdf/fonts/type1_decoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pdf::fonts {
namespace {

constexpr std::uint16_t kEexecKey = 55665, kCharStringKey = 4330;
// A call nested deeper than this returns without effect and sets no error; the byte budget is what
// fails a glyph.
constexpr int kMaxSubrDepth = 20;
constexpr int kMaxAccentDepth = 2;
// Charstring bytes that one glyph may interpret, subroutines and accent
// components included: subroutines that call each other twice at every
// level would otherwise cost 2^depth calls for one glyph, while real glyphs
// interpret a few hundred bytes.
constexpr int kCharStringByteBudget = 65536;

bool IsBlank(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
// strchr also finds the terminating null of its string, so a zero byte has to be ruled out
// separately.
bool IsDelimiter(char c) { return std::strchr("%()/<>[]{}", c) != nullptr && c != 0; }

// The Type 1 program tokenizer; binary sections are read through Binary().
struct TProgramReader {
  std::string_view Text;
  std::size_t Position = 0;

  void SkipBlanksAndComments() {
    while (Position < Text.size()) {
      const char c = Text[Position];
      if (IsBlank(c)) {
        ++Position;
      } else if (c == '%') {
        while (Position < Text.size() && Text[Position] != '\r' && Text[Position] != '\n') ++Position;
      } else {
        break;
      }
    }
  }

  // An empty string means the end of the text, and callers loop until they get it. A name keeps
  // its slash, so "/A" and "A" stay different tokens, and a parenthesized string comes back whole
  // with its nested parentheses.
  std::string Next() {
    SkipBlanksAndComments();
    if (Position >= Text.size()) return {};
    const std::size_t start = Position;
    const char c = Text[Position];
    if (c == '[' || c == ']' || c == '{' || c == '}') {
      ++Position;
      return std::string(1, c);
    }
    if (c == '(') {
      int depth = 0;
      for (; Position < Text.size(); ++Position) {
        // The character after a backslash is stepped over, so an escaped parenthesis does not
        // change the depth.
        if (Text[Position] == '\\') {
          ++Position;
        } else if (Text[Position] == '(') {
          ++depth;
        } else if (Text[Position] == ')' && --depth == 0) {
          ++Position;
          break;
        }
      }
      return std::string(Text.substr(start, Position - start));
    }
    if (c == '<') {
      const std::size_t close = Text.find('>', Position);
      Position = close == std::string_view::npos ? Text.size() : close + 1;
      return std::string(Text.substr(start, Position - start));
    }
    if (c == '/') ++Position;
    while (Position < Text.size() && !IsBlank(Text[Position]) && !IsDelimiter(Text[Position])) ++Position;
    // The step forward is essential: without it the position would stay put and the caller would
    // read the same character forever.
    if (Position == start) {  // a lone ')' or '>'
      ++Position;
      return std::string(1, c);
    }
    return std::string(Text.substr(start, Position - start));
  }

  // Must be called right after the token that announces the data, while Position is on the blank
  // that follows it. Just that one byte is skipped, because the data itself may begin with bytes
  // that look like blanks. Near the end of the text the result can be shorter than asked.
  std::string_view Binary(std::size_t count) {
    ++Position;  // the one separator byte
    if (Position > Text.size()) return {};
    const std::string_view bytes = Text.substr(Position, count);
    Position += bytes.size();
    return bytes;
  }
};

// A PostScript decimal number: a sign, digits with at most one point, an
// exponent; words such as "nan" or "inf" are names, and a value too large
// for a double is no number either.
bool IsNumber(const std::string& token) {
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < token.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(token[i])))
      ++digits;
    else if (token[i] == '.' && !point)
      point = true;
    else
      break;
  }
  // A sign or a point alone is not a number, while "-.5" is one. In "16#FF" the scan stops at the
  // "#", so the final test for the end of the token refuses it.
  if (digits == 0) return false;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i]))) ++i;
    if (i == start) return false;
  }
  return i == token.size() && std::isfinite(std::strtod(token.c_str(), nullptr));
}

double Number(const std::string& token) { return std::strtod(token.c_str(), nullptr); }

// A charstring value as an integer operand (an othersubr number, a count, a
// character code); values beyond int, and NaN, become -1.
int ToInt(double value) { return value >= -1e9 && value <= 1e9 ? static_cast<int>(value) : -1; }

std::vector<double> NumbersUntil(TProgramReader& reader, const char* close) {
  std::vector<double> values;
  // Tokens that are not numbers are skipped, and a missing closing bracket ends the list at the
  // end of the text.
  for (std::string token = reader.Next(); !token.empty() && token != close; token = reader.Next())
    if (IsNumber(token)) values.push_back(Number(token));
  return values;
}

std::string FromHex(std::string_view text) {
  std::string bytes;
  int high = -1;
  for (char c : text) {
    // Blanks and line ends between digits are ignored. A last digit without a partner is dropped:
    // "4A 7" gives the single byte 0x4A.
    if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
    const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<char>(high << 4 | v));
      high = -1;
    }
  }
  return bytes;
}

}  // namespace

std::string TPDFType1Decoder::Decrypt(std::uint16_t key, std::size_t skip, std::string_view bytes) {
  if (const std::size_t at = bytes.find("eexec"); at != std::string_view::npos)
    bytes.remove_prefix(std::min(bytes.size(), at + 6));
  std::string plain;
  std::uint16_t r = key;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (i >= skip) plain.push_back(static_cast<char>(b ^ (r >> 8)));
    // The key advances with the encrypted byte, not the plain one, and has to do so for the
    // skipped bytes too, or the rest would decode wrongly. Starting from 55665 (0xD971), the first
    // byte is XORed with 0xD9. The cast keeps the key to 16 bits.
    r = static_cast<std::uint16_t>((b + r) * 52845u + 22719u);
  }
  return plain;
}

// Only splits the data by the three given lengths; the parse methods have to be called afterwards.
// The parts are filled even when the data is too short for the lengths, in which case the result
// is false and the caller can still try to parse what is there.
bool TPDFType1Decoder::LoadFontFileStream(std::span<const std::uint8_t> data, std::int64_t length1,
                                          std::int64_t length2, std::int64_t length3) {
  if (length1 <= 0 || length2 <= 0) return false;
  const std::string_view all(reinterpret_cast<const char*>(data.data()), data.size());
  auto part = [&](std::int64_t from, std::int64_t length) {
    if (from >= static_cast<std::int64_t>(all.size()) || length <= 0) return std::string();
    return std::string(all.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(length)));
  };
  FClearText = part(0, length1);
  FEncrypted = part(length1, length2);
  FTrailer = part(length1 + length2, length3);
  // A zero or negative third length means that there is no trailer to wait for.
  return static_cast<std::int64_t>(all.size()) >= length1 + length2 + std::max<std::int64_t>(length3, 0);
}

bool TPDFType1Decoder::LoadSegmentedText(std::span<const std::uint8_t> data) {
  std::size_t at = 0;
  std::string* parts[3] = {&FClearText, &FEncrypted, &FTrailer};
  for (int segment = 0; at < data.size(); ++segment) {
    if (data[at] != 128) return false;
    if (at + 1 >= data.size()) return false;
    const std::uint8_t type = data[at + 1];
    if (type == 3) break;
    if (at + 6 > data.size()) return false;
    // The length is stored low byte first: 0x10 0x02 0x00 0x00 is 528 bytes. The last byte is
    // widened before its shift, since a set top bit would not fit an int.
    const std::uint32_t length =
        data[at + 2] | data[at + 3] << 8 | data[at + 4] << 16 | static_cast<std::uint32_t>(data[at + 5]) << 24;
    at += 6;
    const std::size_t take = std::min<std::size_t>(length, data.size() - at);
    // Segments are assigned by their position in the file, not by their type byte. A length that
    // runs past the end of the data is cut to what remains.
    if (segment < 3) parts[segment]->assign(reinterpret_cast<const char*>(data.data() + at), take);
    at += take;
  }
  return true;
}

bool TPDFType1Decoder::LoadType1File(std::span<const std::uint8_t> data) {
  if (!data.empty() && data[0] == 128) {
    if (!LoadSegmentedText(data)) return false;
  } else {
    const std::string_view all(reinterpret_cast<const char*>(data.data()), data.size());
    const std::size_t at = all.find("eexec");
    if (at == std::string_view::npos) return false;
    std::size_t start = at + 5;
    while (start < all.size() && IsBlank(all[start])) ++start;
    // The clear text keeps its closing "eexec", the token at which ParseClearText stops.
    FClearText = std::string(all.substr(0, at + 5));
    FEncrypted = std::string(all.substr(start));
    // PFA programs carry the encrypted part in hexadecimal.
    if (FEncrypted.size() >= 4 && std::all_of(FEncrypted.begin(), FEncrypted.begin() + 4,
                                              [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
      FEncrypted = FromHex(FEncrypted);
  }
  ParseClearText();
  // The private part alone decides success, since a font without charstrings cannot draw. What
  // ParseClearText returns is not needed here: the encoding it fills has a default.
  return ParsePrivate();
}

bool TPDFType1Decoder::ParseClearText() {
  // The standard names go in first, so a font that says StandardEncoding needs no further work.
  BuildEncodingNames(0, FBuiltInEncoding);
  TProgramReader reader{FClearText};
  bool any = false;
  for (std::string token = reader.Next(); !token.empty(); token = reader.Next()) {
    if (token == "/FontMatrix") {
      const std::string open = reader.Next();
      const auto values = NumbersUntil(reader, open == "{" ? "}" : "]");
      // The usual first value 0.001 gives a scale of 1. A zero is passed over and leaves the
      // earlier scale in place, which the fallback matrix below then uses for both axes.
      if (!values.empty() && values[0] != 0) FScale = values[0] * 1000;
      FFontMatrix = ThousandthsMatrix(values).value_or(TPDFMatrix{FScale, 0, 0, FScale, 0, 0});
      any = true;
    } else if (token == "/FontBBox") {
      const std::string open = reader.Next();
      FFontBox = NumbersUntil(reader, open == "{" ? "}" : "]");
      any = true;
    } else if (token == "/Encoding") {
      std::string next = reader.Next();
      if (next == "StandardEncoding") continue;
      if (!IsNumber(next)) continue;
      // An array of the font's own starts empty: codes that no "dup" line names must not keep
      // their standard names.
      for (auto& name : FBuiltInEncoding) name = ".notdef";
      // dup code /name put ... up to the def or readonly that ends the array
      for (std::string t = reader.Next(); !t.empty() && t != "def" && t != "readonly"; t = reader.Next()) {
        if (t != "dup") continue;
        const std::string code = reader.Next(), name = reader.Next();
        if (IsNumber(code) && name.size() > 1 && name[0] == '/') {
          const double c = Number(code);
          if (c >= 0 && c < 256) FBuiltInEncoding[static_cast<std::size_t>(c)] = name.substr(1);
        }
      }
      any = true;
    } else if (token == "eexec") {
      break;
    }
  }
  return any;
}

bool TPDFType1Decoder::ParsePrivate() {
  // An encrypted part written in hexadecimal starts with four hex digits.
  std::string_view encrypted = FEncrypted;
  if (const std::size_t at = encrypted.find("eexec"); at != std::string_view::npos) encrypted.remove_prefix(at + 5);
  while (!encrypted.empty() && IsBlank(encrypted.front())) encrypted.remove_prefix(1);
  const bool hex = encrypted.size() >= 4 && std::all_of(encrypted.begin(), encrypted.begin() + 4, [](char c) {
                     return std::isxdigit(static_cast<unsigned char>(c));
                   });
  // Binary data is passed on without the blank-stripping above, as a first byte that looks like a
  // blank may be encrypted data. The first four decrypted bytes are filler and are dropped.
  const std::string plain = Decrypt(kEexecKey, 4, hex ? FromHex(encrypted) : FEncrypted);
  TProgramReader reader{plain};
  FGlyphNames.clear();
  FCharStrings.clear();
  FNameIndex.clear();
  FType1Subrs.clear();
  bool charStrings = false;
  // The two tokens before the current one are remembered because a read-string token comes after
  // its operands: at RD in "/A 120 RD", previous is "120" and beforePrevious is "/A".
  std::string previous, beforePrevious, lastName;
  int braceDepth = 0;
  auto isRD = [&](const std::string& t) { return t == FRD || t == "-|" || t == "RD" || t == "/RD"; };
  std::int64_t subrIndex = -1;
  bool afterDup = false;
  for (std::string token = reader.Next(); !token.empty(); token = reader.Next()) {
    if (token == "{") ++braceDepth;
    if (token == "}") braceDepth = std::max(0, braceDepth - 1);
    // Names are taken only outside braces, so while a procedure's body is read lastName is still
    // the name it is being defined under.
    if (braceDepth == 0 && token.size() > 1 && token[0] == '/' && !charStrings) lastName = token.substr(1);
    // The private part names its read-string procedure: /X {string currentfile exch readstring pop} def
    if (braceDepth > 0 && token == "readstring" && !lastName.empty()) FRD = lastName;
    if (braceDepth > 0 && token == "def" && !lastName.empty() && lastName != FRD) FND = lastName;
    if (token == "/lenIV") {
      const std::string value = reader.Next();
      // The clamp keeps -1 as the mark of unencrypted charstrings and holds the count of skipped
      // bytes to a small range.
      if (IsNumber(value)) FLenIV = static_cast<int>(std::clamp(Number(value), -1.0, 64.0));
      continue;
    }
    // "dup 5 23 RD" numbers a subroutine; a "dup" before anything else, as
    // in "dup/CharStrings 200 dict", leaves the next token to be read as usual.
    if (afterDup) {
      afterDup = false;
      // In "dup 5 23 RD" the 5 is stored as the index here, and the 23 then becomes previous, the
      // byte count that the RD branch expects.
      if (IsNumber(token)) {
        subrIndex = static_cast<std::int64_t>(std::clamp(Number(token), -1.0, 1e9));
        beforePrevious = previous = token;
        continue;
      }
    }
    if (token == "/CharStrings") charStrings = true;
    if (token == "dup" && !charStrings) {
      afterDup = true;
      subrIndex = -1;
      continue;
    }
    if (isRD(token) && IsNumber(previous)) {
      const double count = Number(previous);
      // A count that cannot fit means the text is no longer understood. Parsing stops, and the
      // glyphs gathered so far remain usable.
      if (count < 0 || count > static_cast<double>(plain.size())) break;
      // The raw bytes have to be taken out before the next token is read, since they may contain
      // brackets, percent signs or whole words.
      const std::string bytes(reader.Binary(static_cast<std::size_t>(count)));
      if (charStrings && beforePrevious.size() > 1 && beforePrevious[0] == '/') {
        const std::string name = beforePrevious.substr(1);
        // If a name occurs twice, the later charstring is the one found by name, though both keep
        // their places in the list.
        FNameIndex[name] = static_cast<int>(FGlyphNames.size());
        FGlyphNames.push_back(name);
        FCharStrings.push_back(bytes);
      } else if (!charStrings && subrIndex >= 0) {
        // Fonts made for printers of two resolutions carry a second Subrs
        // array behind a resolution test; the first one is the font's own.
        FType1Subrs.emplace(subrIndex, bytes);
      }
      previous = beforePrevious = "";
      continue;
    }
    beforePrevious = previous;
    previous = token;
  }
  // Each subroutine is decrypted once, not at every call.
  for (auto& [index, bytes] : FType1Subrs) bytes = PlainCharString(bytes);
  return charStrings && !FCharStrings.empty();
}

// A negative lenIV marks charstrings that were stored without encryption.
std::string TPDFType1Decoder::PlainCharString(std::string_view bytes) const {
  if (FLenIV < 0) return std::string(bytes);
  return Decrypt(kCharStringKey, static_cast<std::size_t>(FLenIV), bytes);
}

int TPDFType1Decoder::FindCharString(const std::string& glyph) const {
  if (auto it = FNameIndex.find(glyph); it != FNameIndex.end()) return it->second;
  if (glyph.starts_with("GID:")) {
    // A charstring named "CID:12" takes precedence for "GID:12"; only without one is 12 used as a
    // position in the list, and then it must lie within it.
    if (auto it = FNameIndex.find("CID:" + glyph.substr(4)); it != FNameIndex.end()) return it->second;
    char* end = nullptr;
    const long n = std::strtol(glyph.c_str() + 4, &end, 10);
    if (end && *end == '\0' && n >= 0 && n < static_cast<long>(FCharStrings.size())) return static_cast<int>(n);
  }
  return -1;
}

bool TPDFType1Decoder::GetGlyphCommands(const std::string& glyph, TGlyphCommands& commands) {
  commands.clear();
  int index = FindCharString(glyph);
  // A CFF program draws its glyph 0 (.notdef) for a glyph it lacks, as for
  // one its encoding leaves unnamed.
  if (index < 0 && FCharStringKind == 2 && !FCharStrings.empty()) index = 0;
  if (index < 0) return false;
  // The budget and error are reset here and not in the interpreter, because subroutines and accent
  // parts re-enter that and must share one allowance.
  FBytesLeft = kCharStringByteBudget;
  FGlyphError = TGlyphError::None;
  bool found = true;
  if (FCharStringKind == 2) {
    // GlyphMatrix reads this index later, so it describes the glyph that was interpreted last. The
    // value -1 selects the matrix of the whole font.
    FGlyphFD = FCIDKeyed && static_cast<std::size_t>(index) < FFDSelect.size() ? FFDSelect[index] : -1;
    found = DecodeType2Glyph(index, commands, 0);
  } else {
    const std::string plain = PlainCharString(FCharStrings[index]);
    if (plain.empty()) return false;
    std::vector<double> stack;
    // Has to be zero before the call, since the interpreter clears its flex state only at accent
    // depth 0.
    FAccentDepth = 0;
    DecodeCharString(plain, commands, 0, stack);
  }
  // A glyph that ends in error draws nothing rather than part of its outline.
  if (FGlyphError != TGlyphError::None) {
    commands.clear();
    return false;
  }
  return found;
}

// Charges the bytes of a charstring about to be interpreted; false (and the
// glyph's error) once the glyph's budget is spent.
bool TPDFType1Decoder::ChargeCharString(std::size_t bytes) {
  if (FGlyphError != TGlyphError::None) return false;
  if (bytes > static_cast<std::size_t>(FBytesLeft)) {
    // The error stays set until the next glyph, so the enclosing calls fail their next charge and
    // unwind as well.
    FBytesLeft = 0;
    FGlyphError = TGlyphError::BudgetSpent;
    return false;
  }
  FBytesLeft -= static_cast<int>(bytes);
  return true;
}

// Runs one charstring and appends its commands to out. A subroutine works on its caller's stack,
// so it can take operands pushed before the call and leave results behind. Most path operators
// clear the stack when done, so leftover operands do not reach the next one.
void TPDFType1Decoder::DecodeCharString(std::string_view cs, TGlyphCommands& out, int depth,
                                        std::vector<double>& stack) {
  if (depth > kMaxSubrDepth) return;
  std::vector<double>& othersubrResults = FOthersubrResults;
  std::vector<double>& flexPoints = FFlexPoints;
  bool& flex = FFlex;
  // Accent parts are also run at depth 0, so the accent depth is needed to tell a new glyph from a
  // part of one.
  if (depth == 0 && FAccentDepth == 0) {
    othersubrResults.clear();
    flexPoints.clear();
    flex = false;
  }
  auto pop = [&]() {
    if (stack.empty()) return 0.0;
    const double v = stack.back();
    stack.pop_back();
    return v;
  };
  // Returns the top n values in the order they were pushed. Missing ones count as zeros at the
  // front: a stack holding only 7 gives {0, 7} for two values.
  auto take = [&](std::size_t n) {
    std::vector<double> values(n, 0.0);
    for (std::size_t i = n; i > 0; --i) values[i - 1] = pop();
    return values;
  };
  // The bytes read are charged before each token: the glyph's interpretation
  // costs at most its budget, however its subroutines call each other.
  std::size_t charged = 0;
  for (std::size_t i = 0; i < cs.size();) {
    // This charges the operand bytes of the token before along with the new first byte. After a
    // five-byte number at the start, charged is 1 and i is 5, so the next charge is 5 and the
    // total 6.
    if (!ChargeCharString(i + 1 - charged)) return;
    charged = i + 1;
    const int v = static_cast<std::uint8_t>(cs[i++]);
    if (v >= 32) {
      if (v <= 246) {
        stack.push_back(v - 139);
      } else if (v <= 254) {
        if (i >= cs.size()) break;
        const int w = static_cast<std::uint8_t>(cs[i++]);
        // Two-byte numbers continue where the one-byte range of -107 to 107 ends: 248 followed by
        // 10 is 256 + 10 + 108 = 374, and 252 followed by 10 is -374.
        stack.push_back(v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108);
      } else {
        if (i + 4 > cs.size()) break;
        const std::uint32_t n = static_cast<std::uint32_t>(static_cast<std::uint8_t>(cs[i])) << 24 |
                                static_cast<std::uint8_t>(cs[i + 1]) << 16 | static_cast<std::uint8_t>(cs[i + 2]) << 8 |
                                static_cast<std::uint8_t>(cs[i + 3]);
        // The four bytes form a signed value with the high byte first, so 0xFFFFFFFF is pushed as
        // -1.
        stack.push_back(static_cast<std::int32_t>(n));
        i += 4;
      }
      continue;
    }
    switch (v) {
      case 13:
        out.push_back({TGlyphOp::Hsbw, take(2)});
        stack.clear();
        break;
      case 9:
        out.push_back({TGlyphOp::ClosePath, {}});
        stack.clear();
        break;
      case 14:
        out.push_back({TGlyphOp::EndChar, {}});
        stack.clear();
        return;
      case 1:
      case 3:
        stack.clear();
        break;  // hints are not used
      case 21:
      case 22:
      case 4: {
        std::vector<double> d = v == 21 ? take(2) : std::vector<double>{0, 0};
        if (v == 22) d[0] = pop();
        if (v == 4) d[1] = pop();
        stack.clear();
        // Inside a flex section the moves only describe curve points. They are collected instead
        // of emitted, as real moves would break the contour.
        if (flex) {
          flexPoints.push_back(d[0]);
          flexPoints.push_back(d[1]);
        } else {
          out.push_back({TGlyphOp::RMoveTo, d});
        }
        break;
      }
      case 5:
        out.push_back({TGlyphOp::RLineTo, take(2)});
        stack.clear();
        break;
      case 6:
        out.push_back({TGlyphOp::RLineTo, {take(1)[0], 0}});
        stack.clear();
        break;
      case 7:
        out.push_back({TGlyphOp::RLineTo, {0, take(1)[0]}});
        stack.clear();
        break;
      case 8:
        out.push_back({TGlyphOp::RRCurveTo, take(6)});
        stack.clear();
        break;
      case 30: {
        const auto d = take(4);
        // This curve starts vertically and ends horizontally, so two of its six deltas are zero
        // and are not stored. Operator 31 below is its mirror image.
        out.push_back({TGlyphOp::RRCurveTo, {0, d[0], d[1], d[2], d[3], 0}});
        stack.clear();
        break;
      }
      case 31: {
        const auto d = take(4);
        out.push_back({TGlyphOp::RRCurveTo, {d[0], 0, d[1], d[2], 0, d[3]}});
        stack.clear();
        break;
      }
      case 10: {
        const double number = pop();
        // Subroutines are stored only under indexes from 0 up, so a number clamped to -1 matches
        // none. A call to an unknown subroutine does nothing and the charstring goes on.
        if (auto it = FType1Subrs.find(static_cast<std::int64_t>(std::clamp(number, -1.0, 1e9)));
            it != FType1Subrs.end())
          DecodeCharString(it->second, out, depth + 1, stack);
        if (FGlyphError != TGlyphError::None) return;
        break;
      }
      case 11:
        return;
      case 12: {
        if (i >= cs.size()) return;
        const int op = static_cast<std::uint8_t>(cs[i++]);
        if (op == 7) {
          out.push_back({TGlyphOp::Sbw, take(4)});
          stack.clear();
        } else if (op == 12) {
          const double b = pop(), a = pop();
          // Division is how a charstring expresses fractions: 75 and 2 leave 37.5. A zero divisor
          // gives 0, which keeps infinities out of the outline.
          stack.push_back(b == 0 ? 0 : a / b);
        } else if (op == 33) {
          out.push_back({TGlyphOp::SetCurrentPoint, take(2)});
          stack.clear();
        } else if (op == 17) {
          if (othersubrResults.empty()) {
            stack.push_back(0);
          } else {
            // Results are handed back from the end of the list, so the branches below store them
            // in reverse.
            stack.push_back(othersubrResults.back());
            othersubrResults.pop_back();
          }
        } else if (op == 16) {
          const int k = ToInt(pop());
          const int count = std::clamp(ToInt(pop()), 0, static_cast<int>(stack.size()));
          if (k == 1) {
            flex = true;
            flexPoints.clear();
          } else if (k == 0 && count >= 3) {
            const auto args = take(3);  // flex height, end x, end y
            // A complete flex is seven moves, that is, 14 values. BuildShape indexes all 14
            // without checking, so any other count must not be emitted.
            if (flexPoints.size() == 14) {
              out.push_back({TGlyphOp::Flex, flexPoints});
            }
            flex = false;
            // With y stored first, the two pops that follow push x and then y, the order in which
            // setcurrentpoint takes them.
            othersubrResults = {args[2], args[1]};
          } else if (k == 3) {
            stack.resize(stack.size() - static_cast<std::size_t>(count));
            // The charstring normally pops this result and calls the subroutine it names.
            // Answering 3 selects subroutine 3 in place of the hint-changing one it passed, which
            // suits an interpreter that ignores hints.
            othersubrResults = {3};
          } else if (k == 2) {
            // one more flex point is counted by the rmoveto that follows
          } else {
            std::vector<double> args = take(static_cast<std::size_t>(count));
            // An unknown othersubr returns its arguments unchanged: after 5 and 7 are passed, the
            // first pop gives 5 and the second 7.
            othersubrResults.assign(args.rbegin(), args.rend());
          }
        } else if (op == 6) {
          const auto d = take(5);  // asb adx ady bchar achar
          stack.clear();
          // A component may itself be an accented glyph, once; a third level is left out. This
          // also ends a glyph that names itself as its own part.
          if (FAccentDepth >= kMaxAccentDepth) break;
          TGlyphNames standard;
          // The two character codes refer to the standard encoding whatever encoding the font
          // itself uses.
          BuildEncodingNames(0, standard);
          const int b = ToInt(d[3]), a = ToInt(d[4]);
          if (b < 0 || b > 255 || a < 0 || a > 255 || standard[b] == ".notdef" || standard[a] == ".notdef") break;
          const int base = FindCharString(standard[b]), accent = FindCharString(standard[a]);
          ++FAccentDepth;
          if (base >= 0) {
            // Each part gets its own stack, so neither sees operands left over by the other.
            std::vector<double> inner;
            DecodeCharString(PlainCharString(FCharStrings[base]), out, 0, inner);
          }
          // Has to stand between the two parts: BuildShape places the commands after it as the
          // accent.
          out.push_back({TGlyphOp::Seac, {d[0], d[1], d[2]}});
          if (accent >= 0) {
            std::vector<double> inner;
            DecodeCharString(PlainCharString(FCharStrings[accent]), out, 0, inner);
          }
          --FAccentDepth;
        } else if (op == 1 || op == 2 || op == 0) {
          stack.clear();
        }
        break;
      }
      default:
        break;
    }
  }
}

void TPDFType1Decoder::BuildShape(const TGlyphCommands& commands, TPDFGenericShape& shape) const {
  double cx = 0, cy = 0, sx = 0, sy = 0;
  bool accent = false, open = false;
  for (const TGlyphCommand& c : commands) {
    auto v = [&](std::size_t i) { return i < c.Values.size() ? c.Values[i] : 0.0; };
    switch (c.Op) {
      case TGlyphOp::Hsbw:
        sx = v(0);
        // The side bearing sets the starting point of a plain glyph or base. An accent has already
        // been placed by Seac, so its own side bearing must not move it again.
        if (!accent) cx = sx, cy = 0;
        break;
      case TGlyphOp::Sbw:
        sx = v(0), sy = v(1);
        if (!accent) cx = sx, cy = sy;
        break;
      case TGlyphOp::RMoveTo:
        // A move may begin a new contour without an explicit close, so the open one is closed
        // first.
        if (open) shape.ClosePath();
        cx += v(0), cy += v(1);
        shape.MoveTo(cx, cy);
        open = true;
        break;
      case TGlyphOp::SetCurrentPoint:
        cx = v(0), cy = v(1);
        break;
      case TGlyphOp::RLineTo:
        cx += v(0), cy += v(1);
        shape.LineTo(cx, cy);
        break;
      case TGlyphOp::RRCurveTo: {
        const double x1 = cx + v(0), y1 = cy + v(1), x2 = x1 + v(2), y2 = y1 + v(3);
        cx = x2 + v(4), cy = y2 + v(5);
        shape.CurveTo(x1, y1, x2, y2, cx, cy);
        break;
      }
      case TGlyphOp::Flex: {
        // Point 0 is the reference point: its offset belongs to the first curve point.
        std::vector<double> p = c.Values;
        // The first curve point is given relative to the reference point: with a reference of (50,
        // 0) and a first point of (-30, 5), it lies (20, 5) from the current point.
        p[2] += p[0], p[3] += p[1];
        for (int curve = 0; curve < 2; ++curve) {
          // The two curves take six values each, starting at 2 and 8, after the reference point.
          const std::size_t b = 2 + 6 * curve;
          const double x1 = cx + p[b], y1 = cy + p[b + 1], x2 = x1 + p[b + 2], y2 = y1 + p[b + 3];
          cx = x2 + p[b + 4], cy = y2 + p[b + 5];
          shape.CurveTo(x1, y1, x2, y2, cx, cy);
        }
        break;
      }
      case TGlyphOp::T2Flex:
        for (int curve = 0; curve < 2; ++curve) {
          // Here there is no reference point, so the twelve deltas are used as they are, from 0
          // and from 6.
          const std::size_t b = 6 * curve;
          const double x1 = cx + v(b), y1 = cy + v(b + 1), x2 = x1 + v(b + 2), y2 = y1 + v(b + 3);
          cx = x2 + v(b + 4), cy = y2 + v(b + 5);
          shape.CurveTo(x1, y1, x2, y2, cx, cy);
        }
        break;
      case TGlyphOp::ClosePath:
        // Closing leaves cx and cy alone: the next relative move counts from the last point drawn,
        // not from the start of the contour.
        shape.ClosePath();
        open = false;
        break;
      case TGlyphOp::Seac:
        accent = true;
        // With a base side bearing of 50 and an accent offset of (120, 200), the accent starts at
        // (170, 200). sx and sy still hold the base's values at this point.
        cx = v(1) + sx, cy = v(2) + sy;
        break;
      case TGlyphOp::EndChar:
        break;
    }
  }
}

std::optional<TPDFMatrix> ThousandthsMatrix(const std::vector<double>& values) {
  // PDF text space counts in thousandths, so the usual matrix of 0.001 becomes the identity. A
  // list of the wrong length, a matrix that flattens glyphs to a line or a point, or values that
  // are not finite give no matrix, and the caller chooses its fallback.
  if (values.size() != 6) return std::nullopt;
  const TPDFMatrix m{values[0] * 1000, values[1] * 1000, values[2] * 1000,
                     values[3] * 1000, values[4] * 1000, values[5] * 1000};
  const double determinant = m.a * m.d - m.b * m.c;
  if (!std::isfinite(determinant) || std::fabs(determinant) < 1e-12 || !std::isfinite(m.e) || !std::isfinite(m.f))
    return std::nullopt;
  return m;
}

std::optional<double> TPDFType1Decoder::GlyphAdvance(const std::string& glyph) {
  TGlyphCommands commands;
  if (!GetGlyphCommands(glyph, commands)) return std::nullopt;
  for (const TGlyphCommand& command : commands) {
    // hsbw: sbx wx; sbw: sbx sby wx wy.
    const std::size_t at = command.Op == TGlyphOp::Hsbw ? 1 : command.Op == TGlyphOp::Sbw ? 2 : 0;
    // Zero can mark "not a width command" because in both width commands a side bearing comes
    // first. For {50, 600} from hsbw the width is 600; sbw has a second side bearing, so its width
    // is at 2.
    if (at == 0) continue;
    if (command.Values.size() <= at) break;
    // A CID-keyed font's glyph units are those of its Font DICT.
    const double width = command.Values[at] * (FCIDKeyed ? GlyphMatrix().a : FScale);
    if (std::isfinite(width)) return width;
    break;
  }
  return std::nullopt;
}

TPDFMatrix TPDFType1Decoder::GlyphMatrix() const {
  // An index without a matrix of its own falls back to the font's.
  if (FGlyphFD >= 0 && static_cast<std::size_t>(FGlyphFD) < FFDMatrices.size()) return FFDMatrices[FGlyphFD];
  return FFontMatrix;
}

bool TPDFType1Decoder::DrawGlyph(double x, double y, const std::string& glyph, const TPDFMatrix& textMatrix,
                                 TPDFGenericCanvas* canvas) {
  TCachedGlyph& cached = FShapes[glyph];
  bool found = true;
  if (!cached.Shape) {
    cached.Shape = std::make_unique<TPDFGenericShape>();
    TGlyphCommands commands;
    found = GetGlyphCommands(glyph, commands);
    if (!canvas) {
      // A call without a canvas builds no outline, so its entry is removed again. Left in place,
      // the empty shape would pass for a finished one at the next draw.
      FShapes.erase(glyph);
      return found;
    }
    // The matrix is stored with the shape because GlyphMatrix would answer for another glyph by
    // the time this one is drawn from the cache.
    cached.Matrix = GlyphMatrix();
    BuildShape(commands, *cached.Shape);
    found = found && std::any_of(commands.begin(), commands.end(),
                                 [](const TGlyphCommand& c) { return c.Op == TGlyphOp::EndChar; });
  }
  // The outline goes through the glyph's whole FontMatrix; the offset is in
  // the units that the caller divided by the scale.
  const TPDFMatrix placed = MultiplyMatrix({1, 0, 0, 1, x * FScale, y * FScale}, textMatrix);
  if (canvas) DrawShape(*canvas, *cached.Shape, MultiplyMatrix(cached.Matrix, placed));
  return found;
}

}  // namespace pdf::fonts
