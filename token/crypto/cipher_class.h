#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "token/crypto/builtin_symmetric_crypto.h"
#include "token/crypto/cipher_identifiers.h"

namespace token::crypto {

// What a cipher class answers to: its codes with the key size each fixes
// (0: any length the class allows), block size and default lengths.
struct TCipherCode {
  std::int32_t Code;
  std::int32_t KeySize;
  std::int32_t DefaultKey;
  std::int32_t DefaultBlock;
};

// The key lengths a class's SetKey takes (listed, else a range) and the
// length of its vector besides none (NoVectorCheck: left to the base).
struct TCipherKeyRule {
  static constexpr std::size_t NoVectorCheck = SIZE_MAX;
  std::vector<std::size_t> Lengths = {};
  std::size_t Minimum = 0, Maximum = 0;
  std::size_t Vector = NoVectorCheck;
};

// The row of one built-in cipher class: everything its constructors and
// key check need.
struct TCipherClassTable {
  std::vector<TCipherCode> Codes;
  std::vector<TCipherIdentifier> Identifiers;
  std::int32_t DefaultCode;
  std::int32_t BlockSize;
  TIdentifierModes IdentifierModes;
  TCipherKeyRule Key;
  bool KeepsIdentifier = true;
};

const TCipherCode* FindCipherCode(const std::vector<TCipherCode>& codes, std::int32_t code);
// Raises "Unsupported algorithm (%d)" for a code outside the rows.
const TCipherCode& RequireCipherCode(const std::vector<TCipherCode>& codes, std::int32_t code);
// Raises "Invalid key material" for no key, a length or a vector outside the rule.
void CheckCipherKey(const TCustomCryptoKey* key, const TCipherKeyRule& rule);

// A block cipher class made from its table (TDerived::Table()): the
// constructors by code and by identifier, the code and identifier lists
// the factory reads, and the class's key check before the base's.
template <typename TDerived>
class TTabledSymmetricCrypto : public TBuiltInSymmetricCrypto {
 public:
  TTabledSymmetricCrypto(std::int32_t code, std::int32_t mode) : TBuiltInSymmetricCrypto(mode, false) {
    const TCipherCode& row = RequireCipherCode(Table().Codes, code);
    SetBlockSize(Table().BlockSize);
    SetKeySize(row.KeySize);
  }
  // The class's default code.
  explicit TTabledSymmetricCrypto(std::int32_t mode) : TTabledSymmetricCrypto(Table().DefaultCode, mode) {}
  TTabledSymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t mode)
      : TTabledSymmetricCrypto(Table().DefaultCode,
                               IdentifierMode(oid, Table().Identifiers, Table().IdentifierModes, mode)) {
    SetKeySize(IdentifierKeySize(oid, Table().Identifiers));
    if (Table().KeepsIdentifier) SetOidText(IdentifierText(oid));
  }

  static const std::vector<TCipherCode>& Codes() { return Table().Codes; }
  static const std::vector<TCipherIdentifier>& Identifiers() { return Table().Identifiers; }

  void SetKey(TCustomCryptoKey* key) override {
    CheckCipherKey(key, Table().Key);
    TBuiltInSymmetricCrypto::SetKey(key);
  }

 private:
  static const TCipherClassTable& Table() { return TDerived::Table(); }
};

}  // namespace token::crypto
