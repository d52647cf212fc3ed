#pragma once

#include "disk_client/disk_system.h"
#include "tests/standins/tax_disk/simulated_tax_disk.h"

namespace tax_disk {

// The disk client's system interface served by a simulated disk, for tests
// of the portable code.
class TSimulatedDiskSystem : public disk_client::IDiskSystem {
 public:
  explicit TSimulatedDiskSystem(TSimulatedTaxDisk& disk) : FDisk(disk) {}

  std::vector<std::string> DiskInterfacePaths() override { return FDisk.Paths; }
  THandle Open(const std::string& path) override { return FDisk.Open(path); }
  void Close(THandle handle) override { FDisk.Close(handle); }
  bool PassThrough(THandle handle, std::span<std::uint8_t> block) override {
    return FDisk.Control(handle, 0x4D014, block.data(), static_cast<std::uint32_t>(block.size()), block.data(),
                         static_cast<std::uint32_t>(block.size()));
  }
  bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) override {
    return FDisk.WriteFile(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }

 private:
  TSimulatedTaxDisk& FDisk;
};

}  // namespace tax_disk
