#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "token/asn1/base_error.h"

namespace token::crypto {
class TCustomCryptoProviderManager;
class TSymmetricKeyMaterial;
}  // namespace token::crypto

namespace token::pki {

using TBytes = std::vector<std::uint8_t>;

// Key or parameters that do not fit the content cipher.
class ECipherError : public asn1::EBaseError {
 public:
  using EBaseError::EBaseError;
};

// The cipher that decrypts a message's content, fed in pieces, running on
// the provider layer: GOST 28147-89 in CFB mode, RC4 as a stream, every other
// cipher in CBC mode with the block padding removed at the end.
class TContentCipher {
 public:
  // The cipher's own progress reports (total and current bytes); answering
  // false stops the cipher, which then raises.
  using TProgress = std::function<bool(std::int64_t total, std::int64_t current)>;

  virtual ~TContentCipher() = default;
  virtual void SetProgress(TProgress progress) = 0;
  // Appends the plaintext that the input completes.
  virtual void Update(std::span<const std::uint8_t> input, TBytes& output) = 0;
  // Appends the rest; raises on a partial block or a bad padding.
  virtual void Final(TBytes& output) = 0;
};

// A cipher for the content-encryption algorithm, or null when no provider
// of the manager (the default one when none) decrypts it. Raises when the
// key or the parameters do not fit the algorithm: a block cipher's IV is the
// OCTET STRING, bare or first in a SEQUENCE, and must hold a block; RC2's
// version must give the key's length in effective bits.
std::unique_ptr<TContentCipher> MakeContentCipher(const TBytes& algorithmOid, const TBytes& key,
                                                  std::span<const std::uint8_t> parameters,
                                                  crypto::TCustomCryptoProviderManager* manager = nullptr);
// The same over a key that a provider already holds, such as one unwrapped
// there; the IV and parameter rules apply to it alike.
std::unique_ptr<TContentCipher> MakeContentCipher(const TBytes& algorithmOid,
                                                  std::unique_ptr<crypto::TSymmetricKeyMaterial> material,
                                                  std::span<const std::uint8_t> parameters,
                                                  crypto::TCustomCryptoProviderManager* manager = nullptr);

}  // namespace token::pki
