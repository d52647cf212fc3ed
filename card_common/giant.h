#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace card_common {

class EGiantIntError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A signed big integer of fixed capacity (1024 words of 32 bits). |Sign| is
// the number of words in use and its sign the number's; words above the used
// count are zero. Operations write their result into their last argument.
// Temporaries live on the caller's stack, so no operation allocates and the
// functions are re-entrant.
struct TGiant {
  static constexpr int kCapacity = 1024;
  std::int32_t Sign = 0;
  std::array<std::uint32_t, kCapacity> Words{};

  int Size() const { return Sign < 0 ? -Sign : Sign; }
};

void ClearGiant(TGiant& g);
void CopyGiant(const TGiant& source, TGiant& target);
void SetGiantInt(std::int32_t value, TGiant& g);
void BytesToGiant(std::span<const std::uint8_t> bytes, TGiant& g, bool bigEndian);
// The lowest bytes.size() bytes of the magnitude, leading zeros included.
void GiantToBytes(const TGiant& g, std::span<std::uint8_t> bytes, bool bigEndian);
void HexToGiant(std::string_view text, TGiant& g);
// 8 digits a used word; "" for zero or a negative value.
std::string GiantToHex(const TGiant& g, bool zeroPrefix);

bool IsZero(const TGiant& g);
bool IsOne(const TGiant& g);
bool IsOdd(const TGiant& g);
int GiantSign(const TGiant& g);
void AbsGiant(TGiant& g);
void NegateGiant(TGiant& g);
void Normalize(TGiant& g);
int ByteLength(const TGiant& g);
int BitLength(const TGiant& g);
bool TestBit(const TGiant& g, int bit);
int CompareGiant(const TGiant& a, const TGiant& b);

void AddGiant(const TGiant& a, TGiant& b);  // b := b + a
void AddInt(std::int32_t value, TGiant& b);
void SubGiant(const TGiant& a, TGiant& b);  // b := b - a
void MulGiant(const TGiant& a, TGiant& b);  // b := a * b
void SquareGiant(TGiant& g);
void ShiftLeft(int bits, TGiant& g);
void ShiftRight(int bits, TGiant& g);
void DivGiant(const TGiant& d, TGiant& n);                   // n := n / d, truncated
void ModGiant(const TGiant& d, TGiant& n);                   // n := n rem d, n's sign
void PowerMod(TGiant& x, const TGiant& e, const TGiant& m);  // x := x^e mod m
bool InvertMod(const TGiant& m, TGiant& x);
bool ModThenInvert(const TGiant& m, TGiant& x);

void RandomGiant(TGiant& g, int bits, bool topBit, bool odd);
bool IsSmallPrime(std::uint64_t value);
bool IsProbablePrime(const TGiant& n, int rounds);

}  // namespace card_common
