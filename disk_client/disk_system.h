#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace disk_client {

// The operating system's side of the tax disk: the present disk interfaces,
// a device handle, the SCSI pass-through request, and writing a whole file.
class IDiskSystem {
 public:
  using THandle = std::intptr_t;
  static constexpr THandle kNoHandle = -1;

  virtual ~IDiskSystem() = default;
  // Device paths of the present disk interfaces whose detail record fits the
  // client's buffer, in enumeration order; empty when enumeration fails.
  virtual std::vector<std::string> DiskInterfacePaths() = 0;
  // An existing device opened for reading and writing, shared both ways, or
  // kNoHandle.
  virtual THandle Open(const std::string& path) = 0;
  virtual void Close(THandle handle) = 0;
  // Sends the request block, which is also the output; true when the control
  // request itself succeeded.
  virtual bool PassThrough(THandle handle, std::span<std::uint8_t> block) = 0;
  // Creates or replaces the file with exactly these bytes.
  virtual bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) = 0;
};

// The Setup API, device I/O and file calls of Windows.
std::unique_ptr<IDiskSystem> CreateWindowsDiskSystem();

}  // namespace disk_client
