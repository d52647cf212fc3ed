#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/reader/object.h"

namespace pdf::reader {

// Factory, owner and reference resolver of PDF objects. Every object that a
// structure creates stays registered until it is released (and nothing holds
// it) or the structure is reset or destroyed.
class TPDFStructure {
 public:
  // Answers a reference: (reference, object number, generation) -> object.
  using TLookupEvent = std::function<TPDFObject*(const TPDFIndRef&, int, int)>;
  // Makes an object indirect and answers its (object number, generation).
  using TRegisterEvent = std::function<std::pair<int, int>(TPDFObject&)>;

  TPDFStructure();
  ~TPDFStructure();
  TPDFStructure(const TPDFStructure&) = delete;
  TPDFStructure& operator=(const TPDFStructure&) = delete;

  // Frees every object; the number format returns to 4 decimals.
  void Reset();

  TPDFNull* NewNull();
  TPDFBoolean* NewBoolean(bool value);
  TPDFNumeric* NewNumeric(double value);
  TPDFName* NewName(std::string text);
  TPDFString* NewString(std::string bytes, TPDFString::TForm form = TPDFString::TForm::Literal);
  TPDFArray* NewArray();
  TPDFDictionary* NewDictionary();
  TPDFIndRef* NewIndRef(int objectNumber, int generation);
  TPDFStream* NewStream(std::string bytes = {}, bool compress = false);
  TPDFArray* NewArrayOfObjects(std::span<TPDFObject* const> objects);
  TPDFArray* NewArrayOfIntegers(std::span<const int> values);
  TPDFArray* NewArrayOfNumbers(std::span<const double> values);

  // Frees `object` unless it is a shared name or a registered container still
  // holds it.
  void ReleaseObject(TPDFObject* object);
  // For names of the common list the first registered name with that text,
  // otherwise a new one; the result is always marked shared.
  TPDFName* GetCommonName(std::string_view text);
  static bool IsCommonName(std::string_view text);
  // The first registered name with that text, nullptr if none.
  TPDFName* FindName(std::string_view text) const;

  // One object read from PDF syntax; a null object when nothing could be read.
  TPDFObject* ParseObject(std::string_view text);
  // As ParseObject; `consumed` is set to the bytes before where reading stopped.
  TPDFObject* ParseObjectAt(std::string_view text, std::size_t& consumed);
  // A content-stream literal string with its delimiters, unescaped.
  static std::string DecodeLiteralString(std::string_view text);
  // "<...>" hexadecimal text to bytes.
  static std::string DecodeHexString(std::string_view text);

  // Calls the registration event; nullopt without one.
  std::optional<std::pair<int, int>> MakeIndirect(TPDFObject& object);
  // MakeIndirect, then a new reference to the object (nullptr without event).
  TPDFIndRef* NewIndirectRef(TPDFObject& object);

  TLookupEvent OnLookup;
  TRegisterEvent OnRegister;

  // Decimals that numbers are written with.
  int Decimals() const { return FDecimals; }
  void SetDecimals(int decimals) { FDecimals = decimals; }

  // Registered objects (released ones excluded).
  std::size_t ObjectCount() const { return FObjects.size() - FReleased; }
  // Rises whenever a name's text changes, so that key indexes are rebuilt.
  std::uint64_t NameEpoch() const { return FNameEpoch; }

  // Resolves a reference through the lookup event, bounded in depth so that
  // a chain of lookups that load further objects cannot recurse without end.
  TPDFObject* Lookup(const TPDFIndRef& reference);
  // Depth of the container walk in progress (release, renumbering).
  int& WalkDepth() { return FWalkDepth; }

 private:
  friend class TPDFObject;
  friend class TPDFName;
  template <class T, class... A>
  T* Make(A&&... arguments);
  void Register(std::unique_ptr<TPDFObject> object);
  void FreeAll();
  void Compact();
  void NameRenamed(TPDFName& name, const std::string& oldText);

  std::vector<std::unique_ptr<TPDFObject>> FObjects;
  std::size_t FReleased = 0;
  std::unordered_map<std::string, std::vector<TPDFName*>> FNames;
  int FDecimals = 4;
  std::uint64_t FNameEpoch = 0;
  int FLookupDepth = 0;
  int FWalkDepth = 0;
};

}  // namespace pdf::reader
