#include "disk_client/tax_disk_client.h"

#include <charconv>

#include "base/error.h"
#include "base/hex.h"
#include "card_common/hex_helpers.h"
#include "disk_client/pass_through.h"

namespace disk_client {
namespace {

// Both words must appear, as written, in the device path of a tax disk.
constexpr std::string_view kVendorWord = "ven_orvale";
constexpr std::string_view kProductWord = "prod_usb_shuikong";
constexpr std::string_view kMissingValue = "--ERROR--";
constexpr std::uint8_t kScsiGood = 0;

int ParseDecimal(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw base::EConversion("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

}  // namespace

bool IsTrueText(std::string_view text) { return text == "TRUE"; }

int GetChildCountByPath(card_common::TXMLNode& node, std::string_view path) {
  const card_common::TXMLNode* found = node.FindByPath(path);
  return found ? found->ChildCount() : -1;
}

std::string GetValueByPath(card_common::TXMLNode& node, std::string_view path) {
  const card_common::TXMLNode* found = node.FindByPath(path);
  return found ? found->Value() : std::string(kMissingValue);
}

TMyTaxDiskClient::TMyTaxDiskClient(std::unique_ptr<IDiskSystem> system) : FSystem(std::move(system)) {}

TMyTaxDiskClient::~TMyTaxDiskClient() { CloseDisk(); }

bool TMyTaxDiskClient::OpenDisk() {
  CloseDisk();
  FDevicePaths.clear();
  for (const std::string& path : FSystem->DiskInterfacePaths())
    if (path.find(kVendorWord) != std::string::npos && path.find(kProductWord) != std::string::npos)
      FDevicePaths.push_back(path);
  // No disk, or several: the client cannot tell which one to use.
  if (FDevicePaths.size() != 1) return false;
  FHandle = FSystem->Open(FDevicePaths.front());
  return IsOpen();
}

void TMyTaxDiskClient::CloseDisk() {
  if (!IsOpen()) return;
  FSystem->Close(FHandle);
  FHandle = IDiskSystem::kNoHandle;
}

std::string TMyTaxDiskClient::ReadBufferToHex(int n) const {
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), FReadBuffer.size());
  return base::BytesToHex(std::span<const std::uint8_t>(FReadBuffer.data(), count));
}

bool TMyTaxDiskClient::Send(std::string_view command, int n, bool read, std::string_view content) {
  const int limit = static_cast<int>(read ? kReadBufferSize : kWriteBufferSize);
  if (command.empty() || command.size() % 2 != 0 || command.size() / 2 > kMaxCommandBytes || n < 0 || n > limit)
    return false;
  const std::vector<std::uint8_t> cdb = base::HexToBytes(command);
  if (read) {
    ClearReadBuffer();
  } else {
    ClearWriteBuffer();
    if (content.size() < 2 * static_cast<std::size_t>(n))
      throw base::EConversion("the content holds fewer than " + std::to_string(n) + " bytes");
    const std::vector<std::uint8_t> bytes = base::HexToBytes(content.substr(0, 2 * static_cast<std::size_t>(n)));
    std::copy(bytes.begin(), bytes.end(), FWriteBuffer.begin());
  }
  if (!IsOpen()) return false;
  TPassThroughBlock block =
      BuildPassThrough(cdb, read ? TDirection::Read : TDirection::Write, static_cast<std::uint32_t>(n),
                       read ? static_cast<void*>(FReadBuffer.data()) : FWriteBuffer.data());
  const bool sent =
      FSystem->PassThrough(FHandle, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(&block), sizeof block));
  // The request can go through while the disk refuses the command (CHECK
  // CONDITION, BUSY): then nothing was read or written.
  return sent && block.Request.ScsiStatus == kScsiGood;
}

bool TMyTaxDiskClient::ReadCommand(std::string_view command, int n, std::string& reply) {
  reply.clear();
  if (!Send(command, n, true, {})) return false;
  reply = ReadBufferToHex(n);
  return true;
}

bool TMyTaxDiskClient::WriteCommand(std::string_view command, int n, std::string_view content) {
  return Send(command, n, false, content);
}

bool TMyTaxDiskClient::RunCommandScript(std::string_view script) {
  card_common::TXMLTree tree;
  tree.ParseText(script);
  const int count = GetChildCountByPath(tree, "TaxDisk.QKRecords");
  if (count <= 0) return false;
  int done = 0;
  for (int i = 0; i < count; ++i) {
    const std::string path = "TaxDisk.QKRecords.N_I_" + std::to_string(i);
    const std::string command = GetValueByPath(tree, path + ".Command");
    const std::string content = GetValueByPath(tree, path + ".Content");
    const int length = ParseDecimal(GetValueByPath(tree, path + ".ContentLength"));
    const std::string mode = GetValueByPath(tree, path + ".bRead");
    if (IsTrueText(mode)) {
      // The server's reads only fetch data for it; their outcome is not checked.
      std::string reply;
      ReadCommand(command, length, reply);
      ++done;
    } else if (WriteCommand(command, length, content)) {
      ++done;
    }
  }
  return done == count;
}

}  // namespace disk_client
