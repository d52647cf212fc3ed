#include "pdf/reader/document.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include "pdf/reader/cipher_facility.h"
#include "pdf/reader/number_text.h"
#include "pdf/reader/page_tree.h"
#include "pdf/reader/raw_analyser.h"
#include "pdf/reader/structure.h"
#include "pdf/reader/xref_reader.h"

namespace pdf::reader {
namespace {

constexpr std::size_t kHeaderWindow = 1024;
constexpr std::size_t kObjCheckWindow = 16;

// The window in which an entry's "obj" must lie; headers with long numbers
// ("2147483647 0 obj") need more than the usual 16 bytes.
std::size_t ObjCheckWindow(int objectNumber, int generation) {
  std::size_t header = std::to_string(objectNumber).size() + std::to_string(generation).size() + 6;
  return std::max(kObjCheckWindow, header + 1);
}

// The object number that an entry's text starts with, read as an object is
// loaded: past anything but digits, within `window` bytes.
std::optional<std::int64_t> HeaderNumberAt(std::string_view file, std::size_t offset, std::size_t window) {
  std::string_view text = file.substr(offset, window);
  std::size_t at = 0;
  while (at < text.size() && (text[at] < '0' || text[at] > '9')) ++at;
  std::size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == at || end - at > 10) return std::nullopt;
  return std::stoll(std::string(text.substr(at, end - at)));
}

bool IsVersionChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

std::string VersionAt(std::string_view bytes, std::size_t at) {
  std::string version;
  for (std::size_t i = at; i < bytes.size() && i < at + 10 && IsVersionChar(bytes[i]); ++i) version += bytes[i];
  return version;
}

// An /ID of a new document: MD5 of the current time's text.
std::string NewDocumentId() {
  double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  return Md5(FloatToText(now));
}

}  // namespace

TPDFDocument::TPDFDocument() : FStructure(std::make_unique<TPDFStructure>()) {
  FStructure->OnLookup = [this](const TPDFIndRef&, int number, int generation) {
    return LookupObject(number, generation);
  };
  FStructure->OnRegister = [this](TPDFObject& object) {
    TPDFIndObj* entry = AddIndirectObject(object);
    return std::make_pair(entry->ObjectNumber, entry->Generation);
  };
  Reset();
}

TPDFDocument::~TPDFDocument() {
  // The page tree refers to objects of the structure: it goes first.
  FPageTree.reset();
}

void TPDFDocument::ClearTable() {
  FObjects.clear();
  FIndex.clear();
  FObjectStreams.clear();
  FEntries.clear();
  FRecorded.Clear();
  FSections.clear();
  FHighestSeen = 0;
  FHaveTrailer = false;
  FStreamsUnindexed = false;
}

void TPDFDocument::Reset() {
  FPageTree.reset();
  ClearTable();
  FStructure->Reset();
  FTrailer = FStructure->NewDictionary();
  FFile.clear();
  FVersion.clear();
  FLinearized = false;
  FRebuilt = false;
  FEncryption = TPDFEncryptionState{};
  FPageTree = std::make_unique<TPDFPageTree>(nullptr);
}

TPDFDocument::TLoadResult TPDFDocument::LoadDocument(std::string fileBytes, std::u16string_view password) {
  try {
    Reset();
    FFile = std::move(fileBytes);
    TLoadResult result = Parse();
    std::size_t header = FFile.find("%PDF-", 1);
    if (result == kFailed && header != std::string::npos) {
      std::string rest = FFile.substr(header);
      Reset();
      FFile = std::move(rest);
      result = Parse();
    }
    if (result == kLoaded) {
      // Passwords only after the table is known: the empty one first.
      if (FTrailer->GetValue("Encrypt")) {
        auto* encrypt = FTrailer->GetValue("Encrypt");
        if (encrypt->Kind() == TPDFKind::Dictionary || encrypt->Kind() == TPDFKind::IndRef) {
          FEncryption.EmptyPasswordWorks = TryPassword(u"");
          if (!TryPassword(password)) result = kNoPassword;
          if (result == kLoaded && FStreamsUnindexed) IndexObjectStreams();
        }
      }
    }
    if (result == kLoaded && !GetPagesRoot()) result = kFailed;
    if (result != kLoaded) {
      Reset();
      return result;
    }
    FPageTree = std::make_unique<TPDFPageTree>(GetPagesRoot());
    DetectLinearization();
    return kLoaded;
  } catch (const std::exception&) {
    Reset();
    return kFailed;
  }
}

TPDFDocument::THeader TPDFDocument::ReadHeader() {
  std::string_view head = std::string_view(FFile).substr(0, kHeaderWindow);
  std::size_t at = head.find("%PDF-");
  if (at != std::string_view::npos) {
    FVersion = VersionAt(FFile, at + 5);
  } else {
    at = head.find("%!PS-Adobe-");
    std::size_t pdf = at == std::string_view::npos ? at : std::string_view(FFile).substr(at + 11, 20).find("PDF-");
    if (pdf == std::string_view::npos) return THeader::Missing;
    FVersion = VersionAt(FFile, at + 11 + pdf + 4);
  }
  return IsPDFNumberText(FVersion) ? THeader::Valid : THeader::Invalid;
}

TPDFDocument::TLoadResult TPDFDocument::Parse() {
  THeader header = ReadHeader();
  if (header == THeader::Invalid) return kFailed;
  ReadCrossReference();
  if (!FHaveTrailer) return kFailed;
  // A file that lost its header line still opens when the rest of it holds
  // a document, as readers commonly allow.
  if (header == THeader::Missing && !GetPagesRoot()) return kFailed;
  return kLoaded;
}

void TPDFDocument::SetTrailerFrom(std::string_view text) {
  auto* dictionary = As<TPDFDictionary>(FStructure->ParseObject(text));
  if (!dictionary) return;
  for (std::string_view key : {"Prev", "Type", "W", "Index", "Length", "Filter"}) dictionary->RemoveEntry(key);
  FTrailer = dictionary;
  FHaveTrailer = true;
}

void TPDFDocument::ReadCrossReference() {
  TPDFXRefReader reader(FFile);
  reader.OnEntry = [this](std::int64_t number, std::int64_t second, char type, std::int64_t offset) {
    if (number < 0 || number > std::numeric_limits<int>::max()) return;
    FHighestSeen = std::max(FHighestSeen, number);
    if (type != 'n' && type != 'c') return;
    if (!FRecorded.Add(static_cast<std::uint32_t>(number))) return;
    TXRefEntry entry;
    entry.ObjectNumber = static_cast<int>(number);
    entry.InUse = true;
    if (type == 'n') {
      entry.Generation = static_cast<int>(std::clamp<std::int64_t>(second, -1, std::numeric_limits<int>::max()));
      entry.Offset = offset;
    } else {
      entry.Compressed = true;
      entry.StreamNumber = static_cast<int>(std::clamp<std::int64_t>(offset, -1, std::numeric_limits<int>::max()));
      entry.StreamIndex = static_cast<int>(std::clamp<std::int64_t>(second, -1, std::numeric_limits<int>::max()));
    }
    FEntries.push_back(entry);
  };
  reader.OnTrailer = [this](const std::string& text) {
    if (!FHaveTrailer) SetTrailerFrom(text);
  };
  reader.OnSection = [this](std::int64_t offset) {
    if (offset >= 0) {
      FSections.push_back(offset);
    } else {
      auto found = std::find(FSections.begin(), FSections.end(), -offset);
      if (found != FSections.end()) *found = 0;
    }
  };
  bool ok = reader.ReadSectionAt(reader.FindStartXRef());

  // Tables numbered from 1 instead of 0 are shifted down.
  if (!FEntries.empty()) {
    const TXRefEntry& first = FEntries.front();
    auto* size = As<TPDFNumeric>(FTrailer->GetValue("Size"));
    if (first.ObjectNumber == 2 && !first.Compressed && size &&
        size->GetRoundedValue() == static_cast<std::int64_t>(FEntries.size()) + 1 && first.Offset >= 0 &&
        std::string_view(FFile).substr(static_cast<std::size_t>(std::min<std::int64_t>(first.Offset, FFile.size())),
                                       7) == "1 0 obj") {
      for (TXRefEntry& entry : FEntries) --entry.ObjectNumber;
    }
  }
  if (!ok || !BuildObjectTable()) Rebuild();
}

bool TPDFDocument::BuildObjectTable() {
  FObjects.clear();
  FIndex.clear();
  const std::int64_t size = static_cast<std::int64_t>(FFile.size());
  std::vector<std::int64_t> keys(FSections);
  bool anyPlaced = false;
  for (const TXRefEntry& entry : FEntries) {
    if (!entry.InUse) continue;
    if (!entry.Compressed) keys.push_back(entry.Offset);
    if (entry.Compressed || entry.Offset == 0) continue;
    if (entry.Offset < 0 || entry.Offset >= size) return false;
    std::size_t from = static_cast<std::size_t>(entry.Offset > 0 ? entry.Offset - 1 : 0);
    std::size_t window = ObjCheckWindow(entry.ObjectNumber, entry.Generation);
    if (std::string_view(FFile).substr(from, window).find("obj") == std::string_view::npos) return false;
    // A table that names other objects than the file holds there (an old
    // table left inside an update, one numbered from 1) is not used.
    if (HeaderNumberAt(FFile, static_cast<std::size_t>(entry.Offset), window) != entry.ObjectNumber) return false;
    anyPlaced = true;
  }
  if (!anyPlaced) return false;
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

  std::vector<const TXRefEntry*> ordered;
  for (const TXRefEntry& entry : FEntries)
    if (entry.InUse && entry.Generation >= 0) ordered.push_back(&entry);
  std::stable_sort(ordered.begin(), ordered.end(), [](const TXRefEntry* a, const TXRefEntry* b) {
    std::int64_t left = a->Compressed ? 0 : a->Offset;
    std::int64_t right = b->Compressed ? 0 : b->Offset;
    if (left != right) return left < right;
    return a->ObjectNumber < b->ObjectNumber;
  });
  for (const TXRefEntry* entry : ordered) {
    auto object = std::make_unique<TPDFIndObj>(*this, entry->ObjectNumber, entry->Generation);
    object->Compressed = entry->Compressed;
    object->StreamNumber = entry->StreamNumber;
    object->StreamIndex = entry->StreamIndex;
    if (!entry->Compressed) {
      object->Offset = entry->Offset;
      auto next = std::upper_bound(keys.begin(), keys.end(), entry->Offset);
      object->Length = (next == keys.end() ? size : *next) - entry->Offset;
    }
    // Among repeated numbers the one latest in the file wins: an amended
    // object must not show its old content.
    auto [slot, inserted] = FIndex.emplace(object->ObjectNumber, object.get());
    if (!inserted && slot->second->Offset <= object->Offset) slot->second = object.get();
    FObjects.push_back(std::move(object));
  }
  return true;
}

void TPDFDocument::Rebuild() {
  TPDFRawAnalyser analyser;
  analyser.Analyse(FFile);
  FEntries.clear();
  FSections.clear();
  for (int i = 0; i < analyser.GetCount(); ++i) {
    TXRefEntry entry;
    entry.ObjectNumber = analyser.GetObjectNumber(i);
    entry.Generation = analyser.GetGeneration(i);
    entry.Offset = analyser.GetLocation(i);
    entry.InUse = true;
    if (entry.ObjectNumber >= 0) FEntries.push_back(entry);
  }
  if (!analyser.TrailerText().empty()) {
    auto* dictionary = As<TPDFDictionary>(FStructure->ParseObject(analyser.TrailerText()));
    if (dictionary) {
      FHaveTrailer = false;
      SetTrailerFrom(analyser.TrailerText());
    }
  }
  FRebuilt = true;
  BuildObjectTable();
  if (!FHaveTrailer) TrailerFromXRefStream();
  // An encrypted file's object streams can be read only once its key is known.
  if (FHaveTrailer && FTrailer->GetValue("Encrypt"))
    FStreamsUnindexed = true;
  else
    IndexObjectStreams();
  if (!FHaveTrailer || !As<TPDFDictionary>(FTrailer->GetValue("Root", true))) RecoverTrailer();
}

void TPDFDocument::IndexObjectStreams() {
  FStreamsUnindexed = false;
  std::vector<TPDFIndObj*> containers;
  for (const auto& object : FObjects) {
    if (object->Compressed || GetIndObj(object->ObjectNumber) != object.get()) continue;
    std::string_view text = std::string_view(FFile).substr(static_cast<std::size_t>(object->Offset),
                                                           static_cast<std::size_t>(object->Length));
    if (text.find("/ObjStm") != std::string_view::npos) containers.push_back(object.get());
  }
  for (TPDFIndObj* container : containers) {
    auto* stream = As<TPDFStream>(container->GetObject());
    if (!stream || stream->Dictionary().GetTypeName() != "ObjStm") continue;
    const TPDFObjectStream* holder = ObjectStreamHolder(*stream);
    if (!holder->Index) continue;
    const std::int64_t count = std::min<std::int64_t>(holder->Count, holder->Index->GetCount() / 2);
    for (std::int64_t k = 0; k < count; ++k) {
      auto* number = As<TPDFNumeric>(holder->Index->GetItem(static_cast<int>(2 * k)));
      if (!number) continue;
      const std::int64_t value = number->GetRoundedValue();
      if (value < 0 || value > std::numeric_limits<int>::max()) continue;
      // An object also written at the top level keeps that copy; among
      // object streams, the one latest in the file holds the newest copy.
      if (TPDFIndObj* known = GetIndObj(static_cast<int>(value)); known && !known->Compressed) continue;
      auto object = std::make_unique<TPDFIndObj>(*this, static_cast<int>(value), 0);
      object->Compressed = true;
      object->StreamNumber = container->ObjectNumber;
      object->StreamIndex = static_cast<int>(k);
      FIndex[object->ObjectNumber] = object.get();
      FObjects.push_back(std::move(object));
    }
  }
}

// A file whose cross-reference streams were not reached (its end is cut
// off) and that has no "trailer": the newest such stream's dictionary is
// the trailer, as it would have been, with the /Encrypt and /ID that an
// encrypted file needs.
void TPDFDocument::TrailerFromXRefStream() {
  for (auto object = FObjects.rbegin(); object != FObjects.rend(); ++object) {
    if ((*object)->Compressed || (*object)->Offset < 0 || (*object)->Offset >= static_cast<std::int64_t>(FFile.size()))
      continue;
    std::string_view text = std::string_view(FFile).substr(static_cast<std::size_t>((*object)->Offset),
                                                           static_cast<std::size_t>((*object)->Length));
    std::size_t keyword = text.find("obj");
    if (keyword == std::string_view::npos || text.find("/XRef") == std::string_view::npos) continue;
    TPDFStructure scratch;
    std::size_t consumed = 0;
    auto* dictionary = As<TPDFDictionary>(scratch.ParseObjectAt(text.substr(keyword + 3), consumed));
    if (!dictionary || dictionary->GetTypeName() != "XRef") continue;
    SetTrailerFrom(dictionary->ToText());
    return;
  }
}

void TPDFDocument::RecoverTrailer() {
  // A damaged file without a usable trailer: the last catalog in the file
  // serves as the root, as a reader would expect.
  // A catalog at the top level is preferred to one in an object stream.
  TPDFIndObj* catalog = nullptr;
  for (const auto& object : FObjects) {
    std::string compressed = object->Compressed ? CompressedObjectText(*object) : std::string();
    std::string_view text = object->Compressed
                                ? std::string_view(compressed)
                                : std::string_view(FFile).substr(static_cast<std::size_t>(object->Offset),
                                                                 static_cast<std::size_t>(object->Length));
    if (text.find("/Catalog") == std::string_view::npos) continue;
    auto* dictionary = As<TPDFDictionary>(object->GetObject());
    if (dictionary && dictionary->GetTypeName() == "Catalog" &&
        (!catalog || (catalog->Compressed && !object->Compressed) ||
         (catalog->Compressed == object->Compressed && catalog->Offset < object->Offset)))
      catalog = object.get();
  }
  if (!catalog) return;
  if (!FHaveTrailer) FTrailer = FStructure->NewDictionary();
  FTrailer->SetValue("Root", FStructure->NewIndRef(catalog->ObjectNumber, catalog->Generation));
  FHaveTrailer = true;
}

void TPDFDocument::DetectLinearization() {
  std::string_view head = std::string_view(FFile).substr(0, kHeaderWindow);
  std::size_t marker = head.find("/Linearized");
  if (marker == std::string_view::npos) return;
  std::size_t obj = head.find(" obj");
  if (obj == std::string_view::npos) return;
  // The two numbers written before the first " obj".
  std::size_t end = obj;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto back = [&](auto test) {
    while (end > 0 && test(head[end - 1])) --end;
  };
  auto isSpace = [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0; };
  std::size_t generationEnd = end;
  back(isDigit);
  std::string_view generation = head.substr(end, generationEnd - end);
  back(isSpace);
  std::size_t numberEnd = end;
  back(isDigit);
  std::string_view number = head.substr(end, numberEnd - end);
  if (number.empty() || generation.empty()) return;
  TPDFIndObj* entry = GetIndObj(TextToIntDef(number, -1));
  if (!entry || entry->Generation != TextToIntDef(generation, -1)) return;
  auto* dictionary = As<TPDFDictionary>(entry->GetObject());
  if (!dictionary || dictionary->IndexOfKey("Linearized") < 0) return;
  FLinearized = true;
  dictionary->Clear();
}

TPDFIndObj* TPDFDocument::GetIndObj(int objectNumber) const {
  auto found = FIndex.find(objectNumber);
  return found == FIndex.end() ? nullptr : found->second;
}

TPDFObject* TPDFDocument::LookupObject(int objectNumber, int) {
  TPDFIndObj* entry = GetIndObj(objectNumber);
  return entry ? entry->GetObject() : nullptr;
}

int TPDFDocument::HighestObjectNumber() const { return FIndex.empty() ? 0 : FIndex.rbegin()->first; }

int TPDFDocument::NextObjectNumber() const {
  int highest = HighestObjectNumber();
  if (highest < std::numeric_limits<int>::max()) return highest + 1;
  // A file that used the largest number: the first gap below it serves.
  int expected = 1;
  for (const auto& [number, entry] : FIndex) {
    if (number > expected) break;
    if (number == expected) ++expected;
  }
  return expected;
}

TPDFIndObj* TPDFDocument::AddIndirectObject(TPDFObject& object) {
  const int number = NextObjectNumber();
  const int highest = HighestObjectNumber();
  auto* size = As<TPDFNumeric>(FTrailer->GetValue("Size"));
  if (!size) {
    size = FStructure->NewNumeric(1);
    FTrailer->SetValue("Size", size);
  }
  size->SetValue(static_cast<double>(std::max(highest, number)) + 1);
  object.SetIndirect(number, 0);
  auto entry = std::make_unique<TPDFIndObj>(*this, number, 0);
  entry->Loaded = true;
  entry->Decrypted = true;
  entry->Object = &object;
  TPDFIndObj* raw = entry.get();
  FIndex[raw->ObjectNumber] = raw;
  FObjects.push_back(std::move(entry));
  return raw;
}

TPDFIndRef* TPDFDocument::AddIndirectRef(TPDFObject& object) {
  TPDFIndObj* entry = AddIndirectObject(object);
  return FStructure->NewIndRef(entry->ObjectNumber, entry->Generation);
}

TPDFDictionary* TPDFDocument::GetRoot() {
  if (auto* root = FTrailer->Get<TPDFDictionary>("Root")) return root;
  auto* root = FStructure->NewDictionary();
  FTrailer->SetValue("Root", AddIndirectRef(*root));
  return root;
}

TPDFDictionary* TPDFDocument::GetInfo() {
  if (auto* info = FTrailer->Get<TPDFDictionary>("Info")) return info;
  auto* info = FStructure->NewDictionary();
  FTrailer->SetValue("Info", AddIndirectRef(*info));
  return info;
}

TPDFDictionary* TPDFDocument::GetPagesRoot() {
  auto* root = FTrailer->Get<TPDFDictionary>("Root");
  return root ? root->Get<TPDFDictionary>("Pages") : nullptr;
}

void TPDFDocument::SetInfoString(std::string_view name, std::string bytes) {
  TPDFDictionary* info = GetInfo();
  TPDFObject* value = info->GetValue(name, true);
  if (auto* text = As<TPDFString>(value)) {
    text->SetValue(std::move(bytes));
    return;
  }
  if (auto* stream = As<TPDFStream>(value)) stream->SetData({}, false);
  info->SetValue(name, FStructure->NewString(std::move(bytes), TPDFString::TForm::Literal));
}

std::string TPDFDocument::GetXMPMetadata() {
  auto* stream = GetRoot()->Get<TPDFStream>("Metadata");
  if (!stream) return {};
  const TPDFDictionary& dictionary = stream->Dictionary();
  std::string subtype = dictionary.GetString("Subtype");
  if (subtype.empty()) subtype = dictionary.GetString("SubType");
  if (dictionary.GetTypeName() != "Metadata" || subtype != "XML") return {};
  return stream->GetDecodedData();
}

bool TPDFDocument::CreateBlankDocument() {
  Reset();
  FVersion = "1.4";
  auto& s = *FStructure;
  auto* pages = s.NewDictionary();
  pages->SetValue("Type", s.NewName("Pages"));
  pages->SetValue("Count", s.NewNumeric(1));
  TPDFIndRef* pagesRef = AddIndirectRef(*pages);
  auto* page = s.NewDictionary();
  page->SetValue("Type", s.NewName("Page"));
  page->SetValue("Parent", s.NewIndRef(pagesRef->RefNumber(), pagesRef->RefGeneration()));
  const int box[] = {0, 0, 612, 792};
  page->SetValue("MediaBox", s.NewArrayOfIntegers(box));
  page->SetValue("CropBox", s.NewArrayOfIntegers(box));
  auto* resources = s.NewDictionary();
  auto* procSet = s.NewArray();
  for (const char* name : {"PDF", "Text", "ImageB", "ImageC", "ImageI"}) procSet->Add(s.GetCommonName(name));
  resources->SetValue("ProcSet", procSet);
  page->SetValue("Resources", resources);
  auto* kids = s.NewArray();
  kids->Add(AddIndirectRef(*page));
  pages->SetValue("Kids", kids);
  auto* catalog = s.NewDictionary();
  catalog->SetValue("Type", s.NewName("Catalog"));
  catalog->SetValue("Pages", pagesRef);
  FTrailer->SetValue("Root", AddIndirectRef(*catalog));
  FTrailer->SetValue("Info", AddIndirectRef(*s.NewDictionary()));
  std::string id = NewDocumentId();
  auto* ids = s.NewArray();
  ids->Add(s.NewString(id, TPDFString::TForm::Hexadecimal));
  ids->Add(s.NewString(id, TPDFString::TForm::Hexadecimal));
  FTrailer->SetValue("ID", ids);
  FPageTree = std::make_unique<TPDFPageTree>(pages);
  return true;
}

}  // namespace pdf::reader
