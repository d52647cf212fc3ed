#include "tests/card_client/operator_rig.h"

#include "card_client/apdu.h"
#include "platform/code_page.h"
#include "platform/file.h"

namespace card_client_test {

std::uint64_t TPlainPackager::GenDataFile(std::string_view modulus, std::string_view text,
                                          const std::filesystem::path& path) {
  if (modulus.empty()) throw std::runtime_error("no modulus");
  if (!platform::WriteFileText(path, text)) throw std::runtime_error("cannot write");
  return text.size();
}

void TPlainPackager::ParseUpdateData(std::string_view package, std::vector<std::string>& list3F01,
                                     std::vector<std::string>& list3F02, std::string_view) {
  if (!package.starts_with("3F0")) throw std::runtime_error("damaged package");
  while (!package.empty()) {
    const std::size_t end = package.find(';');
    const std::string_view item = package.substr(0, end);
    (item.starts_with("3F01:") ? list3F01 : list3F02).emplace_back(item.substr(5));
    if (end == std::string_view::npos) break;
    package.remove_prefix(end + 1);
  }
}

TOperatorRig::TOperatorRig(std::string_view script, bool withConfig,
                           std::unique_ptr<card_client::TCardPackager> packager)
    : FCard(standins::TSimCard::FromScript(script)), FFactory(FPcsc, FVendor, FCompanion, [](int) {}) {
  if (withConfig) {
    platform::WriteFileText(Folder() / "code.cfg", "9000\r\n6A83\r\n");
    platform::WriteFileText(Folder() / "comport.ini", "[LogInfo]\r\nhaslog=1\r\n");
  }
  card_client::TOperatorSetup setup;
  setup.Factory = &FFactory;
  setup.Post = [this](std::uintptr_t, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    TPosted posted{static_cast<std::uint32_t>(wParam), lParam, {}};
    if (message != card_client::kCardMessage) posted.Event = 0;
    if (wParam == 1 || wParam == 2) posted.Text = reinterpret_cast<const char*>(lParam);
    FPosted.push_back(posted);
  };
  setup.Log = std::make_unique<TRecordingLog>(FLog);
  setup.Packager = packager ? std::move(packager) : std::make_unique<TPlainPackager>();
  setup.Progress = std::make_unique<TRecordingProgress>(FProgress);
  setup.HostFolder = Folder();
  setup.CurrentFolder = [this] { return Folder(); };
  setup.Wait = [](int) {};
  FOperator = std::make_unique<card_client::TRyCardOperator>(std::move(setup), FLists, FMessageText);
}

std::vector<std::uint32_t> TOperatorRig::TakeEvents() {
  std::vector<std::uint32_t> events;
  for (const TPosted& posted : FPosted) events.push_back(posted.Event);
  FPosted.clear();
  return events;
}

std::string TOperatorRig::LastChallenge() const {
  for (auto it = FPosted.rbegin(); it != FPosted.rend(); ++it)
    if (it->Event == 2) return it->Text;
  return {};
}

std::string TOperatorRig::AnswerChallenge(std::uint16_t directory, std::uint8_t kid) const {
  return standins::TSimCard::AuthenticationData(LastChallenge(), FCard.Key(directory, kid));
}

std::vector<std::string> TOperatorRig::CardCommands() const {
  std::vector<std::string> commands;
  for (const std::string& line : FCard.Trace())
    if (line.starts_with("> ")) commands.push_back(line.substr(2));
  return commands;
}

std::vector<std::string> TOperatorRig::Errors() const {
  std::vector<std::string> errors;
  for (const TPosted& posted : FPosted)
    if (posted.Event == 1) errors.push_back(platform::GbkToUtf8(posted.Text));
  return errors;
}

}  // namespace card_client_test
