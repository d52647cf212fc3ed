// Reads arbitrary bytes as DER: a key file handed to the RSA component, or the
// hexadecimal key text made of it. Malformed data must be an error, never a
// read past the end, and whatever is read must write out again.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "card_common/der_node.h"
#include "card_common/giant.h"
#include "card_common/hex_helpers.h"
#include "card_common/rsa_cryptography.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    card_common::TDerNode node;
    node.ParseBytes(bytes, 0);
    std::vector<std::uint8_t> written;
    node.WriteTo(written);
  } catch (const card_common::EASN1Error&) {
  }
  // The same bytes as a public key: a SEQUENCE of modulus and exponent.
  try {
    card_common::TRSACryptography rsa;
    rsa.SetPublicKeyBitValue(card_common::BytesToHex(bytes));
    rsa.PublicKeySize();
    rsa.KeyNPubHexStr();
  } catch (const card_common::EASN1Error&) {
  } catch (const card_common::EGiantIntError&) {
  }
  return 0;
}
