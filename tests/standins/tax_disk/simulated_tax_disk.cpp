#include "tests/standins/tax_disk/simulated_tax_disk.h"

#include <cstring>
#include <sstream>

#include "base/hex.h"

namespace tax_disk {
namespace {

constexpr std::uint32_t kPassThroughDirect = 0x4D014;
constexpr std::uint8_t kCheckCondition = 0x02;

std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The fields of the request block, read at their offsets in a 32-bit
// process, or through the 64-bit layout of the same request.
struct TRequest {
  std::uint16_t Length;
  std::uint8_t TargetId, CdbLength, SenseInfoLength, DataIn;
  std::uint32_t TransferLength, TimeOut, SenseOffset;
  std::uint8_t* Buffer;
  const std::uint8_t* Cdb;
  std::uint8_t* ScsiStatus;
  std::size_t BlockSize;
};

TRequest ReadRequest(std::uint8_t* block) {
  TRequest r{};
  r.Length = static_cast<std::uint16_t>(block[0] | block[1] << 8);
  r.ScsiStatus = block + 2;
  r.TargetId = block[4];
  r.CdbLength = block[6];
  r.SenseInfoLength = block[7];
  r.DataIn = block[8];
  r.TransferLength = U32(block + 12);
  r.TimeOut = U32(block + 16);
  if constexpr (sizeof(void*) == 4) {
    std::uintptr_t address = U32(block + 20);
    r.Buffer = reinterpret_cast<std::uint8_t*>(address);
    r.SenseOffset = U32(block + 24);
    r.Cdb = block + 28;
    r.BlockSize = 80;
  } else {
    std::memcpy(&r.Buffer, block + 24, sizeof r.Buffer);
    r.SenseOffset = U32(block + 32);
    r.Cdb = block + 36;
    r.BlockSize = 0;
  }
  return r;
}

}  // namespace

std::vector<std::uint8_t> PatternBytes(std::uint8_t seed, std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
  return bytes;
}

bool TSimulatedTaxDisk::IsDiskPath(const std::string& path) const {
  for (const std::string& p : Paths)
    if (p == path) return true;
  return false;
}

std::intptr_t TSimulatedTaxDisk::Open(const std::string& path) {
  if (!IsDiskPath(path)) return -1;
  ++Opens;
  ++OpenHandles;
  const std::intptr_t handle = FNextHandle++;
  FHandles.insert(handle);
  return handle;
}

bool TSimulatedTaxDisk::Close(std::intptr_t handle) {
  if (FHandles.erase(handle) == 0) {
    LayoutErrors.push_back("closed a handle that is not open");
    return false;
  }
  --OpenHandles;
  return true;
}

std::vector<std::uint8_t> TSimulatedTaxDisk::Reply(const std::string& cdb, std::uint32_t length) {
  std::vector<std::uint8_t> reply;
  if (cdb == "120000002400") {
    // Each read-out starts with the inquiry; the details count from there.
    FDetailsRead = 0;
    // Peripheral type, removable, version, format, additional length; then
    // vendor, product and revision.
    reply = {0x00, 0x80, 0x02, 0x02, 0x1F, 0x00, 0x00, 0x00};
    const std::string identity = "ORVALE  USB SHUIKONG    1.00";
    reply.insert(reply.end(), identity.begin(), identity.end());
  } else if (cdb == "FCFFCCBC53E1AA") {
    reply = {0x90, 0x00};
  } else if (cdb == "FCFFCCBC53E1C9") {
    reply.assign(kTaxpayerNumber, kTaxpayerNumber + 15);
    const auto rest = PatternBytes(0xC9, 46);
    reply.insert(reply.end(), rest.begin(), rest.end());
  } else if (cdb == "FCFFCCBC53E1A3") {
    reply = {0xA3,
             0xA4,
             0xA5,
             0xA6,
             static_cast<std::uint8_t>(DetailCount),
             static_cast<std::uint8_t>(DetailCount >> 8),
             static_cast<std::uint8_t>(DetailCount >> 16),
             static_cast<std::uint8_t>(DetailCount >> 24),
             0x01};
  } else if (cdb == "FCFFCCBC53E1A5") {
    reply = PatternBytes(static_cast<std::uint8_t>(FDetailsRead++), length);
  } else {
    const std::vector<std::uint8_t> bytes = base::HexToBytes(cdb);
    reply = PatternBytes(bytes.back(), length);
  }
  reply.resize(length);
  return reply;
}

bool TSimulatedTaxDisk::Control(std::intptr_t handle, std::uint32_t code, std::uint8_t* in, std::uint32_t inSize,
                                std::uint8_t* out, std::uint32_t outSize) {
  const int index = static_cast<int>(Trace.size());
  if (FHandles.count(handle) == 0) LayoutErrors.push_back("request on a handle that is not open");
  if (code != kPassThroughDirect) LayoutErrors.push_back("control code " + std::to_string(code));
  if (in != out || inSize != outSize) LayoutErrors.push_back("input and output are not one block");
  const TRequest r = ReadRequest(in);
  if (r.BlockSize != 0 && inSize != r.BlockSize)
    LayoutErrors.push_back("block of " + std::to_string(inSize) + " bytes");
  if (sizeof(void*) == 4 && (r.Length != 44 || r.SenseOffset != 48))
    LayoutErrors.push_back("request length " + std::to_string(r.Length) + ", sense at " +
                           std::to_string(r.SenseOffset));
  if (r.TargetId != 1 || r.SenseInfoLength != 24 || r.TimeOut != 16 || r.CdbLength == 0 || r.CdbLength > 16)
    LayoutErrors.push_back("request fields");
  if (r.Buffer == nullptr && r.TransferLength > 0) LayoutErrors.push_back("no data buffer");

  TCommand command{
      base::BytesToHex(std::span<const std::uint8_t>(r.Cdb, r.CdbLength)), r.DataIn == 1, r.TransferLength, {}};
  if (!command.DataIn && r.Buffer)
    command.Content = base::BytesToHex(std::span<const std::uint8_t>(r.Buffer, r.TransferLength));
  Trace.push_back(command);
  if (FailFromCommand >= 0 && index >= FailFromCommand) return false;
  if (index == CheckConditionAt) {
    *r.ScsiStatus = kCheckCondition;
  } else if (command.DataIn) {
    const std::vector<std::uint8_t> reply = Reply(command.Cdb, r.TransferLength);
    if (r.Buffer) std::memcpy(r.Buffer, reply.data(), reply.size());
  } else if (RejectedWrites.count(command.Cdb)) {
    *r.ScsiStatus = kCheckCondition;
  }
  return true;
}

bool TSimulatedTaxDisk::WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (FileWritesFail) return false;
  WrittenFiles[path] = bytes;
  return true;
}

std::string TSimulatedTaxDisk::TraceText() const {
  std::ostringstream text;
  for (const TCommand& c : Trace) text << c.Cdb << (c.DataIn ? " in " : " out ") << c.Length << "\n";
  return text.str();
}

}  // namespace tax_disk
