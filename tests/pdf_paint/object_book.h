/*
 * Parses PDF texts into objects and keeps them by number, so that "5 0 R" in a later text finds
 * what was added as 5. Adding a number again replaces the earlier object.
 */
#pragma once

#include <map>
#include <string>

#include "pdf/reader/object.h"
#include "pdf/reader/structure.h"

namespace pdf::paint::testing_support {

// Numbered objects parsed from PDF syntax, with references resolving among
// them: a small stand-in for a loaded document.
class TObjectBook {
 public:
  TObjectBook() {
    // Captures this, so a copied or moved book would still look in the old one. Unknown numbers
    // give null, and the generation is ignored.
    Structure.OnLookup = [this](const reader::TPDFIndRef&, int number, int) -> reader::TPDFObject* {
      auto it = FObjects.find(number);
      return it == FObjects.end() ? nullptr : it->second;
    };
  }
  reader::TPDFObject* Parse(const std::string& text) { return Structure.ParseObject(text); }
  template <class T>
  T* ParseAs(const std::string& text) {
    return reader::As<T>(Parse(text));
  }
  reader::TPDFObject* Add(int number, const std::string& text) { return FObjects[number] = Parse(text); }
  reader::TPDFStream* AddStream(int number, const std::string& dictionary, const std::string& data) {
    reader::TPDFStream* stream = Structure.NewStream(data, false);
    // The text must be a dictionary, since the result is used unchecked. Its entries are copied
    // into the new stream's own dictionary.
    auto* parsed = reader::As<reader::TPDFDictionary>(Parse(dictionary));
    for (const auto& entry : parsed->Entries()) stream->Dictionary().SetValue(entry.Key->GetValue(), entry.Value);
    FObjects[number] = stream;
    return stream;
  }

  reader::TPDFStructure Structure;

 private:
  // Plain pointers that this class does not delete.
  std::map<int, reader::TPDFObject*> FObjects;
};

}  // namespace pdf::paint::testing_support
