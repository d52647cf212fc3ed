#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pdf::reader {

class TPDFStructure;
class TPDFObjectStream;

// The nine kinds of PDF value; the letter is how each kind is known.
enum class TPDFKind : char {
  Null = '0',
  Boolean = 'B',
  Numeric = 'n',
  String = 's',
  Name = 'N',
  Array = 'A',
  Dictionary = 'D',
  Stream = 'S',
  IndRef = 'I',
};

// A PDF value. Every object is created by, registered in and freed by one
// TPDFStructure; containers hold their children without owning them, and
// one object may sit in several containers at once.
class TPDFObject {
 public:
  virtual ~TPDFObject() = default;
  TPDFObject(const TPDFObject&) = delete;
  TPDFObject& operator=(const TPDFObject&) = delete;

  TPDFKind Kind() const { return FKind; }
  char KindLetter() const { return static_cast<char>(FKind); }
  TPDFStructure& Owner() const { return *FOwner; }

  // The top object of an indirect object ("n g obj").
  bool IsIndirect() const { return FIndirect; }
  int ObjectNumber() const { return FObjectNumber; }
  int Generation() const { return FGeneration; }
  void SetIndirect(int objectNumber, int generation);

  // This object in PDF syntax, appended to `out`.
  void WriteToString(std::string& out) const;
  std::string ToText() const;
  // Hands this object (and for containers their contents) back to the
  // structure, which frees what no registered container still holds.
  virtual void ReleaseTree();
  // Adds `delta` to the object number of every reference inside.
  virtual void OffsetObjectNumbers(int delta);
  // Whether `object` is directly held by this container (identity).
  virtual bool HasChild(const TPDFObject* object) const;

 protected:
  TPDFObject(TPDFStructure& owner, TPDFKind kind) : FOwner(&owner), FKind(kind) {}
  virtual void Write(std::string& out, int& depth) const = 0;
  // Tracks how many containers hold an object, so that release can tell
  // in constant time whether anything still refers to it.
  static void Hold(TPDFObject* child) {
    if (child) ++child->FHolders;
  }
  static void Drop(TPDFObject* child) {
    if (child && child->FHolders > 0) --child->FHolders;
  }
  static void WriteChild(const TPDFObject& child, std::string& out, int& depth) { child.Write(out, depth); }

  // Marks a container as being walked, so that a container that holds itself
  // (directly or further down) is not entered again by the same walk.
  class TOnPath {
   public:
    explicit TOnPath(const TPDFObject& object) : FObject(object), FEntered(!object.FOnPath) {
      if (FEntered) FObject.FOnPath = true;
    }
    ~TOnPath() {
      if (FEntered) FObject.FOnPath = false;
    }
    TOnPath(const TOnPath&) = delete;
    TOnPath& operator=(const TOnPath&) = delete;
    bool Entered() const { return FEntered; }

   private:
    const TPDFObject& FObject;
    bool FEntered;
  };

 private:
  friend class TPDFStructure;
  // Called by the structure just before it frees this object.
  virtual void DropChildren() {}

  TPDFStructure* FOwner;
  TPDFKind FKind;
  bool FIndirect = false;
  int FObjectNumber = 0;
  int FGeneration = 0;
  int FHolders = 0;
  std::size_t FSlot = 0;
  mutable bool FOnPath = false;
};

// The object as kind T, or nullptr when it is of another kind (or null).
template <class T>
T* As(TPDFObject* object) {
  return object && object->Kind() == T::KindOf ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* As(const TPDFObject* object) {
  return object && object->Kind() == T::KindOf ? static_cast<const T*>(object) : nullptr;
}

class TPDFNull final : public TPDFObject {
 public:
  static constexpr TPDFKind KindOf = TPDFKind::Null;
  explicit TPDFNull(TPDFStructure& owner) : TPDFObject(owner, KindOf) {}

 private:
  void Write(std::string& out, int& depth) const override;
};

class TPDFBoolean final : public TPDFObject {
 public:
  static constexpr TPDFKind KindOf = TPDFKind::Boolean;
  TPDFBoolean(TPDFStructure& owner, bool value) : TPDFObject(owner, KindOf), FValue(value) {}
  bool GetValue() const { return FValue; }
  void SetValue(bool value) { FValue = value; }

 private:
  void Write(std::string& out, int& depth) const override;
  bool FValue;
};

class TPDFNumeric final : public TPDFObject {
 public:
  static constexpr TPDFKind KindOf = TPDFKind::Numeric;
  TPDFNumeric(TPDFStructure& owner, double value) : TPDFObject(owner, KindOf), FValue(value) {}
  double GetValue() const { return FValue; }
  void SetValue(double value) { FValue = value; }
  // Nearest integer, halves to even; values beyond 64 bits saturate.
  std::int64_t GetRoundedValue() const;
  // The rounded value clamped into 32 bits.
  int GetIntValue() const;

 private:
  void Write(std::string& out, int& depth) const override;
  double FValue;
};

class TPDFString final : public TPDFObject {
 public:
  static constexpr TPDFKind KindOf = TPDFKind::String;
  enum class TForm : std::uint8_t { Literal = 0, Hexadecimal = 1 };
  TPDFString(TPDFStructure& owner, std::string bytes, TForm form)
      : TPDFObject(owner, KindOf), FValue(std::move(bytes)), FForm(form) {}
  // The bytes, already unescaped (and decrypted once the document has).
  const std::string& GetValue() const { return FValue; }
  void SetValue(std::string bytes) { FValue = std::move(bytes); }
  // Only chooses how the string is written back.
  TForm Form() const { return FForm; }

 private:
  void Write(std::string& out, int& depth) const override;
  std::string FValue;
  TForm FForm;
};

class TPDFName final : public TPDFObject {
 public:
  static constexpr TPDFKind KindOf = TPDFKind::Name;
  TPDFName(TPDFStructure& owner, std::string text) : TPDFObject(owner, KindOf), FValue(std::move(text)) {}
  // The name's bytes without "/" and with #xx decoded.
  const std::string& GetValue() const { return FValue; }
  void SetValue(std::string text);
  // A shared name serves several places (dictionary keys) and is never released.
  bool IsShared() const { return FShared; }
  void SetShared(bool shared) { FShared = shared; }

 private:
  void Write(std::string& out, int& depth) const override;
  std::string FValue;
  bool FShared = false;
};

class TPDFArray final : public TPDFObject {
 public:
  static constexpr TPDFKind KindOf = TPDFKind::Array;
  explicit TPDFArray(TPDFStructure& owner) : TPDFObject(owner, KindOf) {}

  void Add(TPDFObject* object);
  int GetCount() const { return static_cast<int>(FItems.size()); }
  // The item as stored (references not resolved); nullptr out of range.
  TPDFObject* GetItem(int index) const;
  // The item with a reference resolved one level.
  TPDFObject* GetResolvedItem(int index) const;
  // Removes the item and hands it to the structure's release.
  void Delete(int index);
  // Stores `object` in place of the item, which is handed to release.
  void ReplaceItem(int index, TPDFObject* object);
  void Reserve(int count) { FItems.reserve(FItems.size() + (count > 0 ? static_cast<std::size_t>(count) : 0)); }
  // Every item is a number (true for an empty array).
  bool IsNumeric() const;
  bool ContainsText(std::string_view text) const;
  const std::vector<TPDFObject*>& Items() const { return FItems; }

  void ReleaseTree() override;
  void OffsetObjectNumbers(int delta) override;
  bool HasChild(const TPDFObject* object) const override;

 private:
  void Write(std::string& out, int& depth) const override;
  void DropChildren() override;
  std::vector<TPDFObject*> FItems;
};

class TPDFDictionary final : public TPDFObject {
 public:
  static constexpr TPDFKind KindOf = TPDFKind::Dictionary;
  struct TEntry {
    TPDFName* Key;
    TPDFObject* Value;
  };
  explicit TPDFDictionary(TPDFStructure& owner) : TPDFObject(owner, KindOf) {}

  // Stores `value` under `name`, in place when the key exists; a dictionary
  // is never stored inside itself.
  void SetValue(std::string_view name, TPDFObject* value);
  // The value under `name` (first match, case-sensitive), nullptr when absent;
  // with `resolve` a reference is resolved one level.
  TPDFObject* GetValue(std::string_view name, bool resolve = false) const;
  template <class T>
  T* Get(std::string_view name, bool resolve = true) const {
    return As<T>(GetValue(name, resolve));
  }
  int IndexOfKey(std::string_view name) const;
  int GetCount() const { return static_cast<int>(FEntries.size()); }
  // (nullptr, nullptr) out of range.
  std::pair<TPDFName*, TPDFObject*> GetEntry(int index) const;
  const std::vector<TEntry>& Entries() const { return FEntries; }
  // The /Type name's text (not resolved), else empty.
  std::string GetTypeName() const;
  // A number (reference resolved) rounded, else `fallback`.
  std::int64_t GetInteger(std::string_view name, std::int64_t fallback) const;
  // A name's text, a string's bytes or an array's PDF text; else empty.
  std::string GetString(std::string_view name) const;
  // Removes the entry; nothing is released.
  void RemoveEntry(std::string_view name);
  // Removes the entry and releases its value tree and its key.
  void DeleteKey(std::string_view name);
  // Releases every key and value and empties the dictionary.
  void Clear();
  // Shares the entries of `source`; a source of another structure is copied
  // through its PDF text.
  void CopyFrom(const TPDFDictionary& source);

  void ReleaseTree() override;
  void OffsetObjectNumbers(int delta) override;
  bool HasChild(const TPDFObject* object) const override;

 private:
  void Write(std::string& out, int& depth) const override;
  void DropChildren() override;
  void Store(TPDFName* key, TPDFObject* value);
  void Append(TPDFName* key, TPDFObject* value);
  void InvalidateIndex() { FIndexValid = false; }
  std::vector<TEntry> FEntries;
  // Large dictionaries keep a key index; it is rebuilt when entries move or
  // a name's text changes anywhere in the structure.
  mutable std::unordered_map<std::string, int> FIndex;
  mutable bool FIndexValid = false;
  mutable std::uint64_t FIndexEpoch = 0;

  friend class TPDFStructure;
};

class TPDFStream final : public TPDFObject {
 public:
  static constexpr TPDFKind KindOf = TPDFKind::Stream;
  // Creates its own dictionary through the owner.
  explicit TPDFStream(TPDFStructure& owner);

  TPDFDictionary& Dictionary() const { return *FDictionary; }
  // Replaces the dictionary; the old one is handed to release.
  void SetDictionary(TPDFDictionary* dictionary);
  // The data as stored: still filtered, and encrypted until decrypted.
  const std::string& RawData() const { return FRawData; }
  // Replaces the raw data and makes /Length follow it.
  void SetRawData(std::string bytes);
  // Stores `bytes`, Flate-compressed when asked, and sets /Filter to match.
  void SetData(std::string bytes, bool compress);
  // The data with its general-purpose filters undone (never raises).
  std::string GetDecodedData() const;
  // The object stream built from this stream, not owned.
  TPDFObjectStream* LinkedObjectStream() const { return FLinked; }
  void SetLinkedObjectStream(TPDFObjectStream* holder) { FLinked = holder; }

  void ReleaseTree() override;
  void OffsetObjectNumbers(int delta) override;
  bool HasChild(const TPDFObject* object) const override;

 private:
  void Write(std::string& out, int& depth) const override;
  void DropChildren() override;
  TPDFDictionary* FDictionary;
  std::string FRawData;
  TPDFObjectStream* FLinked = nullptr;
};

class TPDFIndRef final : public TPDFObject {
 public:
  static constexpr TPDFKind KindOf = TPDFKind::IndRef;
  TPDFIndRef(TPDFStructure& owner, int objectNumber, int generation)
      : TPDFObject(owner, KindOf), FRefGeneration(generation), FRefNumber(objectNumber) {}
  int RefNumber() const { return FRefNumber; }
  int RefGeneration() const { return FRefGeneration; }
  void SetRef(int objectNumber, int generation) {
    FRefNumber = objectNumber;
    FRefGeneration = generation;
  }
  // The referenced object through the owner's lookup, nullptr without one.
  TPDFObject* Resolve() const;
  void OffsetObjectNumbers(int delta) override;

 private:
  void Write(std::string& out, int& depth) const override;
  int FRefGeneration;
  int FRefNumber;
};

// A reference resolved one level; other objects pass unchanged.
TPDFObject* Resolved(TPDFObject* object);

}  // namespace pdf::reader
