// The operator's setup, the start of each workflow, the connection and the
// reading of the master file.
#include "card_client/card_operator.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <stdexcept>

#include "base/hex.h"
#include "card_client/apdu.h"
#include "card_client/card_config.h"
#include "card_common/ini_file.h"
#include "platform/code_page.h"
#include "platform/file.h"

namespace card_client {

namespace {

constexpr int kConnectSettleMs = 100;
constexpr std::uint16_t kMFRecordFile = 1;
constexpr std::uint16_t kMFBinaryFile = 2;
// Layout of the master file's binary file: a header, a little-endian item
// count, then fixed-size items.
constexpr std::uint16_t kHeaderBytes = 132;
constexpr std::uint8_t kHeaderChunk = 60;
constexpr std::uint16_t kCountOffset = 132;
constexpr std::uint8_t kCountBytes = 2;
constexpr std::uint16_t kFirstItemOffset = 134;
constexpr std::uint8_t kItemBytes = 45;
constexpr unsigned kNoItems = 0xFFFF;
constexpr int kMaxRecords = 255;
// Taxpayer numbers have 15 characters, stored as the record's first bytes.
constexpr std::size_t kTaxpayerBytes = 15;
constexpr std::string_view kCOSVersion = "StarCos 2.34";

std::string Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace

TRyCardOperator::TRyCardOperator(TOperatorSetup setup, TUpdateLists& lists, TMessageText& messageText)
    : FSetup(std::move(setup)), FLists(lists), FMessages(FSetup.Post, messageText) {
  FCardDataFolder = FSetup.HostFolder / "cardData";
  if (!platform::EnsureFolder(FCardDataFolder))
    throw std::runtime_error(platform::Utf8ToGbk("不能建立目录") + platform::Utf16ToGbk(FCardDataFolder.u16string()));
}

TRyCardOperator::~TRyCardOperator() = default;

bool TRyCardOperator::checkConfig() {
  std::optional<std::vector<std::string>> words;
  if (FSetup.CurrentFolder) words = LoadStatusWords(FSetup.CurrentFolder() / kStatusWordFile);
  if (!words) {
    FMessages.PostError("TRyCardOperator.create", codes::kNoCodeCfg);
    return false;
  }
  FAcceptedStatus = std::move(*words);
  const std::filesystem::path comport = FSetup.HostFolder / kComportFile;
  if (!platform::FileExists(comport)) {
    FMessages.PostError("TRyCardOperator.create", codes::kNoComportIni);
    return false;
  }
  FSetup.Log->SetEnabled(card_common::ReadIniValue(comport, "LogInfo", "haslog") == "1");
  return true;
}

bool TRyCardOperator::IsFailureCode(std::string_view status) const {
  return std::find(FAcceptedStatus.begin(), FAcceptedStatus.end(), status) == FAcceptedStatus.end();
}

bool TRyCardOperator::Connection(bool connect) {
  FTransport.reset();
  FTransport = FSetup.Factory->CreateOperator(FReaderType);
  if (!FTransport) {
    FOk = false;
    FMessages.PostError("startGenData", codes::kReaderType);
    return false;
  }
  FSetup.Wait(kConnectSettleMs);
  if (!connect) return true;
  if (FTransport->Connect() != 0) {
    FOk = false;
    FMessages.PostError("startGenData", codes::kNotConnected);
    return false;
  }
  return true;
}

bool TRyCardOperator::BeginReading(std::string_view readerType, bool userInfo) {
  FOk = true;
  FMode = TMode::Reading;
  FTaxpayerNumber.clear();
  FCardNumber.clear();
  FDigest.clear();
  FReaderType = readerType;
  FUserInfo = userInfo;
  FCardImage.Clear();
  // A card that withholds its answer to reset must not inherit the last one.
  FCardImage.SetAnswerToReset({});
  return Connection(true);
}

void TRyCardOperator::startGenData(std::string_view readerType, std::string_view outputFile, std::string_view modulus) {
  if (!checkConfig()) return;
  FOutputFile = outputFile;
  FModulus = modulus;
  if (!BeginReading(readerType, false)) return;
  getCardInfo();
  readMF();
  FSetup.Log->WriteLog("In TRyCardOperator.startGenData End.");
}

void TRyCardOperator::startGetUserInfo(std::string_view readerType) {
  if (!checkConfig()) return;
  if (!BeginReading(readerType, true)) return;
  setCardATR();
  FKeyId = kKeyDirectory1;
  selectDF(kDirectory1);
}

std::int32_t TRyCardOperator::isCardConnected(std::string_view readerType, std::string_view readerName) {
  if (!checkConfig()) return -5;
  FMode = TMode::Reading;
  FReaderType = readerType;
  FOk = true;
  if (!Connection(false)) return -3;
  FTransport->SetReaderName(Upper(readerName));
  if (const std::int32_t result = FTransport->Connect(); result != 0) return result;
  try {
    setCardATR();
    setMFRecData();
    setMFBinData();
  } catch (const std::exception& error) {
    FSetup.Log->WriteError(std::string("isCardConnected Error:") + error.what());
    FOk = false;
  }
  return FOk ? 0 : -4;
}

void TRyCardOperator::getCardInfo() { FCOSVersion = kCOSVersion; }

void TRyCardOperator::readMF() {
  setCardATR();
  setMFRecData();
  setMFBinData();
  FKeyId = kKeyDirectory1;
  selectDF(kDirectory1);
}

void TRyCardOperator::setCardATR() {
  if (!FOk) return;
  try {
    const std::string atr = FTransport->GetATR();
    FSetup.Log->WriteLog("setCardATR:" + atr);
    if (atr.size() <= 4) {
      FOk = false;
      FMessages.PostError("setCardATR", StatusOf(atr));
    } else if (atr.starts_with("3B9F")) {
      // A small-capacity card: the host is told, and the reading goes on.
      FMessages.PostError("setCardATR", codes::kSmallCard);
    } else {
      FCardImage.SetAnswerToReset(atr);
    }
  } catch (const std::exception& error) {
    FSetup.Log->WriteError(std::string("setCardATR Error:") + error.what());
  }
}

void TRyCardOperator::setMFRecData() {
  if (!FOk) return;
  FCardImage.SelectFile(kMasterFileId);
  FCardImage.AddRecordFile(kMFRecordFile);
  FTransport->SelectFile(kMasterFileId);
  setRecData(kMFRecordFile, "setMFRecData.");
}

void TRyCardOperator::setRecData(std::uint16_t sfi, std::string_view tag) {
  std::string status(kStatusOk);
  for (int record = 1; Trimmed(status) == kStatusOk && record <= kMaxRecords; ++record) {
    const std::string response = FTransport->ReadRecord(sfi, static_cast<std::uint8_t>(record));
    FSetup.Log->WriteLog(std::string(tag) + "setRecData:" + response);
    status = StatusOf(response);
    if (status == kStatusOk) FCardImage.UpdateRecord(sfi, record, DataOf(response));
  }
  // Record not found and the system error end a file normally.
  if (IsFailureCode(status) && status != "6F81" && status != "6A83") {
    FOk = false;
    FMessages.PostError(std::string(tag) + "setRecData", status);
  }
}

void TRyCardOperator::setMFBinData() {
  // The window goes whatever happens while it is shown.
  struct TProgressGuard {
    TProgressView& View;
    ~TProgressGuard() {
      View.ShowProgress(0, false);
      View.Destroy();
    }
  };
  FSetup.Progress->ShowProgress(0, true);
  TProgressGuard guard{*FSetup.Progress};
  if (FOk) ReadMFBinary();
}

void TRyCardOperator::ReadMFBinary() {
  FCardImage.SelectFile(kMasterFileId);
  FCardImage.AddBinaryFile(kMFBinaryFile);
  FTransport->SelectFile(kMasterFileId);
  FTransport->SelectFile(kMFBinaryFile);

  // A chunk that carries fewer bytes than asked for would shift everything
  // after it, so it fails the read like a refused one.
  const auto readChunk = [&](std::uint16_t offset, std::uint8_t length, std::string& data) {
    const std::string response = FTransport->ReadBinary(offset, length);
    std::string status = Trimmed(StatusOf(response));
    data = DataOf(response);
    if (status != kStatusOk) return status;
    if (data.size() != length * 2u) return std::string(codes::kBadCardData);
    return status;
  };

  std::string fileData;
  for (std::uint16_t offset = 0; offset < kHeaderBytes; offset += kHeaderChunk) {
    const auto chunk = static_cast<std::uint8_t>(std::min<int>(kHeaderChunk, kHeaderBytes - offset));
    std::string data;
    const std::string status = readChunk(offset, chunk, data);
    if (status != kStatusOk) {
      FOk = false;
      FMessages.PostError("setMFBinData", status);
      return;
    }
    fileData += data;
  }

  std::string countData;
  const std::string countStatus = readChunk(kCountOffset, kCountBytes, countData);
  if (countStatus != kStatusOk) {
    // An answer that code.cfg accepts keeps the header alone.
    if (IsFailureCode(countStatus)) {
      FOk = false;
      FMessages.PostError("setMFBinData", countStatus);
    }
  } else {
    fileData += countData;
    const std::vector<std::uint8_t> countBytes = base::HexToBytes(countData);
    const unsigned count = countBytes[0] | countBytes[1] << 8;
    if (count == kNoItems) {
      fileData = "0000";
    } else {
      FSetup.Progress->SetMaximum(static_cast<int>(count) + 20);
      std::string itemsRead;
      const std::string unusedItem(kItemBytes * 2u, 'F');
      for (unsigned k = 1; k <= count; ++k) {
        // The offset is a 16-bit field of the command.
        const auto offset = static_cast<std::uint16_t>(kFirstItemOffset + kItemBytes * (k - 1));
        const std::string response = FTransport->ReadBinary(offset, kItemBytes);
        FSetup.Log->WriteLog("setMFBinData_newICCard:" + response);
        std::string status = Trimmed(StatusOf(response));
        const std::string item = DataOf(response);
        if (status == kStatusOk && item.size() != kItemBytes * 2u) status = codes::kBadCardData;
        if (status != kStatusOk) {
          FOk = false;
          FMessages.PostError("setMFBinData_newICCard", status);
          break;
        }
        if (item != unusedItem && itemsRead.find(item) != std::string::npos) {
          FOk = false;
          FMessages.PostError("setMFBinData_newICCard", codes::kDuplicateItem);
          break;
        }
        fileData += item;
        itemsRead += item;
        FSetup.Progress->ShowProgress(static_cast<int>(k), true);
      }
    }
  }
  if (FOk) FCardImage.UpdateBinary(kMFBinaryFile, 0, fileData, fileData.size() / 2);
}

void TRyCardOperator::selectDF(std::uint16_t fid) {
  if (!FOk) return;
  FCardImage.SelectFile(kMasterFileId);
  FCardImage.AddDirectory(fid);
  FTransport->SelectFile(fid);
  if (fid == kDirectory1)
    FMessages.PostAskVerify(0);
  else
    getChallenge();
}

void TRyCardOperator::genNsrsbh() {
  FCardImage.SelectFile(kMasterFileId);
  FCardImage.SelectFile(kDirectory1);
  std::string record;
  FCardImage.ReadRecord(1, 1, record);
  // Set, not appended: a repeated authentication reads the directory again.
  if (record.size() > kTaxpayerBytes * 2) {
    const std::vector<std::uint8_t> bytes = base::HexToBytes(record.substr(0, kTaxpayerBytes * 2));
    FTaxpayerNumber.assign(bytes.begin(), bytes.end());
  }
  FCardNumber = record;
  FSetup.Log->WriteLog("TRyCardOperator.genNsrsbh FKPWTCardNO:" + FCardNumber);
  FSetup.Log->WriteLog("TRyCardOperator.genNsrsbh strData:" + record);
}

}  // namespace card_client
