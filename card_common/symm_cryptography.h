#pragma once

#include "card_common/cryptography.h"
#include "card_common/hex_helpers.h"

namespace card_common {

enum class TCipherMode { cmECB = 0, cmCBC = 1, cmCFB = 2, cmOFB = 3 };

// Base of the block ciphers: key, initialisation vector, modes and the block
// loop. There is no padding: a final partial block passes unchanged in ECB and
// CBC, and is enciphered byte-wise in CFB and OFB.
class TSymmCryptography : public TCryptography {
 public:
  using TValidateEvent =
      std::function<void(TSymmCryptography& sender, const std::uint8_t* key, int length, bool& valid)>;

  int BlockSize() const { return FBlockSize; }
  TCipherMode CipherMode() const { return FCipherMode; }
  virtual void SetCipherMode(TCipherMode mode) { FCipherMode = mode; }

  // No bytes clear the key. Raises ErrorCipher for a key that fails validation
  // and keeps the previous key then.
  void SetKey(std::span<const std::uint8_t> key);
  const std::vector<std::uint8_t>& Key() const { return FKey; }
  std::string KeyText() const { return BytesToString(FKey); }
  void SetKeyText(std::string_view text) { SetKey(TextBytes(text)); }
  std::string KeyHexStr() const;
  void SetKeyHexStr(std::string_view hex);

  void SetInitVector(std::span<const std::uint8_t> vector);
  const std::vector<std::uint8_t>& InitVector() const { return FInitVector; }
  std::string InitVectorText() const { return BytesToString(FInitVector); }
  void SetInitVectorText(std::string_view text) { SetInitVector(TextBytes(text)); }
  std::string InitVectorHexStr() const;
  void SetInitVectorHexStr(std::string_view hex);

  TNotifyEvent OnChangeKey, OnChangeInitVector;
  TValidateEvent OnPostValidateKey;

  // A key of size random bytes and a vector of one block, each byte 0 to 254.
  void GenerateKeys(int size) override;
  // Lines "key=..." and "iv=..." in hexadecimal.
  void LoadKeys(const std::filesystem::path& fileName) override;
  void SaveKeys(const std::filesystem::path& fileName) override;
  bool CanEncrypt() const override { return FScheduled; }
  bool CanDecrypt() const override { return FScheduled; }

 protected:
  explicit TSymmCryptography(int blockSize) : FBlockSize(blockSize) {}

  void EncryptData(std::span<std::uint8_t> buffer) override;
  void DecryptData(std::span<std::uint8_t> buffer) override;

  virtual std::size_t KeyScheduleSize() const = 0;
  virtual void EncryptBlock(std::uint8_t* block) = 0;
  virtual void DecryptBlock(std::uint8_t* block) = 0;
  virtual void BuildKeySchedule() = 0;
  virtual void ClearKeySchedule() = 0;
  virtual void ValidateKey(std::span<const std::uint8_t> key);

 private:
  void RunBlocks(std::span<std::uint8_t> data, bool encrypt);
  void FireBlock(const TBlockEvent& event, std::uint8_t* block, std::size_t length, std::size_t offset) {
    if (event) event(*this, block, static_cast<int>(length), static_cast<int>(offset));
  }

  int FBlockSize;
  TCipherMode FCipherMode = TCipherMode::cmECB;
  std::vector<std::uint8_t> FKey;
  std::vector<std::uint8_t> FInitVector;
  bool FScheduled = false;
};

}  // namespace card_common
