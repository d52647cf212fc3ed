#include "card_common/des_cryptography.h"

#include <cctype>

#include "card_common/message_box.h"

namespace card_common {
namespace {

constexpr int kMaxStages = 32;

}  // namespace

TDESCryptography::TDESCryptography() : TSymmCryptography(8) {
  OnMaskError = [](const std::string& caption, const std::string& text) { ShowErrorBox(caption, text); };
}

void TDESCryptography::SetCipherQuant(int quant) {
  quant = std::min(quant, kMaxStages);
  if (quant == FCipherQuant) return;
  FCipherQuant = quant;
  Notify(OnChangeCipherQuant);
}

std::string TDESCryptography::CipherMaskText() const {
  std::string text;
  for (int i = 0; i < FCipherQuant && i < kMaxStages; ++i) text += (FCipherMask >> i & 1) ? 'E' : 'D';
  return text;
}

void TDESCryptography::SetCipherMaskText(std::string_view text) {
  int mask = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (letter == 'E') {
      if (i < kMaxStages) mask |= 1 << i;
    } else if (letter != 'D') {
      if (OnMaskError)
        OnMaskError("error", FormatMessage("Invalid multiple DES cipher sequence: '%s'", {std::string(text)}));
      return;
    }
  }
  FCipherMask = mask;
}

void TDESCryptography::ValidateKey(std::span<const std::uint8_t> key) {
  if (static_cast<long long>(key.size()) != 8LL * FCipherQuant)
    Error("Key length must be equal to %d * %d = %d bytes",
          {std::to_string(FCipherQuant), "8", std::to_string(8 * FCipherQuant)});
  TSymmCryptography::ValidateKey(key);
}

void TDESCryptography::BuildKeySchedule() {
  const std::vector<std::uint8_t>& key = Key();
  const std::size_t length = key.size();
  std::size_t count = length / 8;
  if (length >= 8 && length <= 15) count = 1;
  if (length >= 24 && length <= 31) count = 3;
  FSchedule.clear();
  for (std::size_t i = 0; i < count; ++i)
    FSchedule.emplace_back(std::span<const std::uint8_t, 8>(key.data() + 8 * i, 8));
}

void TDESCryptography::RunStages(std::uint8_t* block, bool encrypt) const {
  const std::size_t length = Key().size();
  crypto::TDesStage stages[kMaxStages];
  std::size_t count = 0;
  if (length >= 24 && length <= 31) {
    // Triple DES is always encrypt-decrypt-encrypt, whatever the mask.
    const int order[3] = {0, 1, 2};
    for (int i : order) {
      const int stage = encrypt ? i : 2 - i;
      const bool encrypting = (stage != 1) == encrypt;
      stages[count++] = {&FSchedule[stage],
                         encrypting ? crypto::TDesDirection::Encrypt : crypto::TDesDirection::Decrypt};
    }
  } else {
    const std::size_t n = FSchedule.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t stage = encrypt ? i : n - 1 - i;
      const bool stageEncrypts = (FCipherMask >> stage & 1) != 0;
      stages[count++] = {&FSchedule[stage],
                         stageEncrypts == encrypt ? crypto::TDesDirection::Encrypt : crypto::TDesDirection::Decrypt};
    }
  }
  crypto::DesCryptStages(std::span<const crypto::TDesStage>(stages, count), std::span<std::uint8_t, 8>(block, 8));
}

void TDESCryptography::EncryptBlock(std::uint8_t* block) { RunStages(block, true); }
void TDESCryptography::DecryptBlock(std::uint8_t* block) { RunStages(block, false); }

}  // namespace card_common
