#include "card_common/prime_generator.h"

namespace card_common {

void TRandomGenerator::GenRandom(TGiant& number, int bits, bool topBit, bool odd) {
  if (OnBeforeGenRandom) OnBeforeGenRandom(*this, number);
  ClearGiant(number);
  if (OnCustomGenRandom) OnCustomGenRandom(*this, number, topBit, odd, bits);
  if (IsZero(number)) GenerateRandom(number, bits, topBit, odd);
  if (OnAfterGenRandom) OnAfterGenRandom(*this, number);
}

void TRandomGenerator::GenerateRandom(TGiant& number, int bits, bool, bool) { RandomGiant(number, bits, true, true); }

int PrimeTestRounds(int bits) {
  static constexpr struct {
    int Bits;
    int Rounds;
  } kTable[] = {{1300, 2}, {850, 3}, {650, 4},  {550, 5},  {450, 6}, {400, 7},
                {350, 8},  {300, 9}, {250, 12}, {200, 15}, {150, 18}};
  for (const auto& entry : kTable)
    if (bits >= entry.Bits) return entry.Rounds;
  return 27;
}

void TPrimeGenerator::GenPrime(TGiant& number, int bits) {
  if (OnBeforeGenPrime) OnBeforeGenPrime(*this, number);
  ClearGiant(number);
  if (OnCustomGenPrime) OnCustomGenPrime(*this, number, bits);
  if (IsZero(number)) GeneratePrime(number, bits);
  if (OnAfterGenPrime) OnAfterGenPrime(*this, number);
}

void TPrimeGenerator::GeneratePrime(TGiant& number, int bits) {
  if (bits < 2) throw EGiantIntError("A prime needs at least 2 bits");
  const int rounds = PrimeTestRounds(bits);
  do {
    if (RandomGenerator)
      RandomGenerator->GenRandom(number, bits, true, true);
    else
      RandomGiant(number, bits, true, true);
    if (OnTryRandomPrime) OnTryRandomPrime(*this, number);
  } while (!IsPrime(number, rounds));
}

bool TPrimeGenerator::IsPrime(const TGiant& number, int rounds) {
  TGiant n;
  CopyGiant(number, n);
  AbsGiant(n);
  if (n.Size() <= 1) return IsSmallPrime(n.Size() == 0 ? 0 : n.Words[0]);
  if (!IsOdd(n)) return false;
  return IsProbablePrime(n, rounds);
}

}  // namespace card_common
