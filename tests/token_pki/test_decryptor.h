#pragma once

#include <functional>
#include <optional>

#include "token/pki/message_decryptor.h"

namespace token::pki::test {

// A decryptor whose first way of unwrapping a content key a test may
// replace; without a replacement it unwraps as the library does.
class TTestDecryptor : public TMessageDecryptor {
 public:
  std::function<std::optional<TBytes>(const TX509Certificate& certificate, const TPKCS7Recipient& recipient)> Unwrap;

  std::optional<TBytes> DecryptKeyByAlgorithm(const TX509Certificate& certificate,
                                              const TPKCS7Recipient& recipient) override {
    return Unwrap ? Unwrap(certificate, recipient) : TMessageDecryptor::DecryptKeyByAlgorithm(certificate, recipient);
  }
};

}  // namespace token::pki::test
