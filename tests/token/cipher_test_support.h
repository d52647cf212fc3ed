#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "token/crypto/builtin_provider.h"
#include "token/crypto/crypto_codes.h"

namespace token::crypto::testing {

struct TCipherRun {
  TCipherRun(std::int32_t algorithm, std::int32_t providerMode, TBytes key, TBytes iv, std::int32_t padding = 0)
      : Algorithm(algorithm), Mode(providerMode), Key(std::move(key)), IV(std::move(iv)), Padding(padding) {}
  std::int32_t Algorithm;
  std::int32_t Mode;  // provider mode code
  TBytes Key;
  TBytes IV;
  std::int32_t Padding = 0;
  TPropertyList Params;
  TBuiltInCryptoProvider* Provider = nullptr;  // none: the plain built-in provider
};

// Runs a whole message through the built-in provider, fed in pieces whose
// lengths follow `pieces` in turn (none: one update). A wrong tag comes back
// as nullopt.
// Piece lengths that cut blocks at many places.
const std::vector<std::size_t>& Ragged();

std::optional<TBytes> RunCipher(const TCipherRun& run, bool encrypt, const TBytes& data,
                                const std::vector<std::size_t>& pieces = {}, const TBytes& associated = {});

}  // namespace token::crypto::testing
