#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A simulated tax-control card and the reader it sits in, for tests and the
// demo. It keeps a small file system (the master file, directories, record
// and binary files), a PIN with a try counter, a fresh challenge for each
// external authentication, the authentication state of each directory, a
// trace of every command and answer, and failures injected by a script.
namespace standins {

// The reader's side: what the reader library answers besides the card.
struct TSimReader {
  bool ReaderPresent = true;
  std::string VendorName = "Sim Reader";
  // Output of the vendor escape query, for readers whose name holds "Alco".
  std::vector<std::uint8_t> EscapeAnswer = {0x00, 0x00};
  bool PowerFails = false;
  bool ProtocolFails = false;
  bool StatusFails = false;
  std::uint32_t Protocol = 2;
  // Transmits (counted from 0) that fail once with a device I/O error.
  std::vector<int> IoErrorAt;
};

class TSimCard {
 public:
  // A card from a script, one directive a line; '#' starts a comment:
  //   atr HEX                      answer to reset
  //   pin HEX16                    the PIN block VERIFY expects
  //   key DF KID HEX16             external authentication key of a directory
  //   record DF SFI HEX            appends a record to record file SFI of DF
  //   binary DF FID HEX            content of a binary file (DF 3F00 = MF)
  //   fail PREFIX SW [COUNT]       commands starting with PREFIX answer SW
  //   answer PREFIX HEX [COUNT]    ... answer HEX, data and status word
  //   pull N                       the card is removed after N commands
  //   vendor NAME...               the reader's vendor name
  //   escape HEX                   the reader's escape answer
  //   reader missing | power fails | protocol fails | status fails
  //   protocol N                   the protocol that the reader sets
  //   ioerror N                    transmit N fails once with error 1117
  // Raises std::invalid_argument on a line it can't read.
  static TSimCard FromScript(std::string_view script);
  // The card the demo and most tests use.
  static std::string_view DefaultScript();

  // Answers one command, status word included; nothing when the card is
  // gone (the reader reports the failure).
  std::optional<std::vector<std::uint8_t>> Process(std::span<const std::uint8_t> command);
  bool Present() const { return FRemoveAfter < 0 || FCommandCount < FRemoveAfter; }

  // The answer the host computes from a challenge with a directory's key.
  static std::string AuthenticationData(std::string_view challengeHex, std::string_view keyHex);
  std::string Key(std::uint16_t directory, std::uint8_t kid) const;
  std::string AnswerToReset() const;
  // Another card in the same reader, as far as the answer to reset goes.
  void SetAnswerToReset(std::string_view hex);

  TSimReader& Reader() { return FReader; }
  // "> command" and "< answer" lines in order; VERIFY is traced as sent.
  const std::vector<std::string>& Trace() const { return FTrace; }
  void Note(std::string line) { FTrace.push_back(std::move(line)); }
  int CommandCount() const { return FCommandCount; }
  // Records of a record file, as hexadecimal text.
  std::vector<std::string> Records(std::uint16_t directory, std::uint16_t sfi) const;

 private:
  struct TFile {
    bool IsRecordFile = true;
    std::vector<std::vector<std::uint8_t>> Records;
    std::vector<std::uint8_t> Content;
  };
  struct TDirectory {
    std::map<std::uint16_t, TFile> Files;
    std::map<std::uint8_t, std::vector<std::uint8_t>> Keys;
    bool Authenticated = false;
  };
  struct TFailure {
    std::string Prefix;
    std::uint16_t Status;
    int Remaining;  // -1: every time
    std::vector<std::uint8_t> Data;
  };

  std::uint16_t Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& data);
  std::uint16_t Select(std::uint16_t fid);
  std::uint16_t ReadRecord(std::uint8_t record, std::uint8_t p2, std::vector<std::uint8_t>& data);
  std::uint16_t ReadBinary(std::uint16_t offset, std::uint8_t length, std::vector<std::uint8_t>& data);
  std::uint16_t Verify(std::span<const std::uint8_t> pin);
  std::uint16_t ExternalAuthenticate(std::uint8_t kid, std::span<const std::uint8_t> data);
  std::uint16_t UpdateRecord(std::uint8_t record, std::uint8_t p2, std::span<const std::uint8_t> data);
  bool MayAccess(std::uint16_t directory) const;

  std::map<std::uint16_t, TDirectory> FDirectories;
  std::vector<std::uint8_t> FAnswerToReset;
  std::vector<std::uint8_t> FPin;
  int FPinTries = 3;
  bool FPinVerified = false;
  std::optional<std::vector<std::uint8_t>> FChallenge;
  std::uint16_t FCurrentDirectory = 0x3F00;
  std::optional<std::uint16_t> FCurrentFile;
  std::vector<TFailure> FFailures;
  int FRemoveAfter = -1;
  int FCommandCount = 0;
  std::uint64_t FRandomState = 0x9E3779B97F4A7C15ull;
  TSimReader FReader;
  std::vector<std::string> FTrace;
};

}  // namespace standins
