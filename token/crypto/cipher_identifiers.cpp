/*
 * Matches identifier bytes against a cipher class's rows to settle mode and key size.
 * IdentifierMode throws for an unlisted identifier but IdentifierKeySize answers 0, so callers
 * need the mode check first, as TTabledSymmetricCrypto's constructor does.
 */
#include "token/crypto/cipher_identifiers.h"

#include <algorithm>

#include "base/hex.h"
#include "token/asn1/oid.h"
#include "token/crypto/builtin_symmetric_crypto.h"
#include "token/crypto/crypto_errors.h"

namespace token::crypto {
namespace {

const TCipherIdentifier* FindIdentifier(std::span<const std::uint8_t> oid, const std::vector<TCipherIdentifier>& rows) {
  // Lengths are compared too, so a mere prefix doesn't match; the result points into rows and must
  // not outlive them.
  for (const auto& row : rows)
    if (std::equal(row.Oid.begin(), row.Oid.end(), oid.begin(), oid.end())) return &row;
  return nullptr;
}

}  // namespace

std::string IdentifierText(std::span<const std::uint8_t> oid) {
  try {
    return asn1::OidToText(oid);
  } catch (const std::exception&) {
    // Falling back to hex lets IdentifierMode still report an unparsable identifier as
    // unsupported.
    return base::BytesToHex(oid);
  }
}

std::int32_t IdentifierMode(std::span<const std::uint8_t> oid, const std::vector<TCipherIdentifier>& rows,
                            TIdentifierModes modes, std::int32_t mode) {
  if (!FindIdentifier(oid, rows))
    throw EBuiltInSymmetricCryptoError(FormatMessage("Unsupported algorithm (%s)", IdentifierText(oid)));
  switch (modes) {
    case TIdentifierModes::CBCOnly:
      if (mode != builtin_mode::None && mode != builtin_mode::CBC)
        throw EBuiltInSymmetricCryptoError("Invalid cipher mode of operation");
      // None (0) becomes CBC (2) here, while ECB (1) has already thrown.
      return builtin_mode::CBC;
    case TIdentifierModes::StreamOnly:
      if (mode != builtin_mode::None) throw EBuiltInSymmetricCryptoError("Invalid cipher mode of operation");
      return mode;
    case TIdentifierModes::Any:
      break;
  }
  return mode;
}

std::int32_t IdentifierKeySize(std::span<const std::uint8_t> oid, const std::vector<TCipherIdentifier>& rows) {
  const TCipherIdentifier* row = FindIdentifier(oid, rows);
  // A listed row may also hold 0, so 0 alone doesn't mean unlisted.
  return row ? row->KeySize : 0;
}

}  // namespace token::crypto
