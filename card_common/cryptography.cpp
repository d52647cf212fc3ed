#include "card_common/cryptography.h"

#include "card_common/hex_helpers.h"
#include "platform/file.h"

namespace card_common {

void TCryptography::EncryptBuffer(std::span<std::uint8_t> buffer) {
  if (!CanEncrypt()) Error("%s is not ready to encrypt, must have valid key", {Name()});
  Notify(OnBeforeEncrypt);
  EncryptData(buffer);
  Notify(OnAfterEncrypt);
}

void TCryptography::DecryptBuffer(std::span<std::uint8_t> buffer) {
  if (!CanDecrypt()) Error("%s is not ready to decrypt, must have valid key", {Name()});
  Notify(OnBeforeDecrypt);
  DecryptData(buffer);
  Notify(OnAfterDecrypt);
}

std::string TCryptography::ResultHex(std::span<const std::uint8_t> inPlace,
                                     const std::vector<std::uint8_t>& output) const {
  return BytesToHex(CipherInPlace() ? inPlace : std::span<const std::uint8_t>(output));
}

std::string TCryptography::EncryptString(std::string_view text) {
  std::vector<std::uint8_t> copy(text.begin(), text.end());
  EncryptBuffer(copy);
  return ResultHex(copy, EncryptedData);
}

std::string TCryptography::EncryptHexText(std::string_view hex) {
  std::vector<std::uint8_t> bytes = HexToBytes(hex);
  EncryptBuffer(bytes);
  return ResultHex(bytes, EncryptedData);
}

std::string TCryptography::DecryptHexText(std::string_view hex) {
  std::vector<std::uint8_t> bytes = HexToBytes(hex);
  DecryptBuffer(bytes);
  return ResultHex(bytes, DecryptedData);
}

void TCryptography::DecryptStream(std::span<const std::uint8_t> stream) {
  std::vector<std::uint8_t> copy(stream.begin(), stream.end());
  DecryptBuffer(copy);
  if (CipherInPlace()) DecryptedData = std::move(copy);
}

std::string TCryptography::GetEncryptedHex() const { return BytesToHex(EncryptedData); }
std::string TCryptography::GetDecryptedHex() const { return BytesToHex(DecryptedData); }

std::vector<std::pair<std::string, std::string>> ReadKeyFile(const std::filesystem::path& fileName) {
  std::vector<std::pair<std::string, std::string>> lines;
  const std::optional<std::string> text = platform::ReadFileText(fileName);
  if (!text) throw ErrorCipher("Cannot read key file");
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    start = end + 1;
  }
  return lines;
}

std::string KeyFileValue(const std::vector<std::pair<std::string, std::string>>& lines, std::string_view name) {
  for (const auto& [key, value] : lines)
    if (key == name) return value;
  return {};
}

void WriteKeyFile(const std::filesystem::path& fileName,
                  const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string text;
  for (const auto& [key, value] : lines) {
    text += key;
    text += '=';
    text += value;
    text += "\r\n";
  }
  if (!platform::WriteFileText(fileName, text)) throw ErrorCipher("Cannot write key file");
}

}  // namespace card_common
