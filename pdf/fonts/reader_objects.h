#pragma once
#include <map>

#include "pdf/fonts/font_object.h"
#include "pdf/reader/object.h"

namespace pdf::fonts {

// Presents the document's objects to the font loader. Direct objects are
// copied into the loader's view as they are met; references stay
// references and resolve through the document when the loader asks.
// Lives for one page, like the font collection.
class TReaderFontObjects : public TFontObjectResolver {
 public:
  TFontObjectPtr Convert(reader::TPDFObject* object);
  // Makes a reference's object number resolvable; returns it.
  int Register(reader::TPDFIndRef& reference);
  TFontObjectPtr Resolve(int objectNumber) override;

 private:
  TFontObjectPtr Convert(reader::TPDFObject* object, int depth);
  std::map<const reader::TPDFObject*, TFontObjectPtr> FConverted;
  std::map<int, reader::TPDFIndRef*> FReferences;
};

}  // namespace pdf::fonts
