#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace disk_client {

// The direct SCSI pass-through request of the storage driver, followed by a
// filler and the sense buffer; one block is the input and the output. In a
// 32-bit process it is 80 bytes: request 0-43, filler 44-47, sense 48-79.
struct TPassThroughRequest {
  std::uint16_t Length;
  std::uint8_t ScsiStatus;
  std::uint8_t PathId;
  std::uint8_t TargetId;
  std::uint8_t Lun;
  std::uint8_t CdbLength;
  std::uint8_t SenseInfoLength;
  std::uint8_t DataIn;
  std::uint32_t DataTransferLength;
  std::uint32_t TimeOutValue;
  void* DataBuffer;
  std::uint32_t SenseInfoOffset;
  std::uint8_t Cdb[16];
};

struct TPassThroughBlock {
  TPassThroughRequest Request;
  std::uint32_t Filler;
  std::uint8_t Sense[32];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(TPassThroughRequest) == 44 && offsetof(TPassThroughBlock, Sense) == 48 &&
              sizeof(TPassThroughBlock) == 80);
#endif

inline constexpr std::uint32_t kIoctlScsiPassThroughDirect = 0x4D014;
inline constexpr std::uint8_t kTargetId = 1;
inline constexpr std::uint8_t kSenseInfoLength = 24;
inline constexpr std::uint32_t kTimeOutSeconds = 16;

enum class TDirection { Read, Write };

// A request for the command bytes (at most 16) moving n bytes through buffer.
TPassThroughBlock BuildPassThrough(std::span<const std::uint8_t> cdb, TDirection direction, std::uint32_t length,
                                   void* buffer);

}  // namespace disk_client
