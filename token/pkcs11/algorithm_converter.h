#pragma once

#include <vector>

#include "token/pkcs11/cryptoki.h"

namespace token::pkcs11 {

// What a mechanism is good for.
enum TMechanismUsage : unsigned {
  muGenerate = 1 << 0,
  muEncrypt = 1 << 1,  // encrypt and decrypt
  muSign = 1 << 2,     // sign and verify
  muSignRecover = 1 << 3,
  muDigest = 1 << 4,
  muWrap = 1 << 5,  // wrap and unwrap
  muDerive = 1 << 6,
};

// Operation codes of the provider layer, as the mechanism search takes them.
enum TCryptoOperation : int {
  opEncrypt = 1,
  opDecrypt = 2,
  opSign = 4,
  opVerify = 6,
  opHash = 7,
  opGenerate = 8,
  opDerive = 9,
};

struct TPKCS11AlgorithmInfo {
  CK_MECHANISM_TYPE Mechanism;
  CK_KEY_TYPE KeyType;  // kNoKeyType for digests and MACs
  int Algorithm;
  int Hash;     // 0x7FFF for none
  int Padding;  // 1 for the _PAD mechanisms
  int Mode;     // 2 CBC, 5 ECB, else 0
  unsigned Usage;
};

inline constexpr CK_KEY_TYPE kNoKeyType = 0x80000000;

// The table that maps mechanisms to algorithm codes, in the order in which
// the token provider prefers them.
class TPKCS11AlgorithmConverter {
 public:
  TPKCS11AlgorithmConverter();
  // The index of the first row that fits, or -1.
  int FindMechanism(int algorithm, int mode, int padding, int operation) const;
  // Appends the index of every row of the algorithm.
  void ListMechanisms(int algorithm, int mode, std::vector<int>& rows) const;
  // A public-key signing row with that hash, or -1.
  int FindByHash(int algorithm, int hash) const;
  const TPKCS11AlgorithmInfo& Row(int index) const { return FRows.at(static_cast<std::size_t>(index)); }
  int Count() const { return static_cast<int>(FRows.size()); }

 private:
  std::vector<TPKCS11AlgorithmInfo> FRows;
};

// The one table of the library, made on first use; it is never written after.
const TPKCS11AlgorithmConverter& AlgorithmConverter();

}  // namespace token::pkcs11
