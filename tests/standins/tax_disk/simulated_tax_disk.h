#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tax_disk {

// A tax disk and the operating-system calls that reach it, for tests: the
// disk interfaces that the device setup lists, handles, the SCSI pass-through
// request (whose block layout it checks) and whole-file writes. Replies
// follow simple rules that tests/data/disk_client/make_disk_fixtures.py
// mirrors.
class TSimulatedTaxDisk {
 public:
  static constexpr const char* kDiskPath =
      "\\\\?\\usbstor#disk&ven_orvale&prod_usb_shuikong&rev_1.00#0001#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
  static constexpr const char* kOtherDiskPath =
      "\\\\?\\usbstor#disk&ven_generic&prod_flash_disk&rev_8.07#0002#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
  static constexpr const char* kTaxpayerNumber = "110108201612345";

  struct TCommand {
    std::string Cdb;
    bool DataIn;
    std::uint32_t Length;
    std::string Content;  // data sent by a write
  };

  // Disk interfaces that the enumeration lists, in order.
  std::vector<std::string> Paths{kOtherDiskPath, kDiskPath};
  // The detail count the disk reports (0xFFFFFFFF: none kept).
  std::uint32_t DetailCount = 2;
  // Commands from this index on fail, as when the disk is pulled out.
  int FailFromCommand = -1;
  // Writes of these command texts answer with a SCSI check condition.
  std::set<std::string> RejectedWrites;
  // The command of this index answers with a SCSI check condition and moves
  // no data, as a disk does for a command it can't carry out.
  int CheckConditionAt = -1;
  // Whole-file writes fail, as on a read-only drive.
  bool FileWritesFail = false;

  std::vector<TCommand> Trace;
  std::vector<std::string> LayoutErrors;
  std::map<std::string, std::vector<std::uint8_t>> WrittenFiles;
  int OpenHandles = 0;
  int Opens = 0;

  bool IsDiskPath(const std::string& path) const;
  std::intptr_t Open(const std::string& path);
  bool Close(std::intptr_t handle);
  bool IsDiskHandle(std::intptr_t handle) const { return handle >= kFirstHandle && handle < kFirstHandle + 1000; }
  // The pass-through request: block is the input and output buffer.
  bool Control(std::intptr_t handle, std::uint32_t code, std::uint8_t* in, std::uint32_t inSize, std::uint8_t* out,
               std::uint32_t outSize);
  bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

  // The disk's reply to a read command.
  std::vector<std::uint8_t> Reply(const std::string& cdb, std::uint32_t length);
  std::string TraceText() const;

 private:
  static constexpr std::intptr_t kFirstHandle = 0x5A5A0000;
  std::intptr_t FNextHandle = kFirstHandle;
  std::set<std::intptr_t> FHandles;
  std::uint32_t FDetailsRead = 0;
};

// The replies' rules, shared with the fixture maker: bytes (seed + i) & 0xFF.
std::vector<std::uint8_t> PatternBytes(std::uint8_t seed, std::size_t length);

}  // namespace tax_disk
