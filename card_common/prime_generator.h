#pragma once

#include "card_common/crypto_component.h"
#include "card_common/giant.h"

namespace card_common {

// Random numbers of a given bit length for key generation. An application
// may supply its own through OnCustomGenRandom.
class TRandomGenerator : public TCryptoComponent {
 public:
  using TCustomEvent = std::function<void(TRandomGenerator& sender, TGiant& number, bool topBit, bool odd, int bits)>;
  using TNumberEvent = std::function<void(TRandomGenerator& sender, TGiant& number)>;

  void GenRandom(TGiant& number, int bits, bool topBit, bool odd);
  // Always exactly bits long and odd, whatever it is asked for.
  virtual void GenerateRandom(TGiant& number, int bits, bool topBit, bool odd);

  TCustomEvent OnCustomGenRandom;
  TNumberEvent OnBeforeGenRandom, OnAfterGenRandom;
};

// Random probable primes. An application may supply its own through
// OnCustomGenPrime; those are not tested.
class TPrimeGenerator : public TCryptoComponent {
 public:
  using TCustomEvent = std::function<void(TPrimeGenerator& sender, TGiant& number, int bits)>;
  using TNumberEvent = std::function<void(TPrimeGenerator& sender, TGiant& number)>;

  // Not owned; may be null.
  TRandomGenerator* RandomGenerator = nullptr;

  void GenPrime(TGiant& number, int bits);
  virtual void GeneratePrime(TGiant& number, int bits);
  virtual bool IsPrime(const TGiant& number, int rounds);

  TCustomEvent OnCustomGenPrime;
  TNumberEvent OnBeforeGenPrime, OnTryRandomPrime, OnAfterGenPrime;
};

// The Miller-Rabin round count for a bit length.
int PrimeTestRounds(int bits);

}  // namespace card_common
