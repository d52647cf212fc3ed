#include "card_client/card_image.h"

#include "platform/file.h"

namespace card_client {

TMySimCardObject::TMySimCardObject(TNodeType type, std::uint16_t fid, TMySimCardObject* root, TMySimCardObject* parent)
    : FType(type), FFid(fid), FRoot(root ? root : this), FParent(parent ? parent : this) {
  if (FParent != this) FLevel = static_cast<std::uint8_t>(FParent->FLevel + 1);
}

TMySimCardObject& TMySimCardObject::AddChild(TNodeType type, std::uint16_t fid) {
  FChildren.push_back(std::make_unique<TMySimCardObject>(type, fid, FRoot, this));
  return *FChildren.back();
}

TMySimCardObject* TMySimCardObject::FirstChild(std::uint16_t fid) const {
  for (const auto& child : FChildren)
    if (child->FFid == fid) return child.get();
  return nullptr;
}

TMySimCard::TMySimCard()
    : FMasterFile(std::make_unique<TMySimCardObject>(TNodeType::MasterFile, kMasterFileId, nullptr, nullptr)),
      FCurrentNode(FMasterFile.get()),
      FCurrentDirectory(FMasterFile.get()) {}

std::uint16_t TMySimCard::SelectFile(std::uint16_t fid) {
  if (fid == kMasterFileId) {
    FCurrentNode = FCurrentDirectory = FMasterFile.get();
    return image_status::kOk;
  }
  if (fid & 0xFF00) {
    for (TMySimCardObject* directory : FMasterFile->Directories())
      if (directory->Fid() == fid) {
        FCurrentNode = FCurrentDirectory = directory;
        return image_status::kOk;
      }
    return image_status::kFileNotFound;
  }
  TMySimCardObject* from = FCurrentNode->IsElementaryFile() ? &FCurrentNode->Parent() : FCurrentNode;
  FCurrentNode = from;
  if (TMySimCardObject* file = from->FirstChild(fid)) {
    FCurrentNode = file;
    return image_status::kOk;
  }
  return image_status::kFileNotFound;
}

void TMySimCard::AddNode(TNodeType type, std::uint16_t fid) {
  if (FCurrentNode->IsElementaryFile()) FCurrentNode = &FCurrentNode->Parent();
  TMySimCardObject& node = FCurrentNode->AddChild(type, fid);
  if (type == TNodeType::Directory) FMasterFile->Directories().push_back(&node);
}

TMySimCardObject* TMySimCard::FindFile(std::uint16_t fid) const {
  for (const auto& child : FCurrentDirectory->Children())
    if (child->IsElementaryFile() && child->Fid() == fid) return child.get();
  return nullptr;
}

std::uint16_t TMySimCard::ReadRecord(std::uint16_t fid, int record, std::string& data) const {
  const TMySimCardObject* file = FindFile(fid);
  if (!file) return image_status::kNoSuchFile;
  if (file->Type() != TNodeType::RecordFile) return image_status::kWrongFileType;
  const auto& records = file->Children();
  if (record < 1 || static_cast<std::size_t>(record) > records.size()) return image_status::kRecordNotFound;
  data = records[record - 1]->Data();
  return image_status::kOk;
}

std::uint16_t TMySimCard::UpdateRecord(std::uint16_t fid, int record, std::string_view data) {
  TMySimCardObject* file = FindFile(fid);
  if (!file) return image_status::kNoSuchFile;
  if (file->Type() != TNodeType::RecordFile) return image_status::kWrongFileType;
  const auto& records = file->Children();
  // Records are numbered in order of arrival: a number beyond the last one
  // appends the next.
  if (record < 1 || static_cast<std::size_t>(record) > records.size())
    file->AddChild(TNodeType::RecordData, static_cast<std::uint16_t>(records.size() + 1)).SetData(std::string(data));
  else
    records[record - 1]->SetData(std::string(data));
  return image_status::kOk;
}

std::uint16_t TMySimCard::UpdateBinary(std::uint16_t fid, std::size_t offset, std::string_view data,
                                       std::size_t length) {
  TMySimCardObject* file = FindFile(fid);
  if (!file) return image_status::kNoSuchFile;
  if (file->Type() != TNodeType::BinaryFile) return image_status::kWrongFileType;
  if (file->Children().empty()) {
    file->AddChild(TNodeType::BinaryData, 1).SetData(std::string(data));
    return image_status::kOk;
  }
  TMySimCardObject& content = *file->Children().front();
  const std::string& present = content.Data();
  const std::size_t size = present.size() / 2;
  std::string updated;
  if (offset > size)
    updated = present + std::string(data);
  else if (offset + length > size)
    updated = present.substr(0, offset * 2) + std::string(data);
  else
    updated = present.substr(0, offset * 2) + std::string(data) + present.substr((offset + length) * 2);
  content.SetData(std::move(updated));
  return image_status::kOk;
}

void TMySimCard::Clear() {
  FMasterFile->ClearChildren();
  FMasterFile->Directories().clear();
  FCurrentNode = FCurrentDirectory = FMasterFile.get();
}

bool TMySimCard::SaveToFile(const std::filesystem::path& path) const {
  return platform::WriteFileText(path, ToXml() + "\r\n");
}

}  // namespace card_client
