#include "disk_client/disk_operator.h"

#include "base/error.h"
#include "base/hex.h"
#include "disk_client/disk_image.h"
#include "disk_client/disk_settings.h"

namespace disk_client {
namespace {

constexpr const char* kInquiry = "120000002400";
constexpr const char* kWriteAccess = "FCFFCCBC53E140";
constexpr const char* kReadStatus = "FCFFCCBC53E1AA";
constexpr const char* kRecord09 = "FCFFCCBC53E109";
constexpr const char* kRecord28 = "FCFFCCBC53E128";
constexpr const char* kIdentity = "FCFFCCBC53E1C9";
constexpr const char* kDetailCount = "FCFFCCBC53E1A3";
constexpr const char* kRecordA4 = "FCFFCCBC53E1A4";
constexpr const char* kDetail = "FCFFCCBC53E1A5";

constexpr int kInquiryLength = 36;
constexpr int kAccessLength = 4;
constexpr int kStatusLength = 2;
constexpr int kRecord09Length = 2;
constexpr int kRecord28Length = 17;
constexpr int kIdentityLength = 61;
constexpr int kDetailCountLength = 9;
constexpr int kRecordA4Length = 317;
constexpr int kDetailLength = 2057;
constexpr std::uint32_t kNoDetails = 0xFFFFFFFF;
constexpr std::size_t kNsrsbhBytes = 15;
constexpr const char* kUnpoweredReply = "EEEE";

// Closes the disk on every way out of a read.
class TDiskSession {
 public:
  explicit TDiskSession(TMyTaxDiskClient& client) : FClient(client) {}
  ~TDiskSession() { FClient.CloseDisk(); }

 private:
  TMyTaxDiskClient& FClient;
};

std::uint32_t DetailCount(const std::string& reply) {
  const std::vector<std::uint8_t> bytes = base::HexToBytes(reply);
  if (bytes.size() < 8) throw base::EConversion("the detail count reply is too short");
  return std::uint32_t{bytes[4]} | std::uint32_t{bytes[5]} << 8 | std::uint32_t{bytes[6]} << 16 |
         std::uint32_t{bytes[7]} << 24;
}

}  // namespace

TRyDiskOperator::TRyDiskOperator(std::unique_ptr<IDiskSystem> system, const std::filesystem::path& hostFolder)
    : FClient(std::move(system)),
      FProcessor(FClient.System()),
      FLog(card_common::DailyLogName(), hostFolder),
      FAccessValue(ReadAccessValue(hostFolder / "comport.ini")),
      FCardDataFolder(hostFolder / "cardData") {
  card_common::ForceFolder(FCardDataFolder);
}

TRyDiskOperator::TReadOut TRyDiskOperator::ReadDiskImage() {
  if (!FClient.OpenDisk()) return {kNoDisk, {}};
  const TDiskSession session(FClient);
  TMyFakeTaxDisk disk;
  std::string reply;

  if (!FClient.ReadCommand(kInquiry, kInquiryLength, reply)) return {kCommandFailed, {}};
  disk.AddRecord(kInquiry, kInquiryLength, reply, reply, false, "", false);

  // Every command must succeed: a refused one moved no data, and its
  // zero-filled record would reach the server as the disk's.
  std::string status;
  if (!FClient.WriteCommand(kWriteAccess, kAccessLength, FAccessValue) ||
      !FClient.ReadCommand(kReadStatus, kStatusLength, status))
    return {kPackagingFailed, {}};
  disk.AddRecord(kWriteAccess, kAccessLength, "", "", true, status, false);
  disk.AddRecord(kReadStatus, kStatusLength, "0000", kUnpoweredReply, false, "", false);

  if (!FClient.ReadCommand(kRecord09, kRecord09Length, reply)) return {kRecordReadFailed, {}};
  disk.AddRecord(kRecord09, kRecord09Length, reply, kUnpoweredReply, false, "", false);

  if (!FClient.ReadCommand(kRecord28, kRecord28Length, reply) ||
      !FClient.ReadCommand(kReadStatus, kStatusLength, status))
    return {kPackagingFailed, {}};
  disk.AddRecord(kRecord28, kRecord28Length, reply, "", true, status, true);

  for (const auto& [command, length] :
       {std::pair{kIdentity, kIdentityLength}, std::pair{kDetailCount, kDetailCountLength}}) {
    if (!FClient.ReadCommand(command, length, reply)) return {kPackagingFailed, {}};
    disk.AddRecord(command, length, reply, "", false, "", true);
  }
  const std::uint32_t count = DetailCount(reply);

  if (!FClient.ReadCommand(kRecordA4, kRecordA4Length, reply)) return {kPackagingFailed, {}};
  disk.AddRecord(kRecordA4, kRecordA4Length, reply, "", false, "", true);

  if (count != kNoDetails) {
    if (count > kMaxDetailCount) return {kPackagingFailed, {}};
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!FClient.ReadCommand(kDetail, kDetailLength, reply)) return {kPackagingFailed, {}};
      disk.AddDetail(std::move(reply));
    }
  }
  return {kDiskOk, disk.ToXml()};
}

int TRyDiskOperator::GenDiskData(const std::filesystem::path& outputPath, const std::string& modulusHex) {
  FNsrsbh.clear();
  FDigest.clear();
  FOutputPath = outputPath;
  FModulus = modulusHex;
  try {
    const TReadOut readOut = ReadDiskImage();
    if (readOut.Code != kDiskOk) return readOut.Code;
    FDigest = FProcessor.DigestHex(readOut.Image);
    FProcessor.GenDataFile(FModulus, readOut.Image, FOutputPath);
    return kDiskOk;
  } catch (...) {
    return kPackagingFailed;
  }
}

int TRyDiskOperator::ApplyCommandScript(const std::string& script) {
  if (!FClient.OpenDisk()) return kNoDisk;
  // The disk stays open after an update until the next open or the unload.
  return FClient.RunCommandScript(script) ? kDiskOk : kCommandFailed;
}

int TRyDiskOperator::UpdateCard(const std::string& package, const std::string& modulusHex) {
  try {
    const std::string script = FProcessor.DecryptPackage(modulusHex, package);
    return ApplyCommandScript(script);
  } catch (...) {
    return kUpdateFailed;
  }
}

std::string TRyDiskOperator::ReadIdentity() {
  if (!FClient.OpenDisk()) return {};
  const TDiskSession session(FClient);
  // Without the access value the disk gives no identity record.
  std::string reply;
  if (!FClient.WriteCommand(kWriteAccess, kAccessLength, FAccessValue)) return {};
  FClient.ReadCommand(kIdentity, kIdentityLength, reply);
  return reply;
}

std::string TRyDiskOperator::GetSerialNo() {
  FSerialNo.clear();
  FSerialNo = ReadIdentity();
  return FSerialNo;
}

std::string TRyDiskOperator::GetNsrsbh() {
  FNsrsbh.clear();
  const std::string reply = ReadIdentity();
  if (reply.size() > 30) {
    const std::vector<std::uint8_t> bytes = base::HexToBytes(reply.substr(0, 2 * kNsrsbhBytes));
    FNsrsbh.assign(bytes.begin(), bytes.end());
  }
  return FNsrsbh;
}

}  // namespace disk_client
