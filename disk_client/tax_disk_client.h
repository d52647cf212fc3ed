#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "card_common/xml_tree.h"
#include "disk_client/disk_system.h"

namespace disk_client {

inline constexpr std::size_t kReadBufferSize = 4096;
inline constexpr std::size_t kWriteBufferSize = 1024;
inline constexpr std::size_t kMaxCommandBytes = 16;

// The tax disk transport: finds the one tax disk, sends it single SCSI
// commands given as hexadecimal text, and runs the command scripts of
// server update packages.
class TMyTaxDiskClient {
 public:
  explicit TMyTaxDiskClient(std::unique_ptr<IDiskSystem> system);
  ~TMyTaxDiskClient();
  TMyTaxDiskClient(const TMyTaxDiskClient&) = delete;
  TMyTaxDiskClient& operator=(const TMyTaxDiskClient&) = delete;

  // True when exactly one tax disk is present and it opened.
  bool OpenDisk();
  void CloseDisk();
  bool IsOpen() const { return FHandle != IDiskSystem::kNoHandle; }

  // Both commands fail when the request fails or the disk answers with a
  // SCSI status other than GOOD.
  // A data-in command of n bytes; reply is 2n hexadecimal digits.
  bool ReadCommand(std::string_view command, int n, std::string& reply);
  // A data-out command of n bytes taken from the content's digits. A content
  // that is not hexadecimal raises base::EConversion.
  bool WriteCommand(std::string_view command, int n, std::string_view content);
  std::string ReadBufferToHex(int n) const;
  void ClearReadBuffer() { FReadBuffer.fill(0); }
  void ClearWriteBuffer() { FWriteBuffer.fill(0); }

  // Runs every command of the script, also after a failed one; true when all
  // counted as done. Raises base::EConversion for digits or a length that
  // are not numbers.
  bool RunCommandScript(std::string_view script);

  const std::vector<std::string>& DevicePaths() const { return FDevicePaths; }
  IDiskSystem& System() { return *FSystem; }

 private:
  bool Send(std::string_view command, int n, bool read, std::string_view content);

  std::unique_ptr<IDiskSystem> FSystem;
  std::array<std::uint8_t, kReadBufferSize> FReadBuffer{};
  std::array<std::uint8_t, kWriteBufferSize> FWriteBuffer{};
  IDiskSystem::THandle FHandle = IDiskSystem::kNoHandle;
  std::vector<std::string> FDevicePaths;
};

// Exactly "TRUE".
bool IsTrueText(std::string_view text);
// The child count of the node the path reaches, or -1.
int GetChildCountByPath(card_common::TXMLNode& node, std::string_view path);
// The value of the node the path reaches, or "--ERROR--".
std::string GetValueByPath(card_common::TXMLNode& node, std::string_view path);

}  // namespace disk_client
