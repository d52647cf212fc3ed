#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace disk_client {

// One command of a disk read-out as it is recorded in the disk image.
struct TDiskRecord {
  std::string Command;
  std::string Content;
  // The reply of the disk when it is not powered, or empty.
  std::string ContentUnPower;
  std::int32_t ContentLength = 0;
  // A status read ("FCFFCCBC53E1AA") followed the command.
  bool AAPadding = false;
  std::string AAResult;
  bool NeedPowered = false;
};

// The records and detail blocks of one read-out, and their XML text. The
// text is the upload's content and the host's digest is taken of it, so it
// is written byte for byte as the server expects.
class TMyFakeTaxDisk {
 public:
  void AddRecord(std::string command, std::int32_t contentLength, std::string content, std::string contentUnPower,
                 bool aaPadding, std::string aaResult, bool needPowered);
  void AddDetail(std::string block);
  std::string ToXml() const;

  const std::vector<TDiskRecord>& Records() const { return FRecords; }
  const std::vector<std::string>& Details() const { return FDetails; }

 private:
  std::vector<TDiskRecord> FRecords;
  std::vector<std::string> FDetails;
};

const char* BoolToText(bool value);

}  // namespace disk_client
