/*
 * Finds a cipher class's row by code and checks keys against the class's rule, so that
 * TTabledSymmetricCrypto rejects a bad code or key before the base sees the key.
 */
#include "token/crypto/cipher_class.h"

#include <algorithm>

#include "token/crypto/crypto_errors.h"

namespace token::crypto {

const TCipherCode* FindCipherCode(const std::vector<TCipherCode>& codes, std::int32_t code) {
  for (const auto& row : codes)
    if (row.Code == code) return &row;
  return nullptr;
}

const TCipherCode& RequireCipherCode(const std::vector<TCipherCode>& codes, std::int32_t code) {
  const TCipherCode* row = FindCipherCode(codes, code);
  if (!row) throw EBuiltInSymmetricCryptoError(FormatMessage("Unsupported algorithm (%d)", code));
  return *row;
}

void CheckCipherKey(const TCustomCryptoKey* key, const TCipherKeyRule& rule) {
  if (!key) throw EBuiltInSymmetricCryptoError("Invalid key material");
  const std::size_t length = key->GetValue().size();
  // A non-empty list overrides the range; with both left at their defaults only an empty key value
  // passes.
  const bool listed = !rule.Lengths.empty()
                          ? std::find(rule.Lengths.begin(), rule.Lengths.end(), length) != rule.Lengths.end()
                          : (length >= rule.Minimum && length <= rule.Maximum);
  const std::size_t iv = key->GetIV().size();
  // An empty vector passes: with Vector 8, sizes 0 and 8 are taken and 16 throws.
  if (!listed || (rule.Vector != TCipherKeyRule::NoVectorCheck && iv != 0 && iv != rule.Vector))
    throw EBuiltInSymmetricCryptoError("Invalid key material");
}

}  // namespace token::crypto
