#include "card_common/giant.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "card_common/prime_generator.h"
#include "tests/support/test_data.h"

namespace {

using namespace card_common;

// Signed hexadecimal, "-" for negatives, as in the vectors file.
void Parse(const std::string& text, TGiant& g) {
  const bool negative = text.starts_with('-');
  HexToGiant(negative ? text.substr(1) : text, g);
  if (negative) NegateGiant(g);
}

std::string Show(const TGiant& g) {
  if (IsZero(g)) return "0";
  TGiant magnitude;
  CopyGiant(g, magnitude);
  AbsGiant(magnitude);
  std::string hex = GiantToHex(magnitude, false);
  hex.erase(0, std::min(hex.find_first_not_of('0'), hex.size() - 1));
  return (g.Sign < 0 ? "-" : "") + hex;
}

TEST(Giant, AgreesWithPythonIntegers) {
  std::ifstream file(test_support::TestData("card_common/giant_vectors.txt"));
  ASSERT_TRUE(file);
  std::string line;
  int cases = 0;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string op, a, b, c, expected;
    words >> op >> a >> b >> c;
    TGiant x, y, z;
    if (op == "powermod") {
      words >> expected;
      Parse(a, x);
      Parse(b, y);
      Parse(c, z);
      PowerMod(x, y, z);
    } else if (op == "shl" || op == "shr") {
      expected = c;
      Parse(b, x);
      if (op == "shl")
        ShiftLeft(std::stoi(a), x);
      else
        ShiftRight(std::stoi(a), x);
    } else {
      expected = c;
      Parse(a, y);
      Parse(b, x);
      if (op == "add") AddGiant(y, x);
      if (op == "sub") SubGiant(y, x);
      if (op == "mul") MulGiant(y, x);
      if (op == "div") DivGiant(y, x);
      if (op == "mod") ModGiant(y, x);
      if (op == "invert") {
        // invert m y
        EXPECT_TRUE(InvertMod(y, x)) << line;
      }
    }
    EXPECT_EQ(Show(x), expected) << line;
    ++cases;
  }
  EXPECT_GT(cases, 150);
}

TEST(Giant, EdgeCasesOfTheContract) {
  TGiant g, e, m;
  HexToGiant("0000010001", g);
  EXPECT_EQ(g.Sign, 1);
  EXPECT_EQ(GiantToHex(g, false), "00010001");
  EXPECT_EQ(GiantToHex(g, true), "00010001");

  SetGiantInt(5, g);
  SetGiantInt(0, e);
  SetGiantInt(7, m);
  PowerMod(g, e, m);
  EXPECT_TRUE(IsOne(g));
  SetGiantInt(0, g);
  SetGiantInt(3, e);
  PowerMod(g, e, m);
  EXPECT_TRUE(IsZero(g));

  TGiant a, b;
  SetGiantInt(-5, a);
  SetGiantInt(3, b);
  EXPECT_EQ(CompareGiant(a, b), -1);
  SetGiantInt(-3, b);
  EXPECT_EQ(CompareGiant(a, b), -1);
  HexToGiant("100000000", a);
  SetGiantInt(5, b);
  EXPECT_EQ(CompareGiant(a, b), 1);

  SetGiantInt(-7, a);
  SetGiantInt(2, b);
  DivGiant(b, a);
  EXPECT_EQ(Show(a), "-3");
  SetGiantInt(-7, a);
  ModGiant(b, a);
  EXPECT_EQ(Show(a), "-1");

  SetGiantInt(3, a);
  SetGiantInt(7, m);
  EXPECT_TRUE(InvertMod(m, a));
  EXPECT_EQ(Show(a), "5");
  SetGiantInt(6, a);
  SetGiantInt(9, m);
  EXPECT_FALSE(InvertMod(m, a));
  EXPECT_EQ(Show(a), "3");

  SetGiantInt(0, b);
  EXPECT_THROW(DivGiant(b, a), EGiantIntError);
  SetGiantInt(-2, b);
  EXPECT_THROW(ModGiant(b, a), EGiantIntError);
  EXPECT_THROW(BytesToGiant(std::vector<std::uint8_t>(4097, 1), a, true), EGiantIntError);
  SetGiantInt(1, a);
  EXPECT_THROW(ShiftLeft(1023 * 32, a), EGiantIntError);

  std::uint8_t bytes[3];
  HexToGiant("ABCD", a);
  GiantToBytes(a, bytes, true);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0xAB);
  EXPECT_EQ(ByteLength(a), 2);
  EXPECT_EQ(BitLength(a), 16);
}

TEST(Giant, RandomNumbersHaveTheirBitLength) {
  TGiant g;
  for (int i = 0; i < 50; ++i) {
    RandomGiant(g, 33, false, false);
    ASSERT_LE(BitLength(g), 33);
    RandomGiant(g, 70, true, true);
    ASSERT_EQ(BitLength(g), 70);
    ASSERT_TRUE(IsOdd(g));
  }
  TRandomGenerator generator;
  generator.GenRandom(g, 64, false, false);
  EXPECT_EQ(BitLength(g), 64);
  EXPECT_TRUE(IsOdd(g));
}

TEST(Primes, SmallAndProbablePrimes) {
  EXPECT_FALSE(IsSmallPrime(1));
  EXPECT_TRUE(IsSmallPrime(2));
  EXPECT_FALSE(IsSmallPrime(9));
  EXPECT_TRUE(IsSmallPrime(97));
  TPrimeGenerator primes;
  TGiant g;
  const std::pair<const char*, bool> cases[] = {{"2", true},
                                                {"3", true},
                                                {"4", false},
                                                {"FFFFFFFB", true},
                                                {"FFFFFFFF", false},
                                                // 2^89 - 1 is a Mersenne prime; 2^67 - 1 is not.
                                                {"1FFFFFFFFFFFFFFFFFFFFFF", true},
                                                {"7FFFFFFFFFFFFFFFF", false},
                                                // The Carmichael number 2221 * 4441 * 6661 passes the Fermat test with
                                                // base 210; only the Miller-Rabin rounds reject it.
                                                {"F4C0E47B9", false}};
  for (const auto& [hex, prime] : cases) {
    HexToGiant(hex, g);
    EXPECT_EQ(primes.IsPrime(g, 27), prime) << hex;
  }
  SetGiantInt(-7, g);
  EXPECT_TRUE(primes.IsPrime(g, 27));
}

TEST(Primes, GeneratedPrimesAndCustomHandlers) {
  TPrimeGenerator primes;
  TRandomGenerator random;
  primes.RandomGenerator = &random;
  int tries = 0;
  primes.OnTryRandomPrime = [&](TPrimeGenerator&, TGiant&) { ++tries; };
  TGiant p;
  primes.GenPrime(p, 128);
  EXPECT_EQ(BitLength(p), 128);
  EXPECT_GE(tries, 1);
  // A Fermat check with an unrelated base.
  TGiant base, exponent;
  SetGiantInt(3, base);
  CopyGiant(p, exponent);
  AddInt(-1, exponent);
  PowerMod(base, exponent, p);
  EXPECT_TRUE(IsOne(base));

  primes.OnCustomGenPrime = [](TPrimeGenerator&, TGiant& number, int) { SetGiantInt(100, number); };
  primes.GenPrime(p, 128);
  EXPECT_EQ(Show(p), "64");
}

}  // namespace
