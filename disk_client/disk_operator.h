#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "card_common/text_log.h"
#include "disk_client/disk_data_processor.h"
#include "disk_client/tax_disk_client.h"

namespace disk_client {

// Result codes of the exports.
enum TDiskResult : int {
  kDiskOk = 1,
  kNoDisk = -101,
  kCommandFailed = -201,
  kRecordReadFailed = -202,
  kPackagingFailed = -998,
  kUpdateFailed = -901,
};

// The most detail blocks a read-out takes; a disk that reports more is
// refused instead of being read without bound (each block is 2057 bytes).
inline constexpr std::uint32_t kMaxDetailCount = 20000;

// The disk client's one object: reads the disk into the disk image, packages
// it for upload, runs update packages on the disk and answers the host's
// questions. It reports through result codes only.
class TRyDiskOperator {
 public:
  // Creates the host folder's "logs" and "cardData" folders; raises
  // card_common::EFolderError when one can't be made.
  TRyDiskOperator(std::unique_ptr<IDiskSystem> system, const std::filesystem::path& hostFolder);

  struct TReadOut {
    int Code;
    std::string Image;
  };
  TReadOut ReadDiskImage();
  int GenDiskData(const std::filesystem::path& outputPath, const std::string& modulusHex);
  int UpdateCard(const std::string& package, const std::string& modulusHex);
  int ApplyCommandScript(const std::string& script);
  std::string GetSerialNo();
  std::string GetNsrsbh();
  const std::string& GetDigestData() const { return FDigest; }

  TMyTaxDiskClient& Client() { return FClient; }

 private:
  // Opens the disk and reads its identity record; empty when that fails.
  std::string ReadIdentity();

  TMyTaxDiskClient FClient;
  TDiskDataProcessor FProcessor;
  card_common::TLog FLog;
  std::string FAccessValue;
  std::string FModulus;
  std::string FSerialNo;
  std::string FNsrsbh;
  std::string FDigest;
  std::filesystem::path FCardDataFolder;
  std::filesystem::path FOutputPath;
};

}  // namespace disk_client
