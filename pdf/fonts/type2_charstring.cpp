// The Type 2 charstring interpreter of CFF programs: operands, path building,
// hints, arithmetic and storage, subroutine calls and endchar with its accent.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "pdf/fonts/type1_decoder.h"

namespace pdf::fonts {

struct TType2State {
  TGlyphCommands* Out = nullptr;
  std::vector<double> Stack;
  std::array<double, 33> Transient{};
  int Stems = 0;
  bool WidthPending = true;
  std::optional<double> Width;  // the width operand, relative to nominalWidthX
  bool Ended = false;
  int AccentDepth = 0;
};

namespace {

constexpr int kMaxType2Depth = 10;
constexpr int kMaxAccentDepth = 2;
// The operand stack's capacity (that of the largest CFF format); a
// charstring that pushes more is in error.
constexpr std::size_t kMaxOperands = 513;

// One-byte operators.
enum : int {
  kHStem = 1,
  kVStem = 3,
  kVMoveTo = 4,
  kRLineTo = 5,
  kHLineTo = 6,
  kVLineTo = 7,
  kRRCurveTo = 8,
  kCallSubr = 10,
  kReturn = 11,
  kEscape = 12,
  kEndChar = 14,
  kHStemHM = 18,
  kHintMask = 19,
  kCntrMask = 20,
  kRMoveTo = 21,
  kHMoveTo = 22,
  kVStemHM = 23,
  kRCurveLine = 24,
  kRLineCurve = 25,
  kVVCurveTo = 26,
  kHHCurveTo = 27,
  kShortInt = 28,
  kCallGSubr = 29,
  kVHCurveTo = 30,
  kHVCurveTo = 31,
  kFirstNumber = 32,
};

// Operators after the escape byte.
enum : int {
  kAnd = 3,
  kOr = 4,
  kNot = 5,
  kAbs = 9,
  kAdd = 10,
  kSub = 11,
  kDiv = 12,
  kNeg = 14,
  kEq = 15,
  kDrop = 18,
  kPut = 20,
  kGet = 21,
  kIfElse = 22,
  kRandom = 23,
  kMul = 24,
  kSqrt = 26,
  kDup = 27,
  kExch = 28,
  kIndex = 29,
  kRoll = 30,
  kHFlex = 34,
  kFlex = 35,
  kHFlex1 = 36,
  kFlex1 = 37,
};

int Bias(std::size_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

double Arg(const std::vector<double>& stack, std::size_t i) { return i < stack.size() ? stack[i] : 0.0; }

double Pop(std::vector<double>& stack) {
  if (stack.empty()) return 0.0;
  const double v = stack.back();
  stack.pop_back();
  return v;
}

// Computed values and 16.16 fixed-point operands keep at most six decimals.
double SixDecimals(double value) { return std::fabs(value) < 1e9 ? std::round(value * 1e6) / 1e6 : value; }

// Pushes the operand that starts with byte b and moves i past it; false when
// the charstring ends inside it.
bool PushOperand(std::string_view cs, int b, std::size_t& i, std::vector<double>& stack) {
  const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(cs[i + k]); };
  if (b == kShortInt) {
    if (i + 2 > cs.size()) return false;
    stack.push_back(static_cast<std::int16_t>(at(0) << 8 | at(1)));
    i += 2;
  } else if (b <= 246) {
    stack.push_back(b - 139);
  } else if (b <= 254) {
    if (i >= cs.size()) return false;
    const int w = at(0);
    ++i;
    stack.push_back(b <= 250 ? (b - 247) * 256 + w + 108 : -(b - 251) * 256 - w - 108);
  } else {
    if (i + 4 > cs.size()) return false;
    const auto fixed =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(at(0)) << 24 | at(1) << 16 | at(2) << 8 | at(3));
    stack.push_back(SixDecimals(fixed / 65536.0));
    i += 4;
  }
  return true;
}

// The first stack-clearing operator may carry the advance width as an extra
// first operand; it is dropped when the operand count has the given parity.
void TakeWidth(TType2State& s, bool oddMeansWidth) {
  auto& st = s.Stack;
  if (s.WidthPending && !st.empty() && (st.size() % 2 == 1) == oddMeansWidth) {
    s.Width = st.front();
    st.erase(st.begin());
  }
  s.WidthPending = false;
}

void AddCurve(TType2State& s, double a, double b, double c, double d, double e, double f) {
  s.Out->push_back({TGlyphOp::RRCurveTo, {a, b, c, d, e, f}});
}

void AddLine(TType2State& s, double dx, double dy) { s.Out->push_back({TGlyphOp::RLineTo, {dx, dy}}); }

// Hints are not applied: stems are only counted, for the length of the masks.
// Moves i past a mask's bytes. False when b is no hint operator.
bool RunHintOperator(int b, TType2State& s, std::size_t& i) {
  switch (b) {
    case kHStem:
    case kVStem:
    case kHStemHM:
    case kVStemHM:
    case kHintMask:
    case kCntrMask:
      break;
    default:
      return false;
  }
  TakeWidth(s, true);
  s.Stems += static_cast<int>(s.Stack.size() / 2);
  s.Stack.clear();
  if (b == kHintMask || b == kCntrMask) {
    const std::size_t bytes = static_cast<std::size_t>((s.Stems + 7) / 8);
    i += b == kHintMask ? std::max<std::size_t>(bytes, 1) : bytes;
  }
  return true;
}

void RunMoveOperator(int b, TType2State& s) {
  const auto& st = s.Stack;
  TakeWidth(s, b == kRMoveTo);
  const double last = Arg(st, st.size() - 1);
  if (b == kRMoveTo)
    s.Out->push_back({TGlyphOp::RMoveTo, {Arg(st, st.size() - 2), last}});
  else if (b == kHMoveTo)
    s.Out->push_back({TGlyphOp::RMoveTo, {last, 0}});
  else
    s.Out->push_back({TGlyphOp::RMoveTo, {0, last}});
}

void RunLineOperator(int b, const std::vector<double>& st, TType2State& s) {
  if (b == kRLineTo) {
    for (std::size_t k = 0; k + 1 < st.size(); k += 2) AddLine(s, st[k], st[k + 1]);
    return;
  }
  bool horizontal = b == kHLineTo;
  for (double d : st) {
    horizontal ? AddLine(s, d, 0) : AddLine(s, 0, d);
    horizontal = !horizontal;
  }
}

void RunCurveOperator(int b, const std::vector<double>& st, TType2State& s) {
  std::size_t k = 0;
  switch (b) {
    case kRRCurveTo:
      for (; k + 5 < st.size(); k += 6) AddCurve(s, st[k], st[k + 1], st[k + 2], st[k + 3], st[k + 4], st[k + 5]);
      break;
    case kRCurveLine:
      for (; k + 8 <= st.size(); k += 6) AddCurve(s, st[k], st[k + 1], st[k + 2], st[k + 3], st[k + 4], st[k + 5]);
      if (k + 1 < st.size()) AddLine(s, st[k], st[k + 1]);
      break;
    case kRLineCurve:
      for (; k + 8 <= st.size(); k += 2) AddLine(s, st[k], st[k + 1]);
      if (k + 5 < st.size()) AddCurve(s, st[k], st[k + 1], st[k + 2], st[k + 3], st[k + 4], st[k + 5]);
      break;
    case kVVCurveTo:
    case kHHCurveTo: {
      double extra = 0;
      if (st.size() % 2 == 1) extra = st[k++];
      for (; k + 3 < st.size(); k += 4, extra = 0) {
        if (b == kVVCurveTo)
          AddCurve(s, extra, st[k], st[k + 1], st[k + 2], 0, st[k + 3]);
        else
          AddCurve(s, st[k], extra, st[k + 1], st[k + 2], st[k + 3], 0);
      }
      break;
    }
    default: {  // kVHCurveTo, kHVCurveTo
      bool vertical = b == kVHCurveTo;
      for (; k + 3 < st.size(); k += 4) {
        const double last = st.size() - k == 5 ? st[k + 4] : 0;
        if (vertical)
          AddCurve(s, 0, st[k], st[k + 1], st[k + 2], st[k + 3], last);
        else
          AddCurve(s, st[k], 0, st[k + 1], st[k + 2], last, st[k + 3]);
        vertical = !vertical;
      }
      break;
    }
  }
}

// Moves, lines and curves; any other operator here is unknown. Each clears
// the stack.
void RunPathOperator(int b, TType2State& s) {
  switch (b) {
    case kRMoveTo:
    case kHMoveTo:
    case kVMoveTo:
      RunMoveOperator(b, s);
      break;
    case kRLineTo:
    case kHLineTo:
    case kVLineTo:
      RunLineOperator(b, s.Stack, s);
      break;
    case kRRCurveTo:
    case kRCurveLine:
    case kRLineCurve:
    case kVVCurveTo:
    case kHHCurveTo:
    case kVHCurveTo:
    case kHVCurveTo:
      RunCurveOperator(b, s.Stack, s);
      break;
    default:
      break;
  }
  s.Stack.clear();
}

// The four flex operators become one T2Flex command of twelve coordinates
// and the flex depth. False when op is no flex operator.
bool RunFlexOperator(int op, TType2State& s) {
  const auto& st = s.Stack;
  const auto a = [&](std::size_t i) { return Arg(st, i); };
  switch (op) {
    case kFlex:
      s.Out->push_back(
          {TGlyphOp::T2Flex, {a(0), a(1), a(2), a(3), a(4), a(5), a(6), a(7), a(8), a(9), a(10), a(11), a(12)}});
      break;
    case kHFlex:
      s.Out->push_back({TGlyphOp::T2Flex, {a(0), 0, a(1), a(2), a(3), 0, a(4), 0, a(5), -a(2), a(6), 0, 50}});
      break;
    case kHFlex1:
      s.Out->push_back(
          {TGlyphOp::T2Flex, {a(0), a(1), a(2), a(3), a(4), 0, a(5), 0, a(6), a(7), a(8), -(a(1) + a(3) + a(7)), 50}});
      break;
    case kFlex1: {
      double dx = 0, dy = 0;
      for (int k = 0; k < 5; ++k) dx += a(2 * k), dy += a(2 * k + 1);
      std::vector<double> v;
      v.reserve(13);
      for (int k = 0; k < 10; ++k) v.push_back(a(k));
      if (std::fabs(dx) > std::fabs(dy))
        v.push_back(a(10)), v.push_back(-dy);
      else
        v.push_back(-dx), v.push_back(a(10));
      v.push_back(50);
      s.Out->push_back({TGlyphOp::T2Flex, v});
      break;
    }
    default:
      return false;
  }
  s.Stack.clear();
  return true;
}

// Logic and comparison; false when op is none of them.
bool RunLogicOperator(int op, std::vector<double>& st) {
  switch (op) {
    case kAnd: {
      const double b = Pop(st), a = Pop(st);
      st.push_back(a != 0 && b != 0);
      return true;
    }
    case kOr: {
      const double b = Pop(st), a = Pop(st);
      st.push_back(a != 0 || b != 0);
      return true;
    }
    case kNot:
      st.push_back(Pop(st) == 0);
      return true;
    case kEq:
      st.push_back(Pop(st) == Pop(st));
      return true;
    case kIfElse: {
      const double v2 = Pop(st), v1 = Pop(st), s2 = Pop(st), s1 = Pop(st);
      st.push_back(v1 <= v2 ? s1 : s2);
      return true;
    }
    default:
      return false;
  }
}

// Arithmetic, with results of at most six decimals; a division by 0 and the
// root of a negative number give 0, and random is fixed so that a glyph draws
// the same each time.
bool RunMathOperator(int op, std::vector<double>& st) {
  const auto push = [&](double value) { st.push_back(SixDecimals(value)); };
  switch (op) {
    case kAbs:
      push(std::fabs(Pop(st)));
      return true;
    case kAdd:
      push(Pop(st) + Pop(st));
      return true;
    case kSub: {
      const double b = Pop(st), a = Pop(st);
      push(a - b);
      return true;
    }
    case kDiv: {
      const double b = Pop(st), a = Pop(st);
      push(b == 0 ? 0 : a / b);
      return true;
    }
    case kNeg:
      push(-Pop(st));
      return true;
    case kMul:
      push(Pop(st) * Pop(st));
      return true;
    case kSqrt: {
      const double a = Pop(st);
      push(a < 0 ? 0 : std::sqrt(a));
      return true;
    }
    case kRandom:
      st.push_back(0.5);
      return true;
    default:
      return false;
  }
}

// Stack manipulation; false when op is none of it.
bool RunStackOperator(int op, std::vector<double>& st) {
  switch (op) {
    case kDrop:
      Pop(st);
      return true;
    case kDup: {
      const double a = Pop(st);
      st.push_back(a);
      st.push_back(a);
      return true;
    }
    case kExch: {
      const double b = Pop(st), a = Pop(st);
      st.push_back(b);
      st.push_back(a);
      return true;
    }
    case kIndex: {
      const double index = Pop(st);
      if (st.empty() || !(index < static_cast<double>(st.size()))) {
        st.push_back(0);
      } else {
        const auto k = index <= 0 ? 0 : static_cast<std::size_t>(index);
        const double value = st[st.size() - 1 - k];
        st.push_back(value);
      }
      return true;
    }
    case kRoll: {
      const double j = Pop(st), n = Pop(st);
      // Counts are integers: a fraction of an element rolls nothing.
      if (n >= 1 && n <= static_cast<double>(st.size()) && std::fabs(j) < 1e9) {
        const auto count = static_cast<std::ptrdiff_t>(n);
        const auto shift = ((static_cast<std::ptrdiff_t>(j) % count) + count) % count;
        std::rotate(st.end() - count, st.end() - shift, st.end());
      }
      return true;
    }
    default:
      return false;
  }
}

// The transient array's 33 cells; an index outside them stores nothing and
// reads 0. False when op is neither put nor get.
bool RunStorageOperator(int op, TType2State& s) {
  auto& st = s.Stack;
  if (op == kPut) {
    const double index = Pop(st), value = Pop(st);
    if (index >= 0 && index <= 32) s.Transient[static_cast<std::size_t>(index)] = value;
    return true;
  }
  if (op == kGet) {
    const double index = Pop(st);
    st.push_back(index >= 0 && index <= 32 ? s.Transient[static_cast<std::size_t>(index)] : 0);
    return true;
  }
  return false;
}

void RunEscapeOperator(int op, TType2State& s) {
  if (RunLogicOperator(op, s.Stack) || RunMathOperator(op, s.Stack) || RunStackOperator(op, s.Stack) ||
      RunStorageOperator(op, s) || RunFlexOperator(op, s))
    return;
  // Any other escape operator is skipped with its second byte; the operands
  // stay for the next operator.
}

}  // namespace

const TPDFType1Decoder::TCFFWidths& TPDFType1Decoder::GlyphWidths() const {
  if (FCIDKeyed && FGlyphFD >= 0 && static_cast<std::size_t>(FGlyphFD) < FFDWidths.size()) return FFDWidths[FGlyphFD];
  return FWidths;
}

// The glyph's commands start with "hsbw 0 width", the width being the
// charstring's own (relative to nominalWidthX) or else defaultWidthX.
bool TPDFType1Decoder::DecodeType2Glyph(int index, TGlyphCommands& out, int accentDepth) {
  const std::size_t first = out.size();
  out.push_back({TGlyphOp::Hsbw, {0, 0}});
  if (index < 0 || static_cast<std::size_t>(index) >= FCharStrings.size() || FCharStrings[index].empty()) return false;
  TType2State state;
  state.Out = &out;
  state.AccentDepth = accentDepth;
  DecodeType2(FCharStrings[index], state, 0);
  const TCFFWidths& widths = GlyphWidths();
  out[first].Values[1] = state.Width ? widths.Nominal + *state.Width : widths.Default;
  return true;
}

void TPDFType1Decoder::DecodeType2(std::string_view cs, TType2State& s, int depth) {
  if (depth > kMaxType2Depth) return;
  // The bytes read are charged before each token: the glyph's interpretation
  // costs at most its budget, however its subroutines call each other.
  std::size_t charged = 0;
  for (std::size_t i = 0; i < cs.size() && !s.Ended;) {
    if (!ChargeCharString(i + 1 - charged)) return;
    charged = i + 1;
    if (s.Stack.size() >= kMaxOperands) {
      FGlyphError = TGlyphError::StackOverflow;
      return;
    }
    const int b = static_cast<std::uint8_t>(cs[i++]);
    if (b == kShortInt || b >= kFirstNumber) {
      if (!PushOperand(cs, b, i, s.Stack)) return;
      continue;
    }
    switch (b) {
      case kCallSubr:
      case kCallGSubr:
        CallType2Subroutine(b == kCallGSubr, s, depth);
        if (FGlyphError != TGlyphError::None) return;
        break;
      case kReturn:
        return;
      case kEndChar:
        EndType2Glyph(s);
        return;
      case kEscape:
        if (i >= cs.size()) return;
        RunEscapeOperator(static_cast<std::uint8_t>(cs[i++]), s);
        break;
      default:
        if (!RunHintOperator(b, s, i)) RunPathOperator(b, s);
        break;
    }
  }
}

// A local subroutine of a CID-keyed font comes from the glyph's Font DICT.
void TPDFType1Decoder::CallType2Subroutine(bool global, TType2State& s, int depth) {
  auto& st = s.Stack;
  if (st.empty()) return;
  const std::vector<std::string>* subrs = &FGlobalSubrs;
  if (!global) {
    subrs = FCIDKeyed && FGlyphFD >= 0 && static_cast<std::size_t>(FGlyphFD) < FFDSubrs.size() ? &FFDSubrs[FGlyphFD]
                                                                                               : &FLocalSubrs;
  }
  const double number = st.back() + Bias(subrs->size());
  st.pop_back();
  if (number >= 0 && number < static_cast<double>(subrs->size()))
    DecodeType2((*subrs)[static_cast<std::size_t>(number)], s, depth + 1);
}

// endchar with four operands is an accented character: base and accent glyphs
// of the standard encoding, the accent moved by (adx, ady).
void TPDFType1Decoder::EndType2Glyph(TType2State& s) {
  auto& st = s.Stack;
  TGlyphCommands& out = *s.Out;
  // An odd operand count (a lone operand, or one below the accent's four)
  // starts with the advance width.
  TakeWidth(s, true);
  if (st.size() >= 4 && s.AccentDepth < kMaxAccentDepth) {
    const double adx = Arg(st, st.size() - 4), ady = Arg(st, st.size() - 3);
    const double bchar = Arg(st, st.size() - 2), achar = Arg(st, st.size() - 1);
    if (bchar >= 0 && bchar < 256 && achar >= 0 && achar < 256) {
      TGlyphNames standard;
      BuildEncodingNames(0, standard);
      TGlyphCommands base, accent;
      const int fd = FGlyphFD;
      DecodeType2Glyph(FindCharString(standard[static_cast<std::size_t>(bchar)]), base, s.AccentDepth + 1);
      FGlyphFD = fd;
      DecodeType2Glyph(FindCharString(standard[static_cast<std::size_t>(achar)]), accent, s.AccentDepth + 1);
      FGlyphFD = fd;
      const auto append = [&](const TGlyphCommands& part) {
        for (const auto& c : part)
          if (c.Op != TGlyphOp::Hsbw && c.Op != TGlyphOp::EndChar) out.push_back(c);
      };
      append(base);
      out.push_back({TGlyphOp::Seac, {0, adx, ady}});
      append(accent);
    }
  }
  out.push_back({TGlyphOp::EndChar, {}});
  s.Ended = true;
}

}  // namespace pdf::fonts
