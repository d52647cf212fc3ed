#include "tests/standins/card/sim_card.h"

#include <sstream>
#include <stdexcept>
#include <utility>
#include <algorithm>

#include "base/hex.h"
#include "embedded/default_card_script.h"

namespace standins {

namespace {

constexpr std::uint16_t kMF = 0x3F00;
constexpr std::uint16_t kOk = 0x9000;
constexpr std::uint16_t kEndOfFile = 0x6282;
constexpr std::uint16_t kWrongLength = 0x6700;
constexpr std::uint16_t kWrongFileType = 0x6981;
constexpr std::uint16_t kSecurityNotSatisfied = 0x6982;
constexpr std::uint16_t kBlocked = 0x6983;
constexpr std::uint16_t kNoChallenge = 0x6985;
constexpr std::uint16_t kFileNotFound = 0x6A82;
constexpr std::uint16_t kRecordNotFound = 0x6A83;
constexpr std::uint16_t kWrongP1P2 = 0x6A86;
constexpr std::uint16_t kWrongOffset = 0x6B00;
constexpr std::uint16_t kWrongIns = 0x6D00;
constexpr std::uint16_t kWrongCla = 0x6E00;

std::uint16_t Hex16(const std::string& text) { return static_cast<std::uint16_t>(std::stoul(text, nullptr, 16)); }

}  // namespace

std::string_view TSimCard::DefaultScript() {
  const std::span<const std::uint8_t> script = embedded::default_card_script();
  return {reinterpret_cast<const char*>(script.data()), script.size()};
}

TSimCard TSimCard::FromScript(std::string_view script) {
  TSimCard card;
  card.FDirectories[kMF];
  std::istringstream lines{std::string(script)};
  std::string line;
  while (std::getline(lines, line)) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string directive;
    if (!(words >> directive)) continue;
    std::string a, b, c, d;
    if (directive == "atr" && words >> a) {
      card.FAnswerToReset = base::HexToBytes(a);
    } else if (directive == "pin" && words >> a) {
      card.FPin = base::HexToBytes(a);
    } else if (directive == "key" && words >> a >> b >> c) {
      card.FDirectories[Hex16(a)].Keys[static_cast<std::uint8_t>(Hex16(b))] = base::HexToBytes(c);
    } else if (directive == "record" && words >> a >> b >> c) {
      TFile& file = card.FDirectories[Hex16(a)].Files[Hex16(b)];
      file.IsRecordFile = true;
      file.Records.push_back(base::HexToBytes(c));
    } else if (directive == "emptyrecords" && words >> a >> b) {
      card.FDirectories[Hex16(a)].Files[Hex16(b)].IsRecordFile = true;
    } else if (directive == "binary" && words >> a >> b >> c) {
      TFile& file = card.FDirectories[Hex16(a)].Files[Hex16(b)];
      file.IsRecordFile = false;
      file.Content = base::HexToBytes(c);
    } else if (directive == "fail" && words >> a >> b) {
      const int count = words >> c ? std::stoi(c) : -1;
      card.FFailures.push_back({a, Hex16(b), count, {}});
    } else if (directive == "answer" && words >> a >> b && b.size() >= 4) {
      const int count = words >> c ? std::stoi(c) : -1;
      std::vector<std::uint8_t> answer = base::HexToBytes(b);
      const auto status = static_cast<std::uint16_t>(answer[answer.size() - 2] << 8 | answer.back());
      answer.resize(answer.size() - 2);
      card.FFailures.push_back({a, status, count, answer});
    } else if (directive == "pull" && words >> a) {
      card.FRemoveAfter = std::stoi(a);
    } else if (directive == "vendor") {
      std::getline(words >> std::ws, card.FReader.VendorName);
    } else if (directive == "escape" && words >> a) {
      card.FReader.EscapeAnswer = base::HexToBytes(a);
    } else if (directive == "reader" && words >> a && a == "missing") {
      card.FReader.ReaderPresent = false;
    } else if (directive == "power" && words >> a && a == "fails") {
      card.FReader.PowerFails = true;
    } else if (directive == "protocol" && words >> a) {
      if (a == "fails")
        card.FReader.ProtocolFails = true;
      else
        card.FReader.Protocol = static_cast<std::uint32_t>(std::stoul(a));
    } else if (directive == "status" && words >> a && a == "fails") {
      card.FReader.StatusFails = true;
    } else if (directive == "ioerror" && words >> a) {
      card.FReader.IoErrorAt.push_back(std::stoi(a));
    } else {
      throw std::invalid_argument("sim card script: " + line);
    }
    (void)d;
  }
  return card;
}

std::string TSimCard::AuthenticationData(std::string_view challengeHex, std::string_view keyHex) {
  std::vector<std::uint8_t> challenge = base::HexToBytes(challengeHex);
  const std::vector<std::uint8_t> key = base::HexToBytes(keyHex);
  for (std::size_t i = 0; i < challenge.size() && i < key.size(); ++i)
    challenge[i] = static_cast<std::uint8_t>(challenge[i] ^ key[i] ^ 0x5A);
  return base::BytesToHex(challenge);
}

std::string TSimCard::Key(std::uint16_t directory, std::uint8_t kid) const {
  const auto dir = FDirectories.find(directory);
  if (dir == FDirectories.end()) return {};
  const auto key = dir->second.Keys.find(kid);
  return key == dir->second.Keys.end() ? std::string() : base::BytesToHex(key->second);
}

std::string TSimCard::AnswerToReset() const { return base::BytesToHex(FAnswerToReset); }

void TSimCard::SetAnswerToReset(std::string_view hex) { FAnswerToReset = base::HexToBytes(hex); }

std::vector<std::string> TSimCard::Records(std::uint16_t directory, std::uint16_t sfi) const {
  std::vector<std::string> records;
  const auto dir = FDirectories.find(directory);
  if (dir == FDirectories.end()) return records;
  const auto file = dir->second.Files.find(sfi);
  if (file == dir->second.Files.end()) return records;
  for (const auto& record : file->second.Records) records.push_back(base::BytesToHex(record));
  return records;
}

std::optional<std::vector<std::uint8_t>> TSimCard::Process(std::span<const std::uint8_t> command) {
  const std::string commandHex = base::BytesToHex(command);
  if (!Present()) {
    FTrace.push_back("> " + commandHex);
    FTrace.push_back("< (no card)");
    return std::nullopt;
  }
  ++FCommandCount;
  FTrace.push_back("> " + commandHex);
  std::vector<std::uint8_t> data;
  std::uint16_t status = 0;
  for (TFailure& failure : FFailures)
    if (failure.Remaining != 0 && commandHex.starts_with(failure.Prefix)) {
      if (failure.Remaining > 0) --failure.Remaining;
      status = failure.Status;
      data = failure.Data;
      break;
    }
  if (status == 0) status = Answer(command, data);
  data.push_back(static_cast<std::uint8_t>(status >> 8));
  data.push_back(static_cast<std::uint8_t>(status));
  FTrace.push_back("< " + base::BytesToHex(data));
  return data;
}

std::uint16_t TSimCard::Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& data) {
  if (command.size() < 4) return kWrongLength;
  const std::uint8_t cla = command[0], ins = command[1], p1 = command[2], p2 = command[3];
  const std::span<const std::uint8_t> body = command.size() > 5 ? command.subspan(5) : std::span<const std::uint8_t>();
  const std::size_t lc = command.size() > 4 ? command[4] : 0;
  const bool hasBody = command.size() > 5;
  if (hasBody && body.size() != lc) return kWrongLength;
  if (cla == 0x80 && ins == 0xF6) {
    static constexpr std::uint8_t kSerial[] = {0x12, 0x34, 0x56, 0x78};
    static constexpr std::uint8_t kVersion[] = {0x02, 0x34};
    if (p2 == 0)
      data.assign(std::begin(kSerial), std::end(kSerial));
    else
      data.assign(std::begin(kVersion), std::end(kVersion));
    return kOk;
  }
  if (cla != 0x00) return kWrongCla;
  switch (ins) {
    case 0xA4:
      if (body.size() != 2) return kWrongLength;
      return Select(static_cast<std::uint16_t>(body[0] << 8 | body[1]));
    case 0xB2:
      return ReadRecord(p1, p2, data);
    case 0xB0:
      return ReadBinary(static_cast<std::uint16_t>(p1 << 8 | p2), static_cast<std::uint8_t>(lc), data);
    case 0x84:
      if (lc != 8) return kWrongLength;
      FChallenge.emplace();
      for (int i = 0; i < 8; ++i) {
        FRandomState = FRandomState * 6364136223846793005ull + 1442695040888963407ull;
        FChallenge->push_back(static_cast<std::uint8_t>(FRandomState >> 56));
      }
      data = *FChallenge;
      return kOk;
    case 0x20:
      if (p1 != 0x20 || p2 != 0x35) return kWrongP1P2;
      return Verify(body);
    case 0x82:
      return ExternalAuthenticate(p2, body);
    case 0xD2:
      return UpdateRecord(p1, p2, body);
    default:
      return kWrongIns;
  }
}

std::uint16_t TSimCard::Select(std::uint16_t fid) {
  if (fid == kMF) {
    FCurrentDirectory = kMF;
    FCurrentFile.reset();
    return kOk;
  }
  if (fid & 0xFF00) {
    if (!FDirectories.contains(fid)) return kFileNotFound;
    FCurrentDirectory = fid;
    FCurrentFile.reset();
    return kOk;
  }
  if (!FDirectories[FCurrentDirectory].Files.contains(fid)) return kFileNotFound;
  FCurrentFile = fid;
  return kOk;
}

bool TSimCard::MayAccess(std::uint16_t directory) const {
  if (directory == kMF) return true;
  const auto dir = FDirectories.find(directory);
  return FPinVerified && dir != FDirectories.end() && dir->second.Authenticated;
}

std::uint16_t TSimCard::ReadRecord(std::uint8_t record, std::uint8_t p2, std::vector<std::uint8_t>& data) {
  if ((p2 & 7) != 4) return kWrongP1P2;
  TDirectory& dir = FDirectories[FCurrentDirectory];
  const auto file = dir.Files.find(p2 >> 3);
  if (file == dir.Files.end()) return kFileNotFound;
  if (!file->second.IsRecordFile) return kWrongFileType;
  if (!MayAccess(FCurrentDirectory)) return kSecurityNotSatisfied;
  if (record < 1 || record > file->second.Records.size()) return kRecordNotFound;
  data = file->second.Records[record - 1];
  return kOk;
}

std::uint16_t TSimCard::ReadBinary(std::uint16_t offset, std::uint8_t length, std::vector<std::uint8_t>& data) {
  if (!FCurrentFile) return kSecurityNotSatisfied;
  const TFile& file = FDirectories[FCurrentDirectory].Files[*FCurrentFile];
  if (file.IsRecordFile) return kWrongFileType;
  if (!MayAccess(FCurrentDirectory)) return kSecurityNotSatisfied;
  if (offset >= file.Content.size()) return kWrongOffset;
  const std::size_t count = std::min<std::size_t>(length, file.Content.size() - offset);
  data.assign(file.Content.begin() + offset, file.Content.begin() + offset + count);
  return count < length ? kEndOfFile : kOk;
}

std::uint16_t TSimCard::Verify(std::span<const std::uint8_t> pin) {
  if (FPinTries == 0) return kBlocked;
  if (pin.size() == FPin.size() && std::equal(pin.begin(), pin.end(), FPin.begin())) {
    FPinTries = 3;
    FPinVerified = true;
    return kOk;
  }
  --FPinTries;
  FPinVerified = false;
  return FPinTries == 0 ? kBlocked : static_cast<std::uint16_t>(0x63C0 | FPinTries);
}

std::uint16_t TSimCard::ExternalAuthenticate(std::uint8_t kid, std::span<const std::uint8_t> data) {
  // A challenge serves one attempt.
  const std::optional<std::vector<std::uint8_t>> challenge = std::exchange(FChallenge, std::nullopt);
  if (!challenge) return kNoChallenge;
  TDirectory& dir = FDirectories[FCurrentDirectory];
  const auto key = dir.Keys.find(kid);
  if (key == dir.Keys.end()) return 0x6A88;
  if (!FPinVerified) return kSecurityNotSatisfied;
  const std::string expected = AuthenticationData(base::BytesToHex(*challenge), base::BytesToHex(key->second));
  if (base::BytesToHex(data) != expected) {
    dir.Authenticated = false;
    return 0x63C2;
  }
  dir.Authenticated = true;
  return kOk;
}

std::uint16_t TSimCard::UpdateRecord(std::uint8_t record, std::uint8_t p2, std::span<const std::uint8_t> data) {
  if ((p2 & 7) != 4) return kWrongP1P2;
  TDirectory& dir = FDirectories[FCurrentDirectory];
  const auto file = dir.Files.find(p2 >> 3);
  if (file == dir.Files.end()) return kFileNotFound;
  if (!file->second.IsRecordFile) return kWrongFileType;
  if (FCurrentDirectory == kMF || !MayAccess(FCurrentDirectory)) return kSecurityNotSatisfied;
  auto& records = file->second.Records;
  if (record < 1 || record > records.size() + 1) return kRecordNotFound;
  if (record == records.size() + 1)
    records.emplace_back(data.begin(), data.end());
  else
    records[record - 1].assign(data.begin(), data.end());
  return kOk;
}

}  // namespace standins
