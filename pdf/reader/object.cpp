/*
 * Implements the PDF object kinds: writing them as PDF text, editing containers and releasing
 * object trees. Every object belongs to a TPDFStructure, which looks up references, releases
 * objects and carries the depth count of the release and renumbering walks. A container calls Hold
 * on each child it stores and Drop on each one it lets go, and the two must stay paired, as a held
 * child is not freed under its holder. Writing starts at WriteToString and recurses through the
 * containers' Write with its own depth count.
 */
#include "pdf/reader/object.h"

#include <cmath>
#include <limits>

#include "base/depth_guard.h"
#include "base/rounding.h"
#include "pdf/reader/number_text.h"
#include "pdf/reader/structure.h"

namespace pdf::reader {
namespace {

// Objects built in memory can contain each other; writing and walking stop
// at this depth.
constexpr int kMaxWalkDepth = 256;
// Dictionaries longer than this look keys up through an index.
constexpr std::size_t kIndexedDictionary = 16;

// One level of a walk through containers, counted on the owning structure;
// a walk that would go deeper than the limit stops there.
class TWalkLevel {
 public:
  // Levels 0 to 255 are entered; a refused level leaves the counter alone, so the destructor must
  // not lower it.
  explicit TWalkLevel(TPDFStructure& owner) : FDepth(owner.WalkDepth()), FEntered(FDepth < kMaxWalkDepth) {
    if (FEntered) ++FDepth;
  }
  ~TWalkLevel() {
    if (FEntered) --FDepth;
  }
  TWalkLevel(const TWalkLevel&) = delete;
  TWalkLevel& operator=(const TWalkLevel&) = delete;
  bool Entered() const { return FEntered; }

 private:
  // Declared before FEntered, whose initialiser reads it.
  int& FDepth;
  bool FEntered;
};

bool NameByteNeedsEscape(unsigned char c) {
  switch (c) {
    case '#':
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case 127:
      return true;
    default:
      return c <= 32 || c >= 128;
  }
}

}  // namespace

void TPDFObject::SetIndirect(int objectNumber, int generation) {
  FIndirect = true;
  FObjectNumber = objectNumber;
  FGeneration = generation;
}

void TPDFObject::WriteToString(std::string& out) const {
  int depth = 0;
  std::size_t mark = out.size();
  try {
    Write(out, depth);
  } catch (const base::ETooDeep&) {
    // Rolls back to where this object began, keeping what the caller had already written.
    out.resize(mark);
    out += "null";
  }
}

std::string TPDFObject::ToText() const {
  std::string text;
  WriteToString(text);
  return text;
}

// This object may be freed here, so nothing may touch it afterwards.
void TPDFObject::ReleaseTree() { FOwner->ReleaseObject(this); }
void TPDFObject::OffsetObjectNumbers(int) {}
bool TPDFObject::HasChild(const TPDFObject*) const { return false; }

TPDFObject* Resolved(TPDFObject* object) {
  if (auto* reference = As<TPDFIndRef>(object)) return reference->Resolve();
  return object;
}

// ---- simple kinds ----

void TPDFNull::Write(std::string& out, int&) const { out += "null"; }
void TPDFBoolean::Write(std::string& out, int&) const { out += FValue ? "true" : "false"; }

// Saturates near the 64-bit limits, because converting a larger double would be undefined;
// not-a-number gives 0.
std::int64_t TPDFNumeric::GetRoundedValue() const {
  if (std::isnan(FValue)) return 0;
  if (FValue >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (FValue <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return base::RoundHalfEven(FValue);
}

int TPDFNumeric::GetIntValue() const {
  std::int64_t value = GetRoundedValue();
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

void TPDFNumeric::Write(std::string& out, int&) const { out += FloatToPDFNumber(FValue, Owner().Decimals()); }

void TPDFString::Write(std::string& out, int&) const {
  static const char kHex[] = "0123456789ABCDEF";
  if (FForm == TForm::Hexadecimal) {
    out += '<';
    for (unsigned char c : FValue) {
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    out += '>';
    return;
  }
  out += '(';
  for (char c : FValue) {
    switch (c) {
      case 8:
        out += "\\b";
        break;
      case 9:
        out += "\\t";
        break;
      case 10:
        out += "\\n";
        break;
      case 12:
        out += "\\f";
        break;
      // A raw carriage return inside a literal string would be read back as a line feed.
      case 13:
        out += "\\r";
        break;
      case '(':
        out += "\\(";
        break;
      case ')':
        out += "\\)";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  out += ')';
}

// The owner gets the old text as well, after the new one is in place. Dictionary indexes are keyed
// by name text and rely on the owner's NameEpoch to notice that they are stale.
void TPDFName::SetValue(std::string text) {
  std::string old = std::move(FValue);
  FValue = std::move(text);
  Owner().NameRenamed(*this, old);
}

void TPDFName::Write(std::string& out, int&) const {
  static const char kHex[] = "0123456789ABCDEF";
  out += '/';
  for (unsigned char c : FValue) {
    // The name "A B" is written as "/A#20B".
    if (NameByteNeedsEscape(c)) {
      out += '#';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

void TPDFIndRef::Write(std::string& out, int&) const {
  out += std::to_string(FRefNumber);
  out += ' ';
  out += std::to_string(FRefGeneration);
  out += " R";
}

TPDFObject* TPDFIndRef::Resolve() const { return Owner().Lookup(*this); }

// References are the only kind here that changes; containers just pass the shift on to their
// children.
void TPDFIndRef::OffsetObjectNumbers(int delta) { FRefNumber += delta; }

// ---- array ----

void TPDFArray::Add(TPDFObject* object) {
  if (!object) return;
  Hold(object);
  FItems.push_back(object);
}

TPDFObject* TPDFArray::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return FItems[static_cast<std::size_t>(index)];
}

TPDFObject* TPDFArray::GetResolvedItem(int index) const { return Resolved(GetItem(index)); }

// The item is released while the array still holds it, so the pointer stays valid until Drop, the
// last step.
void TPDFArray::Delete(int index) {
  if (index < 0 || index >= GetCount()) return;
  TPDFObject* item = FItems[static_cast<std::size_t>(index)];
  Owner().ReleaseObject(item);
  FItems.erase(FItems.begin() + index);
  Drop(item);
}

void TPDFArray::ReplaceItem(int index, TPDFObject* object) {
  if (index < 0 || index >= GetCount() || !object) return;
  TPDFObject* old = FItems[static_cast<std::size_t>(index)];
  Owner().ReleaseObject(old);
  Hold(object);
  FItems[static_cast<std::size_t>(index)] = object;
  Drop(old);
}

// Looks at direct items only: a reference to a number makes it false, and an empty array is true.
bool TPDFArray::IsNumeric() const {
  for (auto* item : FItems)
    if (item->Kind() != TPDFKind::Numeric) return false;
  return true;
}

// Compares with the written form, so a name is sought with its slash and a string with its
// delimiters.
bool TPDFArray::ContainsText(std::string_view text) const {
  for (auto* item : FItems)
    if (item->ToText() == text) return true;
  return false;
}

void TPDFArray::ReleaseTree() {
  {
    // The guard ends before this array may be freed.
    TOnPath path(*this);
    if (!path.Entered()) return;
    // Works on a copy, so the loop does not depend on FItems staying unchanged during the release.
    // Only the items themselves are released; containers among them are not walked, unlike in a
    // dictionary.
    for (auto* item : std::vector<TPDFObject*>(FItems)) Owner().ReleaseObject(item);
  }
  Owner().ReleaseObject(this);
}

void TPDFArray::OffsetObjectNumbers(int delta) {
  TOnPath path(*this);
  TWalkLevel level(Owner());
  if (!path.Entered() || !level.Entered()) return;
  for (auto* item : FItems) item->OffsetObjectNumbers(delta);
}

bool TPDFArray::HasChild(const TPDFObject* object) const {
  for (auto* item : FItems)
    if (item == object) return true;
  return false;
}

void TPDFArray::DropChildren() {
  for (auto* item : FItems) Drop(item);
  FItems.clear();
}

void TPDFArray::Write(std::string& out, int& depth) const {
  TOnPath path(*this);
  if (!path.Entered()) {
    out += "null";
    return;
  }
  // Throws ETooDeep past the limit; the nearest enclosing dictionary, or else WriteToString,
  // catches it.
  base::TDepthGuard guard(depth, kMaxWalkDepth);
  out += "[ ";
  // Tracks where the current output line began, which may be before this array. Breaks are added
  // only between items, once a line passes 80 characters, and a child that wrote its own breaks
  // restarts the count.
  std::size_t lineStart = out.rfind('\n');
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  for (auto* item : FItems) {
    WriteChild(*item, out, depth);
    if (out.back() != '\n') out += ' ';
    std::size_t lastBreak = out.rfind('\n');
    if (lastBreak != std::string::npos && lastBreak + 1 > lineStart) lineStart = lastBreak + 1;
    if (out.size() - lineStart > 80) {
      out += '\n';
      lineStart = out.size();
    }
  }
  out += ']';
}

// ---- dictionary ----

void TPDFDictionary::SetValue(std::string_view name, TPDFObject* value) {
  if (!value || value == this) return;
  Store(Owner().GetCommonName(name), value);
}

// An existing key keeps its position and its name object; only the value changes, so the index
// stays valid. Hold precedes Drop in case both values are the same object.
void TPDFDictionary::Store(TPDFName* key, TPDFObject* value) {
  int index = IndexOfKey(key->GetValue());
  if (index >= 0) {
    TEntry& entry = FEntries[static_cast<std::size_t>(index)];
    Hold(value);
    Drop(entry.Value);
    entry.Value = value;
    return;
  }
  Append(key, value);
}

// Does not look for duplicates. The index keeps the first position of a repeated key, because
// emplace never overwrites, and this agrees with the linear search.
void TPDFDictionary::Append(TPDFName* key, TPDFObject* value) {
  Hold(key);
  Hold(value);
  FEntries.push_back({key, value});
  if (FIndexValid) FIndex.emplace(key->GetValue(), static_cast<int>(FEntries.size() - 1));
}

// Up to 16 entries are searched in order; from 17 on, an index is built on first use. It is
// rebuilt after an entry was removed or when the name epoch moved on, since a rename would leave
// old texts in it.
int TPDFDictionary::IndexOfKey(std::string_view name) const {
  if (FEntries.size() <= kIndexedDictionary) {
    for (std::size_t i = 0; i < FEntries.size(); ++i)
      if (FEntries[i].Key->GetValue() == name) return static_cast<int>(i);
    return -1;
  }
  if (!FIndexValid || FIndexEpoch != Owner().NameEpoch()) {
    FIndex.clear();
    for (std::size_t i = 0; i < FEntries.size(); ++i) FIndex.emplace(FEntries[i].Key->GetValue(), static_cast<int>(i));
    FIndexValid = true;
    FIndexEpoch = Owner().NameEpoch();
  }
  auto found = FIndex.find(std::string(name));
  return found == FIndex.end() ? -1 : found->second;
}

TPDFObject* TPDFDictionary::GetValue(std::string_view name, bool resolve) const {
  int index = IndexOfKey(name);
  if (index < 0) return nullptr;
  TPDFObject* value = FEntries[static_cast<std::size_t>(index)].Value;
  return resolve ? Resolved(value) : value;
}

std::pair<TPDFName*, TPDFObject*> TPDFDictionary::GetEntry(int index) const {
  if (index < 0 || index >= GetCount()) return {nullptr, nullptr};
  const TEntry& entry = FEntries[static_cast<std::size_t>(index)];
  return {entry.Key, entry.Value};
}

std::string TPDFDictionary::GetTypeName() const {
  if (auto* name = As<TPDFName>(GetValue("Type"))) return name->GetValue();
  return {};
}

// A missing entry and one of another kind both give the fallback; a value of 2.6 gives 3.
std::int64_t TPDFDictionary::GetInteger(std::string_view name, std::int64_t fallback) const {
  if (auto* number = As<TPDFNumeric>(GetValue(name, true))) return number->GetRoundedValue();
  return fallback;
}

std::string TPDFDictionary::GetString(std::string_view name) const {
  TPDFObject* value = GetValue(name, true);
  if (auto* text = As<TPDFName>(value)) return text->GetValue();
  if (auto* bytes = As<TPDFString>(value)) return bytes->GetValue();
  if (auto* array = As<TPDFArray>(value)) return array->ToText();
  return {};
}

void TPDFDictionary::RemoveEntry(std::string_view name) {
  int index = IndexOfKey(name);
  if (index < 0) return;
  // Copied, because erase invalidates references into the vector. Later entries move down by one,
  // so indexed positions no longer hold.
  TEntry entry = FEntries[static_cast<std::size_t>(index)];
  FEntries.erase(FEntries.begin() + index);
  InvalidateIndex();
  Drop(entry.Key);
  Drop(entry.Value);
}

// Unlike RemoveEntry, this also releases a container value as a tree, and the key itself unless it
// is a common name. Values of other kinds are only dropped.
void TPDFDictionary::DeleteKey(std::string_view name) {
  int index = IndexOfKey(name);
  if (index < 0) return;
  TEntry entry = FEntries[static_cast<std::size_t>(index)];
  if (entry.Value->Kind() == TPDFKind::Dictionary || entry.Value->Kind() == TPDFKind::Array) entry.Value->ReleaseTree();
  bool common = TPDFStructure::IsCommonName(entry.Key->GetValue());
  RemoveEntry(name);
  if (!common) Owner().ReleaseObject(entry.Key);
}

void TPDFDictionary::Clear() {
  for (const TEntry& entry : std::vector<TEntry>(FEntries)) {
    Owner().ReleaseObject(entry.Key);
    Owner().ReleaseObject(entry.Value);
  }
  DropChildren();
}

// Copies one level: both dictionaries then hold the same keys and values. Copying from itself must
// return early, or DropChildren would empty the source.
void TPDFDictionary::CopyFrom(const TPDFDictionary& source) {
  if (&source == this) return;
  if (&source.Owner() != &Owner()) {
    // Objects belong to one structure, so a foreign source goes through text and is parsed under
    // this owner. If that gives no dictionary, this one stays unchanged.
    auto* parsed = As<TPDFDictionary>(Owner().ParseObject(source.ToText()));
    if (parsed) CopyFrom(*parsed);
    return;
  }
  DropChildren();
  for (const TEntry& entry : source.FEntries) {
    if (entry.Value == this) continue;
    Append(entry.Key, entry.Value);
  }
}

void TPDFDictionary::ReleaseTree() {
  {
    // The guards end before this dictionary may be freed.
    TOnPath path(*this);
    TWalkLevel level(Owner());
    if (!path.Entered() || !level.Entered()) return;
    for (const TEntry& entry : std::vector<TEntry>(FEntries)) {
      entry.Key->ReleaseTree();
      entry.Value->ReleaseTree();
    }
  }
  Owner().ReleaseObject(this);
}

void TPDFDictionary::OffsetObjectNumbers(int delta) {
  TOnPath path(*this);
  TWalkLevel level(Owner());
  if (!path.Entered() || !level.Entered()) return;
  for (const TEntry& entry : FEntries) entry.Value->OffsetObjectNumbers(delta);
}

bool TPDFDictionary::HasChild(const TPDFObject* object) const {
  for (const TEntry& entry : FEntries)
    if (entry.Key == object || entry.Value == object) return true;
  return false;
}

// Gives up the holds without releasing the children; Clear releases them first.
void TPDFDictionary::DropChildren() {
  for (const TEntry& entry : FEntries) {
    Drop(entry.Key);
    Drop(entry.Value);
  }
  FEntries.clear();
  FIndex.clear();
  FIndexValid = false;
}

void TPDFDictionary::Write(std::string& out, int& depth) const {
  TOnPath path(*this);
  if (!path.Entered()) {
    out += "null";
    return;
  }
  base::TDepthGuard guard(depth, kMaxWalkDepth);
  out += "<<\n";
  for (const TEntry& entry : FEntries) {
    std::size_t mark = out.size();
    // Too deep a value costs just this entry: its partial text is cut back and a comment line
    // takes its place, so the rest of the dictionary is still written.
    try {
      WriteChild(*entry.Key, out, depth);
      out += ' ';
      WriteChild(*entry.Value, out, depth);
    } catch (const base::ETooDeep&) {
      out.resize(mark);
      out += "% bug \n";
    }
    if (out.back() != '\n') out += '\n';
  }
  out += ">>\n";
}

// ---- stream ----

TPDFStream::TPDFStream(TPDFStructure& owner) : TPDFObject(owner, KindOf), FDictionary(owner.NewDictionary()) {
  // A stream has a dictionary from the start, so the other methods use it without a null check.
  Hold(FDictionary);
}

// Null is refused, which keeps the dictionary present. The new one is held before the old one is
// let go, and the old one is released once the stream no longer holds it.
void TPDFStream::SetDictionary(TPDFDictionary* dictionary) {
  if (!dictionary || dictionary == FDictionary) return;
  TPDFDictionary* old = FDictionary;
  Hold(dictionary);
  FDictionary = dictionary;
  Drop(old);
  Owner().ReleaseObject(old);
}

// Keeps Length equal to the byte count. A number already there is changed in place; otherwise a
// new one is stored.
void TPDFStream::SetRawData(std::string bytes) {
  FRawData = std::move(bytes);
  double length = static_cast<double>(FRawData.size());
  if (auto* number = As<TPDFNumeric>(FDictionary->GetValue("Length")))
    number->SetValue(length);
  else
    FDictionary->SetValue("Length", Owner().NewNumeric(length));
}

void TPDFStream::ReleaseTree() {
  FDictionary->ReleaseTree();
  Owner().ReleaseObject(this);
}

void TPDFStream::OffsetObjectNumbers(int delta) { FDictionary->OffsetObjectNumbers(delta); }

bool TPDFStream::HasChild(const TPDFObject* object) const {
  // The stream holds its own dictionary too, so that it is never freed
  // under the stream.
  return object == FDictionary || FDictionary->HasChild(object);
}

void TPDFStream::DropChildren() { Drop(FDictionary); }

void TPDFStream::Write(std::string& out, int& depth) const {
  WriteChild(*FDictionary, out, depth);
  out += "stream\n";
  // The bytes go out unchanged, still encoded if they were; the line break before the closing
  // keyword is not counted in Length.
  out += FRawData;
  out += "\nendstream";
}

}  // namespace pdf::reader
