// The PostScript calculator of type 4 functions. The program text is compiled
// once into a flat list of operations; procedures become numbered blocks.
// Evaluation works on a fixed operand stack and allocates nothing.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "base/depth_guard.h"
#include "base/error.h"
#include "base/rounding.h"
#include "pdf/paint/function.h"

namespace pdf::paint {

namespace {

// Number and Proc carry a value in TInstruction; the others are found by name in kOperators.
enum class TOp : std::uint8_t {
  Number,
  Proc,
  Add,
  Sub,
  Mul,
  Div,
  Idiv,
  Mod,
  Neg,
  Abs,
  Sqrt,
  Ceiling,
  Floor,
  Round,
  Truncate,
  Cvi,
  Cvr,
  Sin,
  Cos,
  Atan,
  Exp,
  Ln,
  Log,
  Eq,
  Ne,
  Gt,
  Ge,
  Lt,
  Le,
  And,
  Or,
  Xor,
  Not,
  Bitshift,
  True,
  False,
  If,
  IfElse,
  Pop,
  Exch,
  Dup,
  Copy,
  Index,
  Roll,
};

struct TOpName {
  std::string_view Name;
  TOp Op;
};

// Searched only while compiling, by exact name, so the order of the entries does not matter.
constexpr TOpName kOperators[] = {
    {"add", TOp::Add},
    {"sub", TOp::Sub},
    {"mul", TOp::Mul},
    {"div", TOp::Div},
    {"idiv", TOp::Idiv},
    {"mod", TOp::Mod},
    {"neg", TOp::Neg},
    {"abs", TOp::Abs},
    {"sqrt", TOp::Sqrt},
    {"ceiling", TOp::Ceiling},
    {"floor", TOp::Floor},
    {"round", TOp::Round},
    {"truncate", TOp::Truncate},
    {"cvi", TOp::Cvi},
    {"cvr", TOp::Cvr},
    {"sin", TOp::Sin},
    {"cos", TOp::Cos},
    {"atan", TOp::Atan},
    {"exp", TOp::Exp},
    {"ln", TOp::Ln},
    {"log", TOp::Log},
    {"eq", TOp::Eq},
    {"ne", TOp::Ne},
    {"gt", TOp::Gt},
    {"ge", TOp::Ge},
    {"lt", TOp::Lt},
    {"le", TOp::Le},
    {"and", TOp::And},
    {"or", TOp::Or},
    {"xor", TOp::Xor},
    {"not", TOp::Not},
    {"bitshift", TOp::Bitshift},
    {"true", TOp::True},
    {"false", TOp::False},
    {"if", TOp::If},
    {"ifelse", TOp::IfElse},
    {"pop", TOp::Pop},
    {"exch", TOp::Exch},
    {"dup", TOp::Dup},
    {"copy", TOp::Copy},
    {"index", TOp::Index},
    {"roll", TOp::Roll},
};

struct TInstruction {
  TOp Op;
  double Value = 0;  // the number, or the block index of a procedure
};

// One value of the operand stack. Comparisons and true/false make booleans,
// which `not`, `and`, `or` and `xor` treat logically.
struct TValue {
  double Number = 0;
  bool Boolean = false;
};

constexpr int kStackLimit = 100;
// Bounds evaluation too: a block can only run procedures nested inside it, so Execute recurses no
// deeper than the blocks were nested.
constexpr int kNestingLimit = 64;

// The white-space characters of PDF: NUL, tab, line feed, form feed, carriage return and space.
bool IsSeparator(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

double ParseNumber(std::string_view token) {
  // Leading '+' is accepted by PDF number syntax but not by from_chars.
  if (!token.empty() && token[0] == '+') token.remove_prefix(1);
  double value = 0;
  auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  // A token that does not start as a number, or is out of range, counts as 0. Trailing characters
  // are ignored: 1.5x gives 1.5.
  return result.ec == std::errc() ? value : 0;
}

}  // namespace

class TCalculatorProgram {
 public:
  explicit TCalculatorProgram(std::string_view text) {
    // Block 0 is the outer level, where Run starts; it must exist before compiling adds to it.
    FBlocks.emplace_back();
    std::size_t at = 0;
    int depth = 0;
    CompileBlock(text, at, 0, depth);
  }

  // Every operation of every block: no evaluation runs more.
  std::uint64_t Operations() const {
    std::uint64_t count = 0;
    for (const auto& block : FBlocks) count += block.size();
    return count;
  }

  void Run(std::span<const double> inputs, TPDFDoubleArray& outputs, int outputCount) const {
    TState state;
    for (double v : inputs) Push(state, {v, false});
    Execute(state, 0);
    outputs.assign(static_cast<std::size_t>(outputCount), 0.0);
    // The last output is on top of the stack. With 7 8 9 and two outputs the result is 8, 9 and
    // the 7 is left over; with only 5 on the stack it is 0, 5.
    for (int j = outputCount - 1; j >= 0; --j) outputs[j] = Pop(state).Number;
  }

 private:
  struct TState {
    std::array<TValue, kStackLimit> Stack{};
    int Count = 0;
    // Procedures met since the last if/ifelse; only the first two can run.
    int Pending[2] = {-1, -1};
    int PendingCount = 0;
  };

  static std::string_view NextToken(std::string_view text, std::size_t& at) {
    while (at < text.size() && IsSeparator(text[at])) ++at;
    if (at >= text.size()) return {};
    std::size_t start = at;
    // A brace is a token even without spaces around it: {dup} gives three. Tokens have at least
    // one character, so an empty one can only mean the end of the text.
    if (text[at] == '{' || text[at] == '}') return text.substr(at++, 1);
    while (at < text.size() && !IsSeparator(text[at]) && text[at] != '{' && text[at] != '}') ++at;
    return text.substr(start, at - start);
  }

  // Compiles tokens into block `index` until its closing brace (or the end).
  void CompileBlock(std::string_view text, std::size_t& at, std::size_t index, int& depth) {
    base::TDepthGuard guard(depth, kNestingLimit);
    for (;;) {
      std::string_view token = NextToken(text, at);
      // The end of the text closes all open blocks, and an unclosed procedure keeps what it has so
      // far.
      if (token.empty()) return;
      if (token == "}") {
        if (index != 0) return;
        continue;  // a stray brace at the outer level is skipped
      }
      if (token == "{") {
        // Blocks are addressed by index, since emplace_back may move them and leave a reference
        // dangling. The text dup {neg} if gives block 0 the operations Dup, Proc 1, If and block 1
        // the operation Neg.
        std::size_t child = FBlocks.size();
        FBlocks.emplace_back();
        CompileBlock(text, at, child, depth);
        FBlocks[index].push_back({TOp::Proc, static_cast<double>(child)});
        continue;
      }
      unsigned char first = static_cast<unsigned char>(token[0]);
      // Operator names begin with a lowercase letter, so any other token is pushed as a number; a
      // word such as Add becomes the constant 0.
      if (first < 'a' || first > 'z') {
        FBlocks[index].push_back({TOp::Number, ParseNumber(token)});
        continue;
      }
      for (const TOpName& op : kOperators)
        if (op.Name == token) {
          FBlocks[index].push_back({op.Op, 0});
          break;
        }
      // any other word is skipped
    }
  }

  static void Push(TState& s, TValue v) {
    if (s.Count >= kStackLimit) throw EFunctionError("calculator stack overflow");
    s.Stack[s.Count++] = v;
  }
  // An empty stack gives a plain 0 instead of an error, so operators short of operands work with
  // zeros; only overflow throws.
  static TValue Pop(TState& s) { return s.Count > 0 ? s.Stack[--s.Count] : TValue{}; }

  static std::int32_t ToInteger(double v) {
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. The range is tested on the
    // double, because casting a value that does not fit is undefined.
    double r = static_cast<double>(base::RoundHalfEven(std::isfinite(v) ? v : 0));
    if (!std::isfinite(v) || r < -2147483648.0 || r > 2147483647.0)
      throw EFunctionError("integer operand out of range");
    return static_cast<std::int32_t>(r);
  }
  static double Checked(double v) {
    // Only NaN is refused, such as the root of a negative number; an infinite result passes.
    if (std::isnan(v)) throw EFunctionError("invalid calculator operation");
    return v;
  }
  static int CountOperand(const TState& s, double v) {
    // The callers pop the operand while passing it, so s.Count no longer includes it here.
    std::int32_t n = ToInteger(v);
    if (n < 0 || n > s.Count) throw EFunctionError("calculator stack index out of range");
    return n;
  }

  void Execute(TState& s, std::size_t block) const {
    for (const TInstruction& ins : FBlocks[block]) Step(s, ins);
  }

  // Runs one operation in three stages: those that handle the stack themselves, then those with
  // one operand, then those with two. A new operation needs a case in the stage that fits; one
  // without a case falls through to the end and loses two values.
  void Step(TState& s, const TInstruction& ins) const {
    auto number = [&](double v) { Push(s, {v, false}); };
    auto boolean = [&](bool v) { Push(s, {v ? 1.0 : 0.0, true}); };
    switch (ins.Op) {
      case TOp::Number:
        return number(ins.Value);
      case TOp::Proc:
        // Procedures never go on the operand stack; they wait here for the next if or ifelse.
        if (s.PendingCount < 2) s.Pending[s.PendingCount] = static_cast<int>(ins.Value);
        ++s.PendingCount;
        return;
      case TOp::If:
      case TOp::IfElse: {
        TValue condition = Pop(s);
        // Only a number that rounds to 1 counts as true, as the boolean true does; 2 counts as
        // false.
        bool on = base::RoundHalfEven(std::isfinite(condition.Number) ? condition.Number : 0) == 1;
        int chosen = -1;
        if (ins.Op == TOp::If && on && s.PendingCount >= 1) chosen = s.Pending[0];
        if (ins.Op == TOp::IfElse && s.PendingCount >= 2) chosen = on ? s.Pending[0] : s.Pending[1];
        // Cleared before the chosen block runs, so that its own procedures start from an empty
        // list.
        s.PendingCount = 0;
        if (chosen >= 0) Execute(s, static_cast<std::size_t>(chosen));
        return;
      }
      case TOp::True:
        return boolean(true);
      case TOp::False:
        return boolean(false);
      case TOp::Pop:
        Pop(s);
        return;
      case TOp::Dup: {
        TValue v = Pop(s);
        Push(s, v);
        Push(s, v);
        return;
      }
      case TOp::Exch: {
        TValue b = Pop(s), a = Pop(s);
        Push(s, b);
        Push(s, a);
        return;
      }
      case TOp::Copy: {
        int n = CountOperand(s, Pop(s).Number);
        // Fixed before the loop, as each Push raises s.Count.
        int from = s.Count - n;
        for (int i = 0; i < n; ++i) Push(s, s.Stack[from + i]);
        return;
      }
      case TOp::Index: {
        std::int32_t n = ToInteger(Pop(s).Number);
        // Index 0 is the top itself, so n must stay below the count, while copy may take the whole
        // stack. With 5 6 7, index 2 pushes 5.
        if (n < 0 || n >= s.Count) throw EFunctionError("calculator stack index out of range");
        Push(s, s.Stack[s.Count - 1 - n]);
        return;
      }
      case TOp::Roll: {
        std::int32_t j = ToInteger(Pop(s).Number);
        int n = CountOperand(s, Pop(s).Number);
        if (n == 0) return;
        // The remainder takes the sign of j, hence the added n. For j = -1 and n = 3 the shift is
        // 2, and a b c becomes b c a.
        int shift = ((j % n) + n) % n;
        TValue* base = s.Stack.data() + (s.Count - n);
        std::array<TValue, kStackLimit> copy{};
        for (int i = 0; i < n; ++i) copy[(i + shift) % n] = base[i];
        for (int i = 0; i < n; ++i) base[i] = copy[i];
        return;
      }
      default:
        break;
    }
    switch (ins.Op) {  // one operand
      case TOp::Neg:
        return number(-Pop(s).Number);
      case TOp::Abs:
        return number(std::abs(Pop(s).Number));
      case TOp::Sqrt:
        return number(Checked(std::sqrt(Pop(s).Number)));
      case TOp::Ceiling:
        return number(std::ceil(Pop(s).Number));
      case TOp::Floor:
        return number(std::floor(Pop(s).Number));
      case TOp::Round:
        // Halves go up, unlike in ToInteger: 2.5 gives 3 and -2.5 gives -2.
        return number(std::floor(Pop(s).Number + 0.5));
      case TOp::Truncate:
      case TOp::Cvi:
        // The value stays a double and its range is not checked, so a large number passes cvi
        // unchanged.
        return number(std::trunc(Pop(s).Number));
      case TOp::Cvr:
        return number(Pop(s).Number);
      case TOp::Sin:
        return number(std::sin(Pop(s).Number * std::numbers::pi / 180));
      case TOp::Cos:
        return number(std::cos(Pop(s).Number * std::numbers::pi / 180));
      case TOp::Ln:
      case TOp::Log: {
        double x = Pop(s).Number;
        // Written as a negation so that NaN is refused as well.
        if (!(x > 0)) throw EFunctionError("logarithm of a number that is not positive");
        return number(ins.Op == TOp::Ln ? std::log(x) : std::log10(x));
      }
      case TOp::Not: {
        TValue v = Pop(s);
        if (v.Boolean) return boolean(v.Number == 0);
        // For a number the bits are inverted: 5 becomes -6.
        return number(static_cast<double>(~ToInteger(v.Number)));
      }
      default:
        break;
    }
    // The declarators are initialised from left to right, so b is the top: 3 4 sub gives a = 3, b
    // = 4 and the result -1.
    TValue b = Pop(s), a = Pop(s);  // two operands: a was pushed first
    switch (ins.Op) {
      case TOp::Add:
        return number(a.Number + b.Number);
      case TOp::Sub:
        return number(a.Number - b.Number);
      case TOp::Mul:
        return number(a.Number * b.Number);
      case TOp::Div:
        if (b.Number == 0) throw EFunctionError("division by zero");
        return number(a.Number / b.Number);
      case TOp::Idiv:
      case TOp::Mod: {
        // In 64 bits, -2147483648 divided by -1 does not overflow. Both results follow truncation:
        // -7 and 2 give -3 for idiv and -1 for mod.
        std::int64_t x = ToInteger(a.Number), y = ToInteger(b.Number);
        if (y == 0) throw EFunctionError("division by zero");
        return number(static_cast<double>(ins.Op == TOp::Idiv ? x / y : x % y));
      }
      case TOp::Atan: {
        if (a.Number == 0 && b.Number == 0) throw EFunctionError("undefined angle");
        double angle = std::atan2(a.Number, b.Number) * 180 / std::numbers::pi;
        // atan2 gives -180 to 180 degrees, and negative angles move up by a full turn: -1 and 0
        // give 270.
        return number(angle < 0 ? angle + 360 : angle);
      }
      case TOp::Exp:
        return number(Checked(std::pow(a.Number, b.Number)));
      case TOp::Eq:
        return boolean(a.Number == b.Number);
      case TOp::Ne:
        return boolean(a.Number != b.Number);
      case TOp::Gt:
        return boolean(a.Number > b.Number);
      case TOp::Ge:
        return boolean(a.Number >= b.Number);
      case TOp::Lt:
        return boolean(a.Number < b.Number);
      case TOp::Le:
        return boolean(a.Number <= b.Number);
      case TOp::And:
      case TOp::Or:
      case TOp::Xor: {
        // Booleans are 1 and 0, so the bit operations fit them too. The result is a boolean only
        // when both operands are; true and 6 give the number 0.
        std::int32_t x = ToInteger(a.Number), y = ToInteger(b.Number);
        std::int32_t r = ins.Op == TOp::And ? (x & y) : ins.Op == TOp::Or ? (x | y) : (x ^ y);
        if (a.Boolean && b.Boolean) return boolean(r != 0);
        return number(static_cast<double>(r));
      }
      case TOp::Bitshift: {
        std::uint32_t x = static_cast<std::uint32_t>(ToInteger(a.Number));
        std::int32_t by = ToInteger(b.Number);
        // Shifting 32 bits by 32 or more is undefined in C++, so those cases give 0. The right
        // shift fills with zeros: -1 shifted by -28 gives 15.
        std::uint32_t r = by >= 32 || by <= -32 ? 0 : by >= 0 ? x << by : x >> -by;
        return number(static_cast<double>(static_cast<std::int32_t>(r)));
      }
      default:
        return;
    }
  }

  std::vector<std::vector<TInstruction>> FBlocks;
};

TPDFType4Function::TPDFType4Function() = default;
TPDFType4Function::~TPDFType4Function() = default;

void TPDFType4Function::Setup(std::string_view text) {
  // The length is given because the set starts with a NUL, which would otherwise end the string at
  // once.
  std::size_t first = text.find_first_not_of(std::string_view("\0\t\n\f\r ", 6));
  // The outer braces are taken off so that the program body itself becomes block 0; left in, it
  // would compile to a procedure that nothing runs.
  if (first != std::string_view::npos && text[first] == '{') text.remove_prefix(first + 1);
  std::size_t last = text.rfind('}');
  if (last != std::string_view::npos) text = text.substr(0, last);
  // A compile error throws before the assignment, so the previous program stays in place.
  FProgram = std::make_unique<TCalculatorProgram>(text);
}

std::uint64_t TPDFType4Function::EvaluationCost() const {
  // An upper bound, as both branches of an ifelse are counted: three operations and one output
  // cost 5.
  return 1 + static_cast<std::uint64_t>(FOutputs) + (FProgram ? FProgram->Operations() : 0);
}

void TPDFType4Function::Evaluate(std::span<const double> inputs, TPDFDoubleArray& outputs) const {
  // Before Setup has succeeded once, every output is 0.
  if (!FProgram) {
    outputs.assign(static_cast<std::size_t>(FOutputs), 0.0);
    return;
  }
  FProgram->Run(inputs, outputs, FOutputs);
}

}  // namespace pdf::paint
