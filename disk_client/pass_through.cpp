#include "disk_client/pass_through.h"

#include <algorithm>

namespace disk_client {

TPassThroughBlock BuildPassThrough(std::span<const std::uint8_t> cdb, TDirection direction, std::uint32_t length,
                                   void* buffer) {
  TPassThroughBlock block{};
  TPassThroughRequest& request = block.Request;
  request.Length = sizeof(TPassThroughRequest);
  request.TargetId = kTargetId;
  request.CdbLength = static_cast<std::uint8_t>(std::min<std::size_t>(cdb.size(), sizeof request.Cdb));
  request.SenseInfoLength = kSenseInfoLength;
  request.DataIn = direction == TDirection::Read ? 1 : 0;
  request.DataTransferLength = length;
  request.TimeOutValue = kTimeOutSeconds;
  request.DataBuffer = buffer;
  request.SenseInfoOffset = offsetof(TPassThroughBlock, Sense);
  std::copy_n(cdb.begin(), request.CdbLength, request.Cdb);
  return block;
}

}  // namespace disk_client
