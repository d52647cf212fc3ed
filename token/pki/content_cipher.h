#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "token/pki/der_element.h"

namespace token::pki {

// The cipher that decrypts a message's content, fed in pieces. Block ciphers
// run in CBC mode and remove the block padding at the end; a stream cipher
// passes every byte through.
class TContentCipher {
 public:
  virtual ~TContentCipher() = default;
  // Appends the plaintext that the input completes.
  virtual void Update(std::span<const std::uint8_t> input, TBytes& output) = 0;
  // Appends the rest; raises on a partial block or a bad padding.
  virtual void Final(TBytes& output) = 0;
};

// A cipher for the content-encryption algorithm, or null when the algorithm
// is not one this library decrypts. Raises when the key or the parameters do
// not fit the algorithm (an IV shorter than a block, a wrong key length).
std::unique_ptr<TContentCipher> MakeContentCipher(const TBytes& algorithmOid, const TBytes& key,
                                                  std::span<const std::uint8_t> parameters);

}  // namespace token::pki
