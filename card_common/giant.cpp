#include "card_common/giant.h"

#include <algorithm>

#include "card_common/hex_helpers.h"
#include "platform/random.h"

namespace card_common {
namespace {

constexpr int kMaxBytes = 4096;
constexpr int kMaxHexDigits = 8192;

void SetSize(TGiant& g, int size, bool negative) {
  while (size > 0 && g.Words[size - 1] == 0) --size;
  g.Sign = negative ? -size : size;
}

// Words above the new size are cleared.
void Trim(TGiant& g, int oldSize, bool negative) {
  int size = oldSize;
  while (size > 0 && g.Words[size - 1] == 0) --size;
  g.Sign = negative && size > 0 ? -size : size;
}

int CompareMagnitude(const TGiant& a, const TGiant& b) {
  const int sa = a.Size();
  const int sb = b.Size();
  if (sa != sb) return sa < sb ? -1 : 1;
  for (int i = sa - 1; i >= 0; --i)
    if (a.Words[i] != b.Words[i]) return a.Words[i] < b.Words[i] ? -1 : 1;
  return 0;
}

// target := |target| + |a|, sign given.
void AddMagnitudes(const TGiant& a, TGiant& target, bool negative) {
  const int size = std::max(a.Size(), target.Size());
  std::uint64_t carry = 0;
  for (int i = 0; i < size; ++i) {
    const std::uint64_t sum = std::uint64_t{target.Words[i]} + a.Words[i] + carry;
    target.Words[i] = static_cast<std::uint32_t>(sum);
    carry = sum >> 32;
  }
  int newSize = size;
  if (carry != 0) {
    if (size >= TGiant::kCapacity) throw EGiantIntError("Addition overflow");
    target.Words[newSize++] = static_cast<std::uint32_t>(carry);
  }
  Trim(target, newSize, negative);
}

// target := |larger| - |smaller| where target aliases one of them.
void SubtractMagnitudes(const TGiant& larger, const TGiant& smaller, TGiant& target, bool negative,
                        const char* overflowText) {
  if (CompareMagnitude(larger, smaller) < 0) throw EGiantIntError(overflowText);
  const int size = larger.Size();
  std::int64_t borrow = 0;
  for (int i = 0; i < size; ++i) {
    std::int64_t difference = std::int64_t{larger.Words[i]} - smaller.Words[i] - borrow;
    borrow = difference < 0 ? 1 : 0;
    if (difference < 0) difference += std::int64_t{1} << 32;
    target.Words[i] = static_cast<std::uint32_t>(difference);
  }
  for (int i = size; i < std::max(size, target.Size()); ++i) target.Words[i] = 0;
  Trim(target, size, negative);
}

// b := b + a with signs; subtract says b - a.
void SignedAdd(const TGiant& a, TGiant& b, bool subtract) {
  const bool aNegative = (a.Sign < 0) != subtract;
  const bool bNegative = b.Sign < 0;
  if (a.Sign == 0) return;
  if (aNegative == bNegative) {
    AddMagnitudes(a, b, bNegative);
  } else if (CompareMagnitude(b, a) >= 0) {
    SubtractMagnitudes(b, a, b, bNegative, "Overflow in normal_subg");
  } else {
    TGiant copy;
    CopyGiant(b, copy);
    CopyGiant(a, b);
    SubtractMagnitudes(b, copy, b, aNegative, "Overflow in reverse_subg");
  }
}

// Unsigned long division of magnitudes: quotient and remainder.
void DivideMagnitudes(const TGiant& dividend, const TGiant& divisor, TGiant* quotient, TGiant& remainder) {
  CopyGiant(dividend, remainder);
  AbsGiant(remainder);
  TGiant d;
  CopyGiant(divisor, d);
  AbsGiant(d);
  if (quotient) ClearGiant(*quotient);
  const int shift = BitLength(remainder) - BitLength(d);
  if (shift < 0) return;
  TGiant shifted;
  CopyGiant(d, shifted);
  ShiftLeft(shift, shifted);
  int quotientWords = 0;
  for (int k = shift; k >= 0; --k) {
    if (CompareMagnitude(remainder, shifted) >= 0) {
      SubtractMagnitudes(remainder, shifted, remainder, false, "Overflow in normal_subg");
      if (quotient) {
        quotient->Words[k / 32] |= std::uint32_t{1} << (k % 32);
        quotientWords = std::max(quotientWords, k / 32 + 1);
      }
    }
    ShiftRight(1, shifted);
  }
  if (quotient) SetSize(*quotient, quotientWords, false);
}

// Barrett reduction state for one modulus.
struct TReducer {
  const TGiant& Modulus;
  TGiant Reciprocal;
  int ReciprocalBits = 0;

  explicit TReducer(const TGiant& modulus) : Modulus(modulus) {
    TGiant s;
    CopyGiant(modulus, s);
    AddInt(-1, s);
    const int bits = BitLength(s);
    SetGiantInt(1, Reciprocal);
    ShiftLeft(2 * bits, Reciprocal);
    DivGiant(modulus, Reciprocal);
    ReciprocalBits = BitLength(Reciprocal);
  }

  // v := v mod m for 0 <= v < m * m.
  void Reduce(TGiant& v) const {
    const bool negative = v.Sign < 0;
    AbsGiant(v);
    TGiant t;
    CopyGiant(v, t);
    ShiftRight(ReciprocalBits - 2, t);
    MulGiant(Reciprocal, t);
    ShiftRight(ReciprocalBits, t);
    MulGiant(Modulus, t);
    SubGiant(t, v);
    while (CompareGiant(v, Modulus) >= 0) SubGiant(Modulus, v);
    if (negative && !IsZero(v)) {
      TGiant r;
      CopyGiant(Modulus, r);
      SubGiant(v, r);
      CopyGiant(r, v);
    }
  }
};

std::uint32_t RandomWord() {
  std::uint8_t bytes[4];
  platform::RandomBytes(bytes);
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

}  // namespace

void ClearGiant(TGiant& g) {
  std::fill_n(g.Words.begin(), g.Size(), 0u);
  g.Sign = 0;
}

void CopyGiant(const TGiant& source, TGiant& target) {
  if (&source == &target) return;
  const int size = source.Size();
  const int old = target.Size();
  std::copy_n(source.Words.begin(), size, target.Words.begin());
  if (old > size) std::fill(target.Words.begin() + size, target.Words.begin() + old, 0u);
  target.Sign = source.Sign;
}

void SetGiantInt(std::int32_t value, TGiant& g) {
  ClearGiant(g);
  if (value == 0) return;
  const std::int64_t wide = value;
  g.Words[0] = static_cast<std::uint32_t>(wide < 0 ? -wide : wide);
  g.Sign = value < 0 ? -1 : 1;
}

void BytesToGiant(std::span<const std::uint8_t> bytes, TGiant& g, bool bigEndian) {
  if (bytes.size() > kMaxBytes) throw EGiantIntError("Assignment overflow in pbtog");
  ClearGiant(g);
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t byte = bigEndian ? bytes[n - 1 - i] : bytes[i];
    g.Words[i / 4] |= std::uint32_t{byte} << (8 * (i % 4));
  }
  SetSize(g, static_cast<int>((n + 3) / 4), false);
}

void GiantToBytes(const TGiant& g, std::span<std::uint8_t> bytes, bool bigEndian) {
  const std::size_t n = bytes.size();
  const std::size_t available = static_cast<std::size_t>(g.Size()) * 4;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t byte = i < available ? static_cast<std::uint8_t>(g.Words[i / 4] >> (8 * (i % 4))) : 0;
    (bigEndian ? bytes[n - 1 - i] : bytes[i]) = byte;
  }
}

void HexToGiant(std::string_view text, TGiant& g) {
  if (text.size() > kMaxHexDigits) throw EGiantIntError("Assignment overflow in pbtog");
  const std::vector<std::uint8_t> littleEndian = HexToBytes(text, true);
  BytesToGiant(littleEndian, g, false);
}

std::string GiantToHex(const TGiant& g, bool zeroPrefix) {
  if (g.Sign <= 0) return {};
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = g.Size() - 1; i >= 0; --i)
    for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[g.Words[i] >> shift & 15];
  if (zeroPrefix && !text.starts_with("00")) text = "00" + text;
  return text;
}

bool IsZero(const TGiant& g) { return g.Sign == 0; }
bool IsOne(const TGiant& g) { return g.Sign == 1 && g.Words[0] == 1; }
bool IsOdd(const TGiant& g) { return g.Sign != 0 && (g.Words[0] & 1) != 0; }
int GiantSign(const TGiant& g) { return g.Sign < 0 ? -1 : (g.Sign > 0 ? 1 : 0); }
void AbsGiant(TGiant& g) { g.Sign = g.Size(); }
void NegateGiant(TGiant& g) { g.Sign = -g.Sign; }

void Normalize(TGiant& g) { Trim(g, g.Size(), g.Sign < 0); }

int ByteLength(const TGiant& g) { return (BitLength(g) + 7) / 8; }

int BitLength(const TGiant& g) {
  const int size = g.Size();
  if (size == 0) return 0;
  const std::uint32_t top = g.Words[size - 1];
  return (size - 1) * 32 + (32 - __builtin_clz(top));
}

bool TestBit(const TGiant& g, int bit) {
  if (bit < 0 || bit / 32 >= g.Size()) return false;
  return (g.Words[bit / 32] >> (bit % 32) & 1) != 0;
}

int CompareGiant(const TGiant& a, const TGiant& b) {
  if (a.Sign != b.Sign) return a.Sign < b.Sign ? -1 : 1;
  const int magnitude = CompareMagnitude(a, b);
  return a.Sign < 0 ? -magnitude : magnitude;
}

void AddGiant(const TGiant& a, TGiant& b) {
  if (&a == &b) {
    ShiftLeft(1, b);
    return;
  }
  SignedAdd(a, b, false);
}

void AddInt(std::int32_t value, TGiant& b) {
  TGiant a;
  SetGiantInt(value, a);
  SignedAdd(a, b, false);
}

void SubGiant(const TGiant& a, TGiant& b) {
  if (&a == &b) {
    ClearGiant(b);
    return;
  }
  SignedAdd(a, b, true);
}

void MulGiant(const TGiant& a, TGiant& b) {
  const int sa = a.Size();
  const int sb = b.Size();
  const bool negative = (a.Sign < 0) != (b.Sign < 0);
  if (sa == 0 || sb == 0) {
    ClearGiant(b);
    return;
  }
  if (sa + sb > TGiant::kCapacity + 1) throw EGiantIntError("Multiplication overflow");
  std::uint32_t product[2 * TGiant::kCapacity];
  std::fill_n(product, sa + sb, 0u);
  for (int i = 0; i < sa; ++i) {
    std::uint64_t carry = 0;
    const std::uint64_t ai = a.Words[i];
    for (int j = 0; j < sb; ++j) {
      const std::uint64_t t = ai * b.Words[j] + product[i + j] + carry;
      product[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    product[i + sb] = static_cast<std::uint32_t>(carry);
  }
  int size = sa + sb;
  while (size > 0 && product[size - 1] == 0) --size;
  if (size > TGiant::kCapacity) throw EGiantIntError("Multiplication overflow");
  std::copy_n(product, size, b.Words.begin());
  for (int i = size; i < sb; ++i) b.Words[i] = 0;
  b.Sign = negative ? -size : size;
}

void SquareGiant(TGiant& g) { MulGiant(g, g); }

void ShiftLeft(int bits, TGiant& g) {
  if (bits < 0) {
    ShiftRight(-bits, g);
    return;
  }
  const int size = g.Size();
  if (bits == 0 || size == 0) return;
  const int words = bits / 32;
  const int rest = bits % 32;
  const int newBits = BitLength(g) + bits;
  const int newSize = (newBits + 31) / 32;
  if (newSize > TGiant::kCapacity - 1) throw EGiantIntError("Left shift overflow");
  for (int i = newSize - 1; i >= 0; --i) {
    const int from = i - words;
    std::uint32_t high = from >= 0 && from < size ? g.Words[from] : 0;
    std::uint32_t low = from - 1 >= 0 && from - 1 < size ? g.Words[from - 1] : 0;
    g.Words[i] = rest == 0 ? high : (high << rest) | (low >> (32 - rest));
  }
  g.Sign = g.Sign < 0 ? -newSize : newSize;
}

void ShiftRight(int bits, TGiant& g) {
  if (bits < 0) {
    ShiftLeft(-bits, g);
    return;
  }
  const int size = g.Size();
  if (bits == 0 || size == 0) return;
  if (bits >= BitLength(g)) {
    ClearGiant(g);
    return;
  }
  const int words = bits / 32;
  const int rest = bits % 32;
  for (int i = 0; i < size; ++i) {
    const int from = i + words;
    const std::uint32_t low = from < size ? g.Words[from] : 0;
    const std::uint32_t high = from + 1 < size ? g.Words[from + 1] : 0;
    g.Words[i] = rest == 0 ? low : (low >> rest) | (high << (32 - rest));
  }
  Trim(g, size, g.Sign < 0);
}

void DivGiant(const TGiant& d, TGiant& n) {
  if (d.Sign == 0) throw EGiantIntError("Zero division in divg");
  if (d.Sign < 0) throw EGiantIntError("Negative divisor is not enabled in divg");
  const bool negative = n.Sign < 0;
  TGiant quotient;
  TGiant remainder;
  DivideMagnitudes(n, d, &quotient, remainder);
  CopyGiant(quotient, n);
  if (negative) NegateGiant(n);
}

void ModGiant(const TGiant& d, TGiant& n) {
  if (d.Sign == 0) throw EGiantIntError("Zero division in modg");
  if (d.Sign < 0) throw EGiantIntError("Negative divisor is not enabled in modg");
  const bool negative = n.Sign < 0;
  TGiant remainder;
  DivideMagnitudes(n, d, nullptr, remainder);
  CopyGiant(remainder, n);
  if (negative) NegateGiant(n);
}

void PowerMod(TGiant& x, const TGiant& e, const TGiant& m) {
  if (m.Sign <= 0) throw EGiantIntError("PowerMod needs a positive modulus");
  if (e.Sign < 0) throw EGiantIntError("PowerMod needs a non-negative exponent");
  const TReducer reducer(m);
  TGiant base;
  CopyGiant(x, base);
  ModGiant(m, base);
  if (base.Sign < 0) AddGiant(m, base);
  SetGiantInt(1, x);
  const int bits = BitLength(e);
  for (int i = 0; i < bits; ++i) {
    if (TestBit(e, i)) {
      MulGiant(base, x);
      reducer.Reduce(x);
    }
    if (i + 1 < bits) {
      SquareGiant(base);
      reducer.Reduce(base);
    }
  }
}

bool InvertMod(const TGiant& m, TGiant& x) {
  // Extended Euclid on (m, x), keeping the coefficient of x.
  TGiant r0, r1, t0, t1, q, tmp;
  CopyGiant(m, r0);
  CopyGiant(x, r1);
  SetGiantInt(0, t0);
  SetGiantInt(1, t1);
  while (!IsZero(r1)) {
    CopyGiant(r0, q);
    DivGiant(r1, q);
    // (r0, r1) := (r1, r0 - q r1); (t0, t1) := (t1, t0 - q t1)
    CopyGiant(r1, tmp);
    MulGiant(q, tmp);
    SubGiant(tmp, r0);
    std::swap(r0, r1);
    CopyGiant(t1, tmp);
    MulGiant(q, tmp);
    SubGiant(tmp, t0);
    std::swap(t0, t1);
  }
  if (!IsOne(r0)) {
    CopyGiant(r0, x);
    return false;
  }
  if (t0.Sign < 0) AddGiant(m, t0);
  CopyGiant(t0, x);
  return true;
}

bool ModThenInvert(const TGiant& m, TGiant& x) {
  ModGiant(m, x);
  if (x.Sign < 0) AddGiant(m, x);
  return InvertMod(m, x);
}

void RandomGiant(TGiant& g, int bits, bool topBit, bool odd) {
  ClearGiant(g);
  if (bits <= 0) return;
  if (bits > 32 * (TGiant::kCapacity - 1)) throw EGiantIntError("Random number too long");
  const int words = (bits + 31) / 32;
  for (int i = 0; i < words; ++i) g.Words[i] = RandomWord();
  const int topIndex = (bits - 1) % 32;
  std::uint32_t& top = g.Words[words - 1];
  if (topIndex < 31) top &= (std::uint32_t{1} << (topIndex + 1)) - 1;
  if (topBit) top |= std::uint32_t{1} << topIndex;
  if (odd) g.Words[0] |= 1;
  SetSize(g, words, false);
}

bool IsSmallPrime(std::uint64_t value) {
  if (value <= 2 || value % 2 == 0) return value == 2;
  for (std::uint64_t divisor = 3;; divisor += 2) {
    const std::uint64_t quotient = value / divisor;
    if (quotient < divisor) return true;
    if (value % divisor == 0) return false;
  }
}

bool IsProbablePrime(const TGiant& n, int rounds) {
  if (n.Sign <= 0 || BitLength(n) <= 2 || !IsOdd(n)) return n.Sign == 1 && (n.Words[0] == 2 || n.Words[0] == 3);
  TGiant nMinusOne;
  CopyGiant(n, nMinusOne);
  AddInt(-1, nMinusOne);

  TGiant fermat;
  SetGiantInt(210, fermat);
  PowerMod(fermat, nMinusOne, n);
  if (!IsOne(fermat)) return false;

  int s = 1;
  while (!TestBit(nMinusOne, s)) ++s;
  TGiant d;
  CopyGiant(nMinusOne, d);
  ShiftRight(s, d);

  const int bits = BitLength(n);
  const TReducer reducer(n);
  for (int round = 0; round < rounds; ++round) {
    // A witness from 1 to n - 1.
    TGiant a;
    RandomGiant(a, bits, false, false);
    while (CompareGiant(a, nMinusOne) >= 0) SubGiant(nMinusOne, a);
    AddInt(1, a);
    PowerMod(a, d, n);
    if (IsOne(a) || CompareGiant(a, nMinusOne) == 0) continue;
    bool passed = false;
    for (int i = 1; i < s && !passed; ++i) {
      SquareGiant(a);
      reducer.Reduce(a);
      if (CompareGiant(a, nMinusOne) == 0)
        passed = true;
      else if (IsOne(a))
        return false;
    }
    if (!passed) return false;
  }
  return true;
}

}  // namespace card_common
