#pragma once

#include "card_common/data_processor.h"
#include "disk_client/disk_system.h"

namespace disk_client {

// Where opening an update package leaves the package as received. The
// library's README tells users that it needs write access there.
inline constexpr const char* kClearArchivePath = "c:\\ClearCard.zip";
inline constexpr const char* kCryptedEntryPath = "c:\\CryptedCardData.dat";

// The package processor with the disk client's two steps: key bytes from 0
// to 254, and opening that writes the archive and its entry to the root of
// drive C: and takes the key from the RSA block's non-zero bytes.
class TDiskDataProcessor : public card_common::TDataProcessor {
 public:
  explicit TDiskDataProcessor(IDiskSystem& system) : FSystem(system) {}

  std::string RandomHex(int n) override;

 protected:
  void UnpackCardData(const std::string& package) override;

 private:
  IDiskSystem& FSystem;
};

}  // namespace disk_client
