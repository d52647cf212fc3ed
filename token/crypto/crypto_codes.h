#pragma once

#include <cstdint>

namespace token::crypto {

// Operation codes of IsOperationSupported and GetSuitableProvider.
namespace op {
constexpr std::int32_t None = 0, Encrypt = 1, Decrypt = 2, Sign = 3, SignDetached = 4, Verify = 5, VerifyDetached = 6,
                       Hash = 7, KeyOperation = 8, DecryptKey = 9, AlgorithmFree = 10, MAC = 11, Refused = 12;
constexpr bool NeedsKey(std::int32_t operation) {
  return (operation >= Encrypt && operation <= VerifyDetached) || operation == KeyOperation || operation == DecryptKey;
}
constexpr bool NeedsSecret(std::int32_t operation) {
  return operation == Decrypt || operation == Sign || operation == SignDetached || operation == DecryptKey;
}
}  // namespace op

// Cipher modes at the provider interface (5 is unused and counts as 0).
namespace mode {
constexpr std::int32_t Default = 0, ECB = 1, CBC = 2, CFB = 3, CTR = 4, CCM = 6, GCM = 7;
}

namespace padding {
constexpr std::int32_t None = 0, PKCS5 = 1;
}

// GetAlgorithmClass answers.
namespace algorithm_class {
constexpr std::int32_t Unknown = 0, Block = 1, Stream = 2, PublicKey = 3, Hash = 4;
}

// Verification results.
namespace verdict {
constexpr std::int32_t Valid = 0, InvalidSignature = 1, Failure = 2, NoVerdict = 3;
}

// Context kinds of the built-in provider.
constexpr std::int32_t MaxPublicKeySizeDefault = 8192;

}  // namespace token::crypto
