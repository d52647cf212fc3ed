#pragma once

#include <cstdint>

#include "token/crypto/public_key_crypto.h"

namespace token::crypto::test {

// The whole decryption of an input: the size query, then the call.
inline TBytes DecryptAll(TRSAPublicKeyCrypto& crypto, const TBytes& input) {
  std::int32_t size = 0;
  crypto.Decrypt(input.data(), static_cast<std::int32_t>(input.size()), nullptr, size);
  TBytes output(static_cast<std::size_t>(size));
  crypto.Decrypt(input.data(), static_cast<std::int32_t>(input.size()), output.data(), size);
  output.resize(static_cast<std::size_t>(size));
  return output;
}

}  // namespace token::crypto::test
