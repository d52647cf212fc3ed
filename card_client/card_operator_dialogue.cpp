// The steps the host drives: PIN verification, challenge and external
// authentication, the reading of the two directories with the upload package
// at the end, and the sending of an update package's commands.
#include <exception>

#include "card_client/apdu.h"
#include "card_client/card_config.h"
#include "card_client/card_operator.h"
#include "platform/code_page.h"
#include "platform/file.h"

namespace card_client {

namespace {
constexpr std::size_t kPinBlockChars = 16;
constexpr std::size_t kAuthDataChars = 16;
constexpr std::size_t kChallengeChars = 16;
constexpr int kDirectoryRecordFiles = 5;
}  // namespace

bool TRyCardOperator::RequireTransport(std::string_view method) {
  if (FTransport) return true;
  FMessages.PostError(method, codes::kNotConnected);
  return false;
}

std::string TRyCardOperator::KeyTag() const { return "KID:$" + Hex2(FKeyId); }

void TRyCardOperator::setVerifyData(std::string_view pinBlock) {
  if (!RequireTransport("setVerifyData")) return;
  std::string response(codes::kPinLength);
  if (pinBlock.size() == kPinBlockChars) response = FTransport->Verify(pinBlock);
  if (response != kStatusOk) {
    FMessages.PostError("setVerifyData", response);
    return;
  }
  FKeyId = kKeyDirectory1;
  getChallenge();
}

void TRyCardOperator::getChallenge() {
  const std::string response = FTransport->GetChallenge();
  if (StatusOf(response) == kStatusOk && response.size() == kChallengeChars + 4)
    FMessages.PostText(response.substr(0, kChallengeChars));
  else
    FMessages.PostError("getChallenge " + KeyTag(), response);
}

bool TRyCardOperator::externalAuthen(std::string_view data) {
  const std::string method = "SetAuthenData.externalAuthen " + KeyTag();
  if (data.size() != kAuthDataChars) {
    FMessages.PostError(method, codes::kAuthLength);
    return false;
  }
  const std::string response = FTransport->ExternalAuthenticate(FKeyId, data);
  FSetup.Log->WriteLog("SetAuthenData.externalAuthen:" + response);
  if (response == kStatusOk) return true;
  FOk = false;
  FMessages.PostError(method, response);
  return false;
}

void TRyCardOperator::setAuthenData(std::string_view data) {
  if (!RequireTransport("setAuthenData")) return;
  if (!externalAuthen(data)) return;
  if (FMode == TMode::Updating) {
    // A list is sent only while the update is sound: after a failed step
    // the card would be left half updated.
    if (!FOk) {
      FMessages.PostUpdateResult(0);
      return;
    }
    if (FKeyId == kKeyDirectory1)
      SendUpdate3F01();
    else
      SendUpdate3F02();
    return;
  }
  if (FKeyId == kKeyDirectory1) {
    ReadDirectoryRecords(kDirectory1, "set3F01RecData.");
    if (!FOk) return;
    if (FUserInfo) {
      genNsrsbh();
      FMessages.PostUserInfoDone(1);
    } else {
      FKeyId = kKeyDirectory2;
      selectDF(kDirectory2);
    }
    return;
  }
  ReadDirectoryRecords(kDirectory2, "set3F02RecData.");
  if (FOk)
    WriteCardData();
  else
    FMessages.PostGenResult(0);
}

void TRyCardOperator::ReadDirectoryRecords(std::uint16_t directory, std::string_view tag) {
  for (std::uint16_t file = 1; file <= kDirectoryRecordFiles; ++file) {
    FCardImage.SelectFile(directory);
    FCardImage.AddRecordFile(file);
    setRecData(file, tag);
    if (!FOk) break;
  }
}

void TRyCardOperator::WriteCardData() {
  genNsrsbh();
  try {
    const std::filesystem::path xmlFile =
        FCardDataFolder / platform::PathFromAnsi(SafeFileName(FTaxpayerNumber) + ".xml");
    if (!FCardImage.SaveToFile(xmlFile))
      throw std::runtime_error("cannot write " + platform::Utf16ToGbk(xmlFile.u16string()));
    const std::string xml = FCardImage.ToXml();
    FDigest = FSetup.Packager->DigestHex(xml);
    const std::uint64_t size = FSetup.Packager->GenDataFile(FModulus, xml, platform::PathFromAnsi(FOutputFile));
    FMessages.PostGenResult(static_cast<std::intptr_t>(size));
  } catch (const std::exception& error) {
    FSetup.Log->WriteError(std::string("TRyCardOperator.writeCardData ") + error.what());
    FMessages.PostGenResult(0);
  }
}

void TRyCardOperator::StartUpdateCard(std::string_view readerType, std::string_view package, std::string_view modulus) {
  if (!checkConfig()) return;
  FOk = true;
  FMode = TMode::Updating;
  FTaxpayerNumber.clear();
  FDigest.clear();
  FReaderType = readerType;
  FModulus = modulus;
  FUserInfo = false;
  // Each update sends its own package's commands only.
  FLists.Update3F01.clear();
  FLists.Update3F02.clear();
  if (!Connection(true)) return;
  OpenUpdatePackage(package);
}

void TRyCardOperator::OpenUpdatePackage(std::string_view package) {
  TCardLog& log = *FSetup.Log;
  log.WriteLog("TRyCardOperator.StartUpdateCard genUpdateAPDU Start...");
  try {
    FSetup.Packager->ParseUpdateData(package, FLists.Update3F01, FLists.Update3F02, FModulus);
  } catch (const std::exception& error) {
    log.WriteError(std::string("TRyCardOperator.StartUpdateCard genUpdateAPDU ") + error.what());
    FOk = false;
    FMessages.PostUpdateResult(0);
    return;
  }
  log.WriteLog("TRyCardOperator.StartUpdateCard genUpdateAPDU end.");
  for (std::size_t i = 0; i < FLists.Update3F01.size(); ++i)
    log.WriteLog("TRyCardOperator.StartUpdateCard FUpdate3F01APDU[" + std::to_string(i) + "]" + FLists.Update3F01[i]);
  for (std::size_t i = 0; i < FLists.Update3F02.size(); ++i)
    log.WriteLog("TRyCardOperator.StartUpdateCard FUpdate3F02APDU[" + std::to_string(i) + "]" + FLists.Update3F02[i]);
  log.WriteLog("TRyCardOperator.StartUpdateCard update3F01Data Start...");
  update3F01Data();
  log.WriteLog("TRyCardOperator.StartUpdateCard update3F01Data End.");
}

void TRyCardOperator::update3F01Data() {
  if (!FOk) return;
  std::string response = FTransport->SelectFile(kMasterFileId);
  if (response == kStatusOk) response = FTransport->SelectFile(kDirectory1);
  if (response == kStatusOk) {
    FKeyId = kKeyDirectory1;
    FMessages.PostAskVerify(0);
    return;
  }
  FOk = false;
  FMessages.PostError("update3F01Data", response);
}

void TRyCardOperator::update3F02Data() {
  if (!FOk) return;
  std::string response = FTransport->SelectFile(kMasterFileId);
  if (response == kStatusOk) response = FTransport->SelectFile(kDirectory2);
  if (response == kStatusOk) {
    FKeyId = kKeyDirectory2;
    getChallenge();
    return;
  }
  FOk = false;
  FMessages.PostError("update3F02Data", response);
}

bool TRyCardOperator::SendCommands(const std::vector<std::string>& commands, std::string_view name,
                                   std::string_view method) {
  FSetup.Log->WriteLog("Update " + std::string(name) + "  cardTransmit ");
  // An empty list is accepted, so the host is never left waiting.
  for (const std::string& command : commands) {
    FSetup.Log->WriteLog("FUpdate" + std::string(name) + "APDU" + command);
    const std::string response = FTransport->Transmit(command);
    if (response != kStatusOk) {
      FOk = false;
      FMessages.PostError(method, response);
      FMessages.PostUpdateResult(0);
      return false;
    }
  }
  return true;
}

void TRyCardOperator::SendUpdate3F01() {
  const bool sent = SendCommands(FLists.Update3F01, "3F01", "update3F01Data");
  FSetup.Log->WriteLog("update3F02Data  Start...");
  if (sent) update3F02Data();
}

void TRyCardOperator::SendUpdate3F02() {
  if (SendCommands(FLists.Update3F02, "3F02", "update3F02Data")) FMessages.PostUpdateResult(1);
}

}  // namespace card_client
