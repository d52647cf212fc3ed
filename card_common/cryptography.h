#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "card_common/crypto_component.h"

namespace card_common {

// Common base of the symmetric and asymmetric ciphers: the buffer, string,
// hexadecimal and stream operations, and the two output buffers.
class TCryptography : public TCryptoComponent {
 public:
  // (sender, block, block length, offset of the block in the data)
  using TBlockEvent = std::function<void(TCryptography& sender, std::uint8_t* block, int length, int offset)>;

  // Output of the last encryption and of the last decryption.
  std::vector<std::uint8_t> EncryptedData;
  std::vector<std::uint8_t> DecryptedData;

  TNotifyEvent OnBeforeEncrypt, OnAfterEncrypt, OnBeforeDecrypt, OnAfterDecrypt;
  TBlockEvent OnBeforeEncryptBlock, OnAfterEncryptBlock, OnBeforeDecryptBlock, OnAfterDecryptBlock;
  // Not fired by any operation of this library; kept for applications.
  TNotifyEvent OnBeforeGenKeys, OnAfterGenKeys, OnBeforeLoadKeys, OnAfterLoadKeys, OnBeforeSaveKeys, OnAfterSaveKeys;

  // When set, a cipher works on the caller's buffer instead of the outputs.
  bool CipherInPlace() const { return FCipherInPlace; }
  virtual void SetCipherInPlace(bool value) { FCipherInPlace = value; }

  virtual void GenerateKeys(int size) = 0;
  virtual void LoadKeys(const std::filesystem::path& fileName) = 0;
  virtual void SaveKeys(const std::filesystem::path& fileName) = 0;
  virtual int MinKeySize() const = 0;
  virtual int MaxKeySize() const = 0;
  virtual bool CanEncrypt() const = 0;
  virtual bool CanDecrypt() const = 0;

  // Raise ErrorCipher when no key is set; the outputs then keep their content.
  void EncryptBuffer(std::span<std::uint8_t> buffer);
  void DecryptBuffer(std::span<std::uint8_t> buffer);
  // The bytes of the 8-bit text, as stored; returns the result as hexadecimal.
  std::string EncryptString(std::string_view text);
  std::string EncryptHexText(std::string_view hex);
  std::string DecryptHexText(std::string_view hex);
  // Decrypts the whole stream; the result always lands in DecryptedData.
  void DecryptStream(std::span<const std::uint8_t> stream);
  std::string GetEncryptedHex() const;
  std::string GetDecryptedHex() const;

 protected:
  virtual void EncryptData(std::span<std::uint8_t> buffer) = 0;
  virtual void DecryptData(std::span<std::uint8_t> buffer) = 0;

 private:
  std::string ResultHex(std::span<const std::uint8_t> inPlace, const std::vector<std::uint8_t>& output) const;

  bool FCipherInPlace = false;
};

// Name=value lines of a key file, and writing them back.
std::vector<std::pair<std::string, std::string>> ReadKeyFile(const std::filesystem::path& fileName);
std::string KeyFileValue(const std::vector<std::pair<std::string, std::string>>& lines, std::string_view name);
void WriteKeyFile(const std::filesystem::path& fileName, const std::vector<std::pair<std::string, std::string>>& lines);

}  // namespace card_common
