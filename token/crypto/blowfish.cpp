/*
 * Implements Blowfish on pairs of 32-bit words, and works out its constant tables at run time
 * instead of storing them. Pi is summed in fixed-point arithmetic on the first key set-up and kept
 * for the life of the process. Setting a key copies those digits into the schedule, mixes the key
 * into the P-array, and then runs the cipher on its own half-built schedule to replace every word.
 * Encryption and decryption only read the finished schedule.
 */
#include "token/crypto/blowfish.h"

#include <utility>
#include <vector>

namespace token::crypto {
namespace {

constexpr std::size_t PiWordsNeeded = 18 + 4 * 256;
// Each division truncates, and the series run to thousands of terms, so the lowest words come out
// slightly wrong. These extra words take that error and are cut off in PiWords.
constexpr std::size_t GuardWords = 4;

// A non-negative fixed-point number: word 0 the integer part, then the
// fraction, most significant word first.
using TFixed = std::vector<std::uint32_t>;

// Long division from the top word down. The remainder stays below the divisor, so each quotient
// fits in 32 bits.
void DivideSmall(TFixed& value, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (std::uint32_t& word : value) {
    const std::uint64_t current = (remainder << 32) | word;
    word = static_cast<std::uint32_t>(current / divisor);
    remainder = current % divisor;
  }
}

void Add(TFixed& sum, const TFixed& term) {
  std::uint64_t carry = 0;
  for (std::size_t i = sum.size(); i-- > 0;) {
    const std::uint64_t total = std::uint64_t{sum[i]} + term[i] + carry;
    sum[i] = static_cast<std::uint32_t>(total);
    carry = total >> 32;
  }
}

// The value must not be less than the term, as a final borrow is dropped.
void Subtract(TFixed& value, const TFixed& term) {
  std::int64_t borrow = 0;
  for (std::size_t i = value.size(); i-- > 0;) {
    std::int64_t difference = std::int64_t{value[i]} - term[i] - borrow;
    borrow = difference < 0;
    if (borrow) difference += std::int64_t{1} << 32;
    value[i] = static_cast<std::uint32_t>(difference);
  }
}

bool IsZero(const TFixed& value) {
  for (std::uint32_t word : value)
    if (word) return false;
  return true;
}

// factor * atan(1 / x) by its series.
TFixed ArcTangent(std::uint32_t factor, std::uint32_t x, std::size_t words) {
  TFixed power(words, 0);
  power[0] = factor;
  DivideSmall(power, x);
  TFixed sum = power;
  // Power holds factor / x^(2k+1). For factor 16 and x 5 it starts at 3.2; k = 1 gives 0.128, and
  // a third of that is subtracted. Truncation finally brings power to zero, which ends the loop.
  for (std::uint32_t k = 1;; ++k) {
    DivideSmall(power, x * x);
    if (IsZero(power)) break;
    TFixed term = power;
    DivideSmall(term, 2 * k + 1);
    if (k % 2)
      Subtract(sum, term);
    else
      Add(sum, term);
  }
  return sum;
}

// The fractional part of pi as 32-bit words, by Machin's formula
// pi = 16 atan(1/5) - 4 atan(1/239); computed once.
const std::vector<std::uint32_t>& PiWords() {
  static const std::vector<std::uint32_t> words = [] {
    const std::size_t size = 1 + PiWordsNeeded + GuardWords;
    TFixed pi = ArcTangent(16, 5, size);
    Subtract(pi, ArcTangent(4, 239, size));
    return std::vector<std::uint32_t>(pi.begin() + 1, pi.begin() + 1 + PiWordsNeeded);
  }();
  return words;
}

std::uint32_t F(const TBlowfishSchedule& s, std::uint32_t x) {
  return ((s.S[0][x >> 24] + s.S[1][(x >> 16) & 255]) ^ s.S[2][(x >> 8) & 255]) + s.S[3][x & 255];
}

}  // namespace

void BlowfishEncrypt(const TBlowfishSchedule& s, std::uint32_t& left, std::uint32_t& right) {
  std::uint32_t l = left, r = right;
  for (int i = 0; i < 16; ++i) {
    l ^= s.P[static_cast<std::size_t>(i)];
    r ^= F(s, l);
    std::swap(l, r);
  }
  // Undoes the swap of the last round, so that P[16] and P[17] meet the right halves.
  std::swap(l, r);
  r ^= s.P[16];
  l ^= s.P[17];
  left = l, right = r;
}

void BlowfishDecrypt(const TBlowfishSchedule& s, std::uint32_t& left, std::uint32_t& right) {
  std::uint32_t l = left, r = right;
  // The same network with the P-array taken backwards, 17 down to 0.
  for (int i = 17; i > 1; --i) {
    l ^= s.P[static_cast<std::size_t>(i)];
    r ^= F(s, l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= s.P[1];
  l ^= s.P[0];
  left = l, right = r;
}

void BlowfishInit(TBlowfishSchedule& s, std::span<const std::uint8_t> key) {
  const auto& pi = PiWords();
  std::size_t at = 0;
  for (auto& word : s.P) word = pi[at++];
  for (auto& box : s.S)
    for (auto& word : box) word = pi[at++];
  std::size_t k = 0;
  for (auto& word : s.P) {
    std::uint32_t mixed = 0;
    // The key repeats as often as needed: with 5 bytes, P[0] takes bytes 0 1 2 3 and P[1] takes 4
    // 0 1 2.
    for (int b = 0; b < 4; ++b) mixed = (mixed << 8) | key[k++ % key.size()];
    word ^= mixed;
  }
  // One chain starts from a zero block and runs on through P and then the S-boxes, each output
  // being the next input. Words already replaced take part in the next encryption, so the order is
  // fixed.
  std::uint32_t l = 0, r = 0;
  for (std::size_t i = 0; i < s.P.size(); i += 2) {
    BlowfishEncrypt(s, l, r);
    s.P[i] = l, s.P[i + 1] = r;
  }
  for (auto& box : s.S)
    for (std::size_t i = 0; i < box.size(); i += 2) {
      BlowfishEncrypt(s, l, r);
      box[i] = l, box[i + 1] = r;
    }
}

}  // namespace token::crypto
