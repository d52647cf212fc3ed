#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "card_client/card_operator.h"
#include "tests/standins/card/sim_card.h"
#include "tests/standins/card/sim_readers.h"
#include "tests/support/test_data.h"

namespace card_client_test {

// One posted message, with the text behind lParam read at posting time (in
// GBK, as the host sees it) for the two text messages.
struct TPosted {
  std::uint32_t Event;
  std::intptr_t Value;
  std::string Text;
};

class TRecordingLog : public card_client::TCardLog {
 public:
  explicit TRecordingLog(std::vector<std::string>& lines) : FLines(lines) {}
  void WriteLog(std::string_view text) override {
    if (FEnabled) FLines.push_back(std::string(text));
  }
  void WriteError(std::string_view text) override { FLines.push_back("Error--" + std::string(text)); }
  void SetEnabled(bool enabled) override { FEnabled = enabled; }

 private:
  std::vector<std::string>& FLines;
  bool FEnabled = true;
};

class TRecordingProgress : public card_client::TProgressView {
 public:
  explicit TRecordingProgress(std::vector<std::string>& events) : FEvents(events) {}
  void ShowProgress(int position, bool show) override {
    FEvents.push_back((show ? "show " : "hide ") + std::to_string(position));
  }
  void SetMaximum(int maximum) override { FEvents.push_back("max " + std::to_string(maximum)); }
  void Destroy() override { FEvents.push_back("destroy"); }

 private:
  std::vector<std::string>& FEvents;
};

// A package stand-in for the operator's own tests: the "package" is the
// commands themselves, "3F01:cmd;3F02:cmd;...", and the upload file holds the
// XML as it is. The real package format is tested with the library.
class TPlainPackager : public card_client::TCardPackager {
 public:
  std::string DigestHex(std::string_view text) override { return "DIGEST" + std::to_string(text.size()); }
  std::uint64_t GenDataFile(std::string_view modulus, std::string_view text,
                            const std::filesystem::path& path) override;
  void ParseUpdateData(std::string_view package, std::vector<std::string>& list3F01, std::vector<std::string>& list3F02,
                       std::string_view modulus) override;
};

class TNoCompanion : public card_client::TCompanionLauncher {
 public:
  void Start() override { ++Starts; }
  int Starts = 0;
};

// An operator on a simulated card behind both reader libraries, with its
// messages, log lines and progress-window calls recorded.
class TOperatorRig {
 public:
  explicit TOperatorRig(std::string_view script = standins::TSimCard::DefaultScript(), bool withConfig = true,
                        std::unique_ptr<card_client::TCardPackager> packager = nullptr);

  card_client::TRyCardOperator& Operator() { return *FOperator; }
  // Destroys the operator as freeObjects does.
  void FreeOperator() { FOperator.reset(); }
  standins::TSimCard& Card() { return FCard; }
  const std::filesystem::path& Folder() const { return FFolder.Path(); }
  std::vector<TPosted>& Posted() { return FPosted; }
  std::vector<std::string>& LogLines() { return FLog; }
  std::vector<std::string>& ProgressEvents() { return FProgress; }
  card_client::TUpdateLists& Lists() { return FLists; }
  int CompanionStarts() const { return FCompanion.Starts; }

  // The events of the messages posted so far, and the messages forgotten.
  std::vector<std::uint32_t> TakeEvents();
  // The challenge in the last posted challenge message.
  std::string LastChallenge() const;
  // The authentication answer for the last challenge with a directory's key.
  std::string AnswerChallenge(std::uint16_t directory, std::uint8_t kid) const;
  std::vector<std::string> CardCommands() const;
  // Every error text posted, converted to UTF-8.
  std::vector<std::string> Errors() const;

 private:
  test_support::TTempFolder FFolder;
  standins::TSimCard FCard;
  standins::TSimPcsc FPcsc{FCard};
  standins::TSimScr400 FVendor{FCard};
  TNoCompanion FCompanion;
  card_client::TCardOperatorFactory FFactory;
  card_client::TUpdateLists FLists;
  card_client::TMessageText FMessageText{};
  std::vector<TPosted> FPosted;
  std::vector<std::string> FLog;
  std::vector<std::string> FProgress;
  std::unique_ptr<card_client::TRyCardOperator> FOperator;
};

}  // namespace card_client_test
