// Runs each stream decoder, with predictors, over arbitrary bytes. The first
// bytes choose the filter and its parameters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/reader/filters.h"
#include "pdf/reader/structure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pdf::reader;
  if (size < 4) return 0;
  const std::uint8_t choice = data[0];
  TPDFFlateParms parameters;
  parameters.Predictor = data[1] % 16;
  parameters.Colors = data[2] % 5;
  parameters.BitsPerComponent = 1 << (data[3] % 5);
  parameters.Columns = (data[3] >> 3) * 3;
  std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  switch (choice % 6) {
    case 0:
      FlateDecodePredicted(bytes, parameters);
      break;
    case 1:
      ASCII85DecodeText(bytes);
      break;
    case 2: {
      TPDFLZWDecompressor decoder;
      decoder.EarlyChange = choice & 0x80;
      decoder.FillOrder = (choice & 0x40) ? 1 : 0;
      decoder.DecodeWithParms(bytes, parameters);
      break;
    }
    case 3:
      UndoPredictor(bytes, parameters);
      break;
    case 4: {
      TPDFStructure structure;
      TPDFObject* object = structure.ParseObject(bytes);
      object->ToText();
      break;
    }
    default: {
      TPDFStructure structure;
      TPDFStructure::DecodeLiteralString(bytes);
      TPDFStructure::DecodeHexString(bytes);
      break;
    }
  }
  return 0;
}
