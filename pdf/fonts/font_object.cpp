/*
 * Builds the nodes of the font object tree and looks up their entries. Each Make function fills a
 * fresh node while it is still mutable, then returns it as a pointer to const, so holders can
 * share it but not change it.
 */
#include "pdf/fonts/font_object.h"

namespace pdf::fonts {

const TFontObjectPtr& TFontObject::Get(const std::string& key) const {
  // Static, because the result is a reference that must outlive the call. A key stored with a null
  // pointer looks the same to the caller as a missing key.
  static const TFontObjectPtr none;
  auto it = Entries.find(key);
  return it == Entries.end() ? none : it->second;
}

TFontObjectPtr TFontObject::MakeNumber(double value) {
  auto o = std::make_shared<TFontObject>();
  o->Kind = TKind::Number;
  o->Number = value;
  return o;
}

TFontObjectPtr TFontObject::MakeName(std::string name) {
  auto o = std::make_shared<TFontObject>();
  o->Kind = TKind::Name;
  o->Text = std::move(name);
  return o;
}

TFontObjectPtr TFontObject::MakeString(std::string bytes) {
  auto o = std::make_shared<TFontObject>();
  o->Kind = TKind::String;
  o->Text = std::move(bytes);
  return o;
}

TFontObjectPtr TFontObject::MakeArray(std::vector<TFontObjectPtr> items) {
  auto o = std::make_shared<TFontObject>();
  o->Kind = TKind::Array;
  o->Items = std::move(items);
  return o;
}

TFontObjectPtr TFontObject::MakeDictionary(std::map<std::string, TFontObjectPtr> entries) {
  auto o = std::make_shared<TFontObject>();
  o->Kind = TKind::Dictionary;
  o->Entries = std::move(entries);
  return o;
}

TFontObjectPtr TFontObject::MakeStream(std::map<std::string, TFontObjectPtr> entries, std::string data) {
  auto o = std::make_shared<TFontObject>();
  o->Kind = TKind::Stream;
  o->Entries = std::move(entries);
  // The closure owns the bytes and returns a copy, so Data can be called repeatedly.
  o->Data = [bytes = std::move(data)] { return bytes; };
  return o;
}

TFontObjectPtr TFontObject::MakeReference(int objectNumber) {
  auto o = std::make_shared<TFontObject>();
  o->Kind = TKind::Reference;
  o->ObjectNumber = objectNumber;
  return o;
}

}  // namespace pdf::fonts
