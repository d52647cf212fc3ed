#pragma once

#include <vector>

#include "card_common/symm_cryptography.h"
#include "crypto/des.h"

namespace card_common {

// Single DES, triple DES (EDE) and longer chains of DES stages over one key
// of 8 * CipherQuant bytes.
class TDESCryptography : public TSymmCryptography {
 public:
  using TQuantEvent = TNotifyEvent;
  // Reports an invalid CipherMaskText; by default shown in a message box.
  using TMaskErrorHandler = std::function<void(const std::string& caption, const std::string& text)>;

  TDESCryptography();

  int CipherQuant() const { return FCipherQuant; }
  void SetCipherQuant(int quant);
  // Bit i set: stage i encrypts; clear: it decrypts. Used for chains other
  // than triple DES.
  int CipherMask() const { return FCipherMask; }
  void SetCipherMask(int mask) { FCipherMask = mask; }
  std::string CipherMaskText() const;
  void SetCipherMaskText(std::string_view text);

  TQuantEvent OnChangeCipherQuant;
  TMaskErrorHandler OnMaskError;

  int MinKeySize() const override { return 8; }
  int MaxKeySize() const override { return 256; }

 protected:
  std::size_t KeyScheduleSize() const override { return Key().size() / 8 * 128; }
  void EncryptBlock(std::uint8_t* block) override;
  void DecryptBlock(std::uint8_t* block) override;
  void BuildKeySchedule() override;
  void ClearKeySchedule() override { FSchedule.clear(); }
  void ValidateKey(std::span<const std::uint8_t> key) override;

 private:
  void RunStages(std::uint8_t* block, bool encrypt) const;

  int FCipherQuant = 3;
  int FCipherMask = 5;
  std::vector<crypto::TDesKey> FSchedule;
};

}  // namespace card_common
