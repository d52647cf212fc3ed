#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace card_client {

// Kinds of file-system node; the numbers are those the card XML names.
enum class TNodeType : std::uint8_t {
  Unknown = 0,
  MasterFile = 1,
  Directory = 2,
  BinaryFile = 3,
  RecordFile = 4,
  BinaryData = 5,
  RecordData = 6,
};

inline constexpr std::uint16_t kMasterFileId = 0x3F00;

// ISO 7816-4 status words the image answers with.
namespace image_status {
inline constexpr std::uint16_t kOk = 0x9000;
inline constexpr std::uint16_t kFileNotFound = 0x6A82;
inline constexpr std::uint16_t kNoSuchFile = 0x6A00;
inline constexpr std::uint16_t kWrongFileType = 0x6981;
inline constexpr std::uint16_t kRecordNotFound = 0x6A83;
}  // namespace image_status

// One node of the card image. Parent and root are plain references into the
// tree that owns this node; the master file refers to itself.
class TMySimCardObject {
 public:
  TMySimCardObject(TNodeType type, std::uint16_t fid, TMySimCardObject* root, TMySimCardObject* parent);

  TNodeType Type() const { return FType; }
  std::uint16_t Fid() const { return FFid; }
  std::uint8_t Level() const { return FLevel; }
  TMySimCardObject& Parent() const { return *FParent; }
  const std::string& Data() const { return FData; }
  void SetData(std::string data) { FData = std::move(data); }
  bool IsElementaryFile() const { return FType == TNodeType::BinaryFile || FType == TNodeType::RecordFile; }

  const std::vector<std::unique_ptr<TMySimCardObject>>& Children() const { return FChildren; }
  TMySimCardObject& AddChild(TNodeType type, std::uint16_t fid);
  TMySimCardObject* FirstChild(std::uint16_t fid) const;
  void ClearChildren() { FChildren.clear(); }

  // Master file only: every directory added anywhere, in order of addition.
  std::vector<TMySimCardObject*>& Directories() { return FDirectories; }

  void AppendXml(std::string& out) const;

 private:
  TNodeType FType;
  std::uint16_t FFid;
  std::uint8_t FLevel = 0;
  TMySimCardObject* FRoot;
  TMySimCardObject* FParent;
  std::string FData;
  std::vector<std::unique_ptr<TMySimCardObject>> FChildren;
  std::vector<TMySimCardObject*> FDirectories;
};

// The in-memory copy of the card's file system that the operator fills as it
// reads. It answers like the card, so each answer can be stored where the
// card keeps it, and it writes the card XML that is digested and uploaded.
class TMySimCard {
 public:
  TMySimCard();

  std::uint16_t SelectFile(std::uint16_t fid);
  void AddDirectory(std::uint16_t fid) { AddNode(TNodeType::Directory, fid); }
  void AddBinaryFile(std::uint16_t fid) { AddNode(TNodeType::BinaryFile, fid); }
  void AddRecordFile(std::uint16_t fid) { AddNode(TNodeType::RecordFile, fid); }
  std::uint16_t ReadRecord(std::uint16_t fid, int record, std::string& data) const;
  std::uint16_t UpdateRecord(std::uint16_t fid, int record, std::string_view data);
  // Offset and length in bytes; data is hexadecimal text.
  std::uint16_t UpdateBinary(std::uint16_t fid, std::size_t offset, std::string_view data, std::size_t length);
  // Drops every node under the master file; the answer to reset stays.
  void Clear();

  const std::string& AnswerToReset() const { return FAnswerToReset; }
  void SetAnswerToReset(std::string atr) { FAnswerToReset = std::move(atr); }

  // The card XML, byte for byte as the tax server reads it; no line break
  // after the last line.
  std::string ToXml() const;
  // The XML with every line ended by CR LF, as 8-bit text. False when the
  // file could not be written.
  bool SaveToFile(const std::filesystem::path& path) const;

  const TMySimCardObject& MasterFile() const { return *FMasterFile; }
  const TMySimCardObject& CurrentNode() const { return *FCurrentNode; }
  const TMySimCardObject& CurrentDirectory() const { return *FCurrentDirectory; }

 private:
  void AddNode(TNodeType type, std::uint16_t fid);
  TMySimCardObject* FindFile(std::uint16_t fid) const;

  std::unique_ptr<TMySimCardObject> FMasterFile;
  TMySimCardObject* FCurrentNode;
  TMySimCardObject* FCurrentDirectory;
  std::string FAnswerToReset;
};

}  // namespace card_client
