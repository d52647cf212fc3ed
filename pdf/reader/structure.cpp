#include "pdf/reader/structure.h"

#include <algorithm>

#include "pdf/reader/text_helpers.h"

namespace pdf::reader {
namespace {

constexpr std::string_view kCommonNames =
    "[MediaBox][Length][CropBox][Type][Subtype][Name][Pages][Page][Parent][Font][Contents][BaseFont][PDF][Text]"
    "[ImageB][ImageC][ImageI][Resources][ProcSet][ExtGState][Type1][TrueType][WinAnsiEncoding][Filter]"
    "[FlateDecode][Annot][URI][Goto][XYZ][iKVO][Tovel]";

// Lookups that load further objects (a /Length held in another object, an
// object stream) nest; deeper chains answer nothing.
constexpr int kMaxLookupDepth = 48;

}  // namespace

TPDFStructure::TPDFStructure() { Reset(); }

TPDFStructure::~TPDFStructure() { FreeAll(); }

void TPDFStructure::FreeAll() {
  // Objects hold no pointers that their destructors follow, so any order works.
  FObjects.clear();
  FNames.clear();
  FReleased = 0;
}

void TPDFStructure::Reset() {
  FDecimals = 4;
  FreeAll();
  ++FNameEpoch;
}

template <class T, class... A>
T* TPDFStructure::Make(A&&... arguments) {
  auto object = std::make_unique<T>(*this, std::forward<A>(arguments)...);
  T* raw = object.get();
  Register(std::move(object));
  return raw;
}

void TPDFStructure::Register(std::unique_ptr<TPDFObject> object) {
  object->FSlot = FObjects.size();
  if (auto* name = As<TPDFName>(object.get())) FNames[name->GetValue()].push_back(name);
  FObjects.push_back(std::move(object));
}

TPDFNull* TPDFStructure::NewNull() { return Make<TPDFNull>(); }
TPDFBoolean* TPDFStructure::NewBoolean(bool value) { return Make<TPDFBoolean>(value); }
TPDFNumeric* TPDFStructure::NewNumeric(double value) { return Make<TPDFNumeric>(value); }
TPDFName* TPDFStructure::NewName(std::string text) { return Make<TPDFName>(std::move(text)); }
TPDFString* TPDFStructure::NewString(std::string bytes, TPDFString::TForm form) {
  return Make<TPDFString>(std::move(bytes), form);
}
TPDFArray* TPDFStructure::NewArray() { return Make<TPDFArray>(); }
TPDFDictionary* TPDFStructure::NewDictionary() { return Make<TPDFDictionary>(); }
TPDFIndRef* TPDFStructure::NewIndRef(int objectNumber, int generation) {
  return Make<TPDFIndRef>(objectNumber, generation);
}

TPDFStream* TPDFStructure::NewStream(std::string bytes, bool compress) {
  auto* stream = Make<TPDFStream>();
  stream->SetData(std::move(bytes), compress);
  return stream;
}

TPDFArray* TPDFStructure::NewArrayOfObjects(std::span<TPDFObject* const> objects) {
  auto* array = NewArray();
  for (auto* object : objects) array->Add(object);
  return array;
}

TPDFArray* TPDFStructure::NewArrayOfIntegers(std::span<const int> values) {
  auto* array = NewArray();
  for (int value : values) array->Add(NewNumeric(value));
  return array;
}

TPDFArray* TPDFStructure::NewArrayOfNumbers(std::span<const double> values) {
  auto* array = NewArray();
  for (double value : values) array->Add(NewNumeric(value));
  return array;
}

void TPDFStructure::ReleaseObject(TPDFObject* object) {
  if (!object || object->FOwner != this) return;
  if (object->FSlot >= FObjects.size() || FObjects[object->FSlot].get() != object) return;
  if (auto* name = As<TPDFName>(object)) {
    if (name->IsShared()) return;
  }
  if (object->FHolders > 0) return;
  object->DropChildren();
  if (auto* name = As<TPDFName>(object)) {
    auto found = FNames.find(name->GetValue());
    if (found != FNames.end()) {
      std::erase(found->second, name);
      if (found->second.empty()) FNames.erase(found);
    }
  }
  FObjects[object->FSlot].reset();
  ++FReleased;
  if (FReleased > 1024 && FReleased > FObjects.size() / 2) Compact();
}

void TPDFStructure::Compact() {
  std::erase_if(FObjects, [](const auto& object) { return !object; });
  for (std::size_t i = 0; i < FObjects.size(); ++i) FObjects[i]->FSlot = i;
  FReleased = 0;
}

void TPDFStructure::NameRenamed(TPDFName& name, const std::string& oldText) {
  ++FNameEpoch;
  if (name.FSlot >= FObjects.size() || FObjects[name.FSlot].get() != &name) return;
  auto found = FNames.find(oldText);
  if (found != FNames.end()) {
    std::erase(found->second, &name);
    if (found->second.empty()) FNames.erase(found);
  }
  auto& list = FNames[name.GetValue()];
  auto at = std::lower_bound(list.begin(), list.end(), &name,
                             [](const TPDFName* a, const TPDFName* b) { return a->FSlot < b->FSlot; });
  list.insert(at, &name);
}

bool TPDFStructure::IsCommonName(std::string_view text) {
  for (std::size_t at = kCommonNames.find(text); at != std::string_view::npos; at = kCommonNames.find(text, at + 1)) {
    std::size_t end = at + text.size();
    if (at > 0 && kCommonNames[at - 1] == '[' && end < kCommonNames.size() && kCommonNames[end] == ']') return true;
  }
  return false;
}

TPDFName* TPDFStructure::GetCommonName(std::string_view text) {
  TPDFName* name = IsCommonName(text) ? FindName(text) : nullptr;
  if (!name) name = NewName(std::string(text));
  name->SetShared(true);
  return name;
}

TPDFName* TPDFStructure::FindName(std::string_view text) const {
  auto found = FNames.find(std::string(text));
  return found == FNames.end() || found->second.empty() ? nullptr : found->second.front();
}

std::optional<std::pair<int, int>> TPDFStructure::MakeIndirect(TPDFObject& object) {
  if (!OnRegister) return std::nullopt;
  return OnRegister(object);
}

TPDFIndRef* TPDFStructure::NewIndirectRef(TPDFObject& object) {
  auto numbers = MakeIndirect(object);
  if (!numbers) return nullptr;
  return NewIndRef(numbers->first, numbers->second);
}

TPDFObject* TPDFStructure::Lookup(const TPDFIndRef& reference) {
  if (!OnLookup || FLookupDepth >= kMaxLookupDepth) return nullptr;
  ++FLookupDepth;
  struct TLeave {
    int& Depth;
    ~TLeave() { --Depth; }
  } leave{FLookupDepth};
  return OnLookup(reference, reference.RefNumber(), reference.RefGeneration());
}

}  // namespace pdf::reader
