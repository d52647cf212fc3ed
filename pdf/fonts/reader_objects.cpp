#include "pdf/fonts/reader_objects.h"

namespace pdf::fonts {
namespace {
// Direct objects nest only as deep as the file writes them; deeper is damage.
constexpr int kMaxDirectDepth = 64;
}  // namespace

int TReaderFontObjects::Register(reader::TPDFIndRef& reference) {
  FReferences[reference.RefNumber()] = &reference;
  return reference.RefNumber();
}

TFontObjectPtr TReaderFontObjects::Resolve(int objectNumber) {
  auto it = FReferences.find(objectNumber);
  if (it == FReferences.end()) return nullptr;
  return Convert(it->second->Resolve());
}

TFontObjectPtr TReaderFontObjects::Convert(reader::TPDFObject* object) { return Convert(object, 0); }

TFontObjectPtr TReaderFontObjects::Convert(reader::TPDFObject* object, int depth) {
  if (!object || depth > kMaxDirectDepth) return nullptr;
  if (auto it = FConverted.find(object); it != FConverted.end()) return it->second;
  auto result = std::make_shared<TFontObject>();
  using reader::As;
  switch (object->Kind()) {
    case reader::TPDFKind::Boolean:
      result->Kind = TFontObject::TKind::Boolean;
      result->Number = As<reader::TPDFBoolean>(object)->GetValue() ? 1 : 0;
      break;
    case reader::TPDFKind::Numeric:
      result->Kind = TFontObject::TKind::Number;
      result->Number = As<reader::TPDFNumeric>(object)->GetValue();
      break;
    case reader::TPDFKind::String:
      result->Kind = TFontObject::TKind::String;
      result->Text = As<reader::TPDFString>(object)->GetValue();
      break;
    case reader::TPDFKind::Name:
      result->Kind = TFontObject::TKind::Name;
      result->Text = As<reader::TPDFName>(object)->GetValue();
      break;
    case reader::TPDFKind::Array:
      result->Kind = TFontObject::TKind::Array;
      for (reader::TPDFObject* item : As<reader::TPDFArray>(object)->Items())
        result->Items.push_back(Convert(item, depth + 1));
      break;
    case reader::TPDFKind::Dictionary:
    case reader::TPDFKind::Stream: {
      auto* stream = As<reader::TPDFStream>(object);
      const reader::TPDFDictionary& dictionary = stream ? stream->Dictionary() : *As<reader::TPDFDictionary>(object);
      result->Kind = stream ? TFontObject::TKind::Stream : TFontObject::TKind::Dictionary;
      for (const auto& entry : dictionary.Entries())
        if (entry.Key) result->Entries.emplace(entry.Key->GetValue(), Convert(entry.Value, depth + 1));
      if (stream) result->Data = [stream] { return stream->GetDecodedData(); };
      break;
    }
    case reader::TPDFKind::IndRef: {
      auto* reference = As<reader::TPDFIndRef>(object);
      result->Kind = TFontObject::TKind::Reference;
      result->ObjectNumber = Register(*reference);
      break;
    }
    case reader::TPDFKind::Null:
      break;
  }
  FConverted.emplace(object, result);
  return result;
}

}  // namespace pdf::fonts
