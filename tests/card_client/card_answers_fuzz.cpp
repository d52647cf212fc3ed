// Every workflow of the card operator on a reader whose every answer comes
// from the fuzzer: whatever a card or reader says must end in a message, not
// a crash. Input: answers in turn, each a length byte (255: the reader
// fails) and that many bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <unistd.h>

#include "card_client/card_operator.h"
#include "tests/card_client/operator_rig.h"

namespace {

class TFuzzReader : public card_client::TScr400Api {
 public:
  explicit TFuzzReader(std::span<const std::uint8_t> input) : FInput(input) {}

  std::int32_t EstablishContext(std::uint32_t, THandle& context) override {
    context = 1;
    return 0;
  }
  std::int32_t ListReadersLength(THandle, std::uint32_t& length) override {
    length = 14;
    return 0;
  }
  std::int32_t Connect(THandle, const char*, std::uint32_t, std::uint32_t, THandle& card,
                       std::uint32_t& protocol) override {
    card = 2;
    protocol = 2;
    return 0;
  }
  std::int32_t Status(THandle, std::uint8_t* atr, std::uint32_t& atrLength) override {
    return Next(atr, atrLength, atrLength);
  }
  std::int32_t Transmit(THandle, const std::uint8_t*, std::uint32_t, std::uint8_t* received, std::uint32_t receiveSize,
                        std::uint32_t& receivedLength) override {
    return Next(received, receiveSize, receivedLength);
  }
  std::int32_t Disconnect(THandle, std::uint32_t) override { return 0; }
  std::int32_t ReleaseContext(THandle) override { return 0; }

 private:
  std::int32_t Next(std::uint8_t* buffer, std::uint32_t size, std::uint32_t& length) {
    if (FInput.empty()) return -1;
    const std::uint8_t count = FInput[0];
    FInput = FInput.subspan(1);
    if (count == 255) return -1;
    const std::size_t taken = std::min<std::size_t>(count, FInput.size());
    length = static_cast<std::uint32_t>(std::min<std::size_t>(taken, size));
    std::memcpy(buffer, FInput.data(), length);
    FInput = FInput.subspan(taken);
    return 0;
  }

  std::span<const std::uint8_t> FInput;
};

class TNoLog : public card_client::TCardLog {
  void WriteLog(std::string_view) override {}
  void WriteError(std::string_view) override {}
  void SetEnabled(bool) override {}
};

class TNoProgress : public card_client::TProgressView {
  void ShowProgress(int, bool) override {}
  void SetMaximum(int) override {}
  void Destroy() override {}
};

class TNoCompanion : public card_client::TCompanionLauncher {
  void Start() override {}
};

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("card_answers_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::ofstream(path / "code.cfg") << "9000\n6A83\n";
    std::ofstream(path / "comport.ini") << "[LogInfo]\nhaslog=1\n";
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  standins::TSimCard unused = standins::TSimCard::FromScript("");
  standins::TSimPcsc pcsc(unused);
  TFuzzReader answers(std::span(data, size));
  TNoCompanion companion;
  card_client::TCardOperatorFactory factory(pcsc, answers, companion, [](int) {});
  card_client::TUpdateLists lists;
  card_client::TMessageText text{};

  card_client::TOperatorSetup setup;
  setup.Factory = &factory;
  setup.Post = [&](std::uintptr_t, std::uint32_t, std::uintptr_t wParam, std::intptr_t lParam) {
    // The texts must be readable zero-terminated strings.
    if (wParam == 1 || wParam == 2) (void)std::strlen(reinterpret_cast<const char*>(lParam));
  };
  setup.Log = std::make_unique<TNoLog>();
  setup.Packager = std::make_unique<card_client_test::TPlainPackager>();
  setup.Progress = std::make_unique<TNoProgress>();
  setup.HostFolder = Folder();
  setup.CurrentFolder = [] { return Folder(); };
  setup.Wait = [](int) {};
  card_client::TRyCardOperator op(std::move(setup), lists, text);

  const std::string reader = "FT SCR400 0";
  op.startGenData(reader, (Folder() / "card.pkg").string(), "C0FFEE");
  op.setVerifyData("12345678FFFFFFFF");
  op.setAuthenData("0011223344556677");
  op.setAuthenData("0011223344556677");
  op.startGetUserInfo(reader);
  op.setVerifyData("12345678FFFFFFFF");
  op.setAuthenData("0011223344556677");
  op.StartUpdateCard(reader, "3F01:00D2010C0101;3F02:00D2010C0102", "C0FFEE");
  op.setVerifyData("12345678FFFFFFFF");
  op.setAuthenData("0011223344556677");
  op.setAuthenData("0011223344556677");
  op.isCardConnected(reader, "");
  // Whatever was saved stays inside the card-data folder.
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    if (entry.path().filename() != "cardData" && entry.path().filename() != "code.cfg" &&
        entry.path().filename() != "comport.ini" && entry.path().filename() != "card.pkg")
      __builtin_trap();
  return 0;
}
