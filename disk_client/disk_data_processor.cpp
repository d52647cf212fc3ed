#include "disk_client/disk_data_processor.h"

#include "card_common/hex_helpers.h"

namespace disk_client {

std::string TDiskDataProcessor::RandomHex(int n) {
  return card_common::BytesToHex(card_common::RandomBytesInRange(static_cast<std::size_t>(std::max(n, 0)), 0, 254));
}

void TDiskDataProcessor::UnpackCardData(const std::string& package) {
  const std::vector<std::uint8_t> archive = DecodePackage(package);
  if (!FSystem.WriteWholeFile(kClearArchivePath, archive))
    throw card_common::ErrorCipher(std::string("Cannot write ") + kClearArchivePath);
  const std::vector<std::uint8_t> entry = ExtractEntry(archive);
  if (!FSystem.WriteWholeFile(kCryptedEntryPath, entry))
    throw card_common::ErrorCipher(std::string("Cannot write ") + kCryptedEntryPath);
  const std::vector<std::uint8_t> block = OpenKeyBlock(entry);
  std::vector<std::uint8_t> key;
  for (std::uint8_t byte : block)
    if (byte != 0) key.push_back(byte);
  // Triple DES refuses a key that is not 24 bytes long.
  DecryptBody(entry, key);
}

}  // namespace disk_client
