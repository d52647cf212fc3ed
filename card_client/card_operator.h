#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "card_client/card_image.h"
#include "card_client/card_services.h"
#include "card_client/card_transport.h"
#include "card_client/msg_generator.h"
#include "card_client/transport_factory.h"

namespace card_client {

inline constexpr std::uint16_t kDirectory1 = 0x3F01;
inline constexpr std::uint16_t kDirectory2 = 0x3F02;
// Keys the host authenticates with while each directory is served.
inline constexpr std::uint16_t kKeyDirectory1 = 0x3D;
inline constexpr std::uint16_t kKeyDirectory2 = 0x25;

// What the operator needs from its surroundings.
struct TOperatorSetup {
  const TCardOperatorFactory* Factory = nullptr;
  TPostFunction Post;
  std::unique_ptr<TCardLog> Log;
  std::unique_ptr<TCardPackager> Packager;
  std::unique_ptr<TProgressView> Progress;
  // The host program's folder: comport.ini, logs and cardData live there.
  std::filesystem::path HostFolder;
  // Where code.cfg is looked for: the process's current folder.
  std::function<std::filesystem::path()> CurrentFolder;
  TWaitFunction Wait;
};

// The card client's central object. It runs the card dialogue that the
// exports start and the host advances, one step per call: PIN, challenge,
// authentication, then reading or updating a directory. Every result reaches
// the host as a posted message.
class TRyCardOperator {
 public:
  // Raises when the card-data folder can't be created. The lists and the
  // message text outlive the operator.
  TRyCardOperator(TOperatorSetup setup, TUpdateLists& lists, TMessageText& messageText);
  ~TRyCardOperator();
  TRyCardOperator(const TRyCardOperator&) = delete;
  TRyCardOperator& operator=(const TRyCardOperator&) = delete;

  void startGenData(std::string_view readerType, std::string_view outputFile, std::string_view modulus);
  void startGetUserInfo(std::string_view readerType);
  void StartUpdateCard(std::string_view readerType, std::string_view package, std::string_view modulus);
  std::int32_t isCardConnected(std::string_view readerType, std::string_view readerName);
  void setVerifyData(std::string_view pinBlock);
  void setAuthenData(std::string_view data);
  void SetWindow(std::uintptr_t window) { FMessages.SetWindow(window); }

  const std::string& CardNumber() const { return FCardNumber; }
  const std::string& TaxpayerNumber() const { return FTaxpayerNumber; }
  const std::string& COSVersion() const { return FCOSVersion; }
  const std::string& Digest() const { return FDigest; }

  const TMySimCard& CardImage() const { return FCardImage; }
  const std::filesystem::path& CardDataFolder() const { return FCardDataFolder; }
  const TMsgGenerator& Messages() const { return FMessages; }

 private:
  enum class TMode : std::uint8_t { Reading = 0, Updating = 1 };

  // Setup, connection and the master file.
  bool checkConfig();
  bool IsFailureCode(std::string_view status) const;
  bool BeginReading(std::string_view readerType, bool userInfo);
  bool Connection(bool connect);
  void getCardInfo();
  void readMF();
  void setCardATR();
  void setMFRecData();
  void setRecData(std::uint16_t sfi, std::string_view tag);
  void setMFBinData();
  void ReadMFBinary();
  void selectDF(std::uint16_t fid);
  void genNsrsbh();

  // PIN, authentication, directories and updates.
  void getChallenge();
  bool externalAuthen(std::string_view data);
  void ReadDirectoryRecords(std::uint16_t directory, std::string_view tag);
  void WriteCardData();
  void OpenUpdatePackage(std::string_view package);
  void update3F01Data();
  void update3F02Data();
  bool SendCommands(const std::vector<std::string>& commands, std::string_view name, std::string_view method);
  void SendUpdate3F01();
  void SendUpdate3F02();
  std::string KeyTag() const;
  bool RequireTransport(std::string_view method);

  TOperatorSetup FSetup;
  TUpdateLists& FLists;
  std::unique_ptr<TCardOperator> FTransport;
  TMsgGenerator FMessages;
  TMySimCard FCardImage;
  bool FOk = true;
  std::string FModulus;
  std::string FCOSVersion;
  std::string FTaxpayerNumber;
  std::string FCardNumber;
  std::string FDigest;
  std::filesystem::path FCardDataFolder;
  std::string FOutputFile;
  std::uint16_t FKeyId = kKeyDirectory1;
  TMode FMode = TMode::Reading;
  std::vector<std::string> FAcceptedStatus;
  std::string FReaderType = "RV-480";
  bool FUserInfo = false;
};

}  // namespace card_client
