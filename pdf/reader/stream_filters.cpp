// Decoding a stream's data through its /Filter chain, and storing new data.
#include <algorithm>
#include <vector>

#include "pdf/reader/filters.h"
#include "pdf/reader/structure.h"
#include "pdf/reader/syntax.h"

namespace pdf::reader {
namespace {

int Parameter(const TPDFDictionary* parameters, std::string_view name, int fallback) {
  if (!parameters) return fallback;
  if (auto* number = As<TPDFNumeric>(parameters->GetValue(name, true))) return number->GetIntValue();
  return fallback;
}

TPDFFlateParms ReadParms(const TPDFDictionary& parameters) {
  TPDFFlateParms result;
  result.Colors = Parameter(&parameters, "Colors", 1);
  result.BitsPerComponent = Parameter(&parameters, "BitsPerComponent", 8);
  result.Columns = Parameter(&parameters, "Columns", 1);
  result.Predictor = Parameter(&parameters, "Predictor", 1);
  return result;
}

std::string RunFilter(std::string_view name, std::string data, const TPDFDictionary* parameters) {
  if (name == "FlateDecode" || name == "Fl") {
    if (!parameters) return FlateDecompressText(data);
    TPDFFlateParms parms = ReadParms(*parameters);
    if (parms.Predictor < 2) return FlateDecompressText(data);
    return FlateDecodePredicted(data, parms);
  }
  if (name == "ASCII85Decode" || name == "A85") return ASCII85DecodeText(data);
  if (name == "ASCIIHexDecode") return HexStringToBytes("<" + data + ">");
  if (name == "LZWDecode") {
    TPDFLZWDecompressor decompressor;
    decompressor.FillOrder = 1;
    decompressor.InitialCodeSize = 9;
    decompressor.EarlyChange = Parameter(parameters, "EarlyChange", 1) == 1;
    TPDFLZWParms parms = parameters ? ReadParms(*parameters) : TPDFLZWParms{};
    return decompressor.DecodeWithParms(data, parms);
  }
  // Image filters and unknown names are left to the image decoder.
  return data;
}

}  // namespace

std::string TPDFStream::GetDecodedData() const {
  const TPDFDictionary& dictionary = *FDictionary;
  std::vector<std::string> filters;
  TPDFObject* filter = dictionary.GetValue("Filter", true);
  if (auto* name = As<TPDFName>(filter)) {
    filters.push_back(name->GetValue());
  } else if (auto* list = As<TPDFArray>(filter)) {
    for (auto* item : list->Items())
      if (auto* itemName = As<TPDFName>(item)) filters.push_back(itemName->GetValue());
  }
  if (filters.empty()) return FRawData;

  std::vector<const TPDFDictionary*> parameters(filters.size(), nullptr);
  TPDFObject* parms = dictionary.GetValue("DecodeParms", true);
  if (!parms) parms = dictionary.GetValue("DP", true);
  if (auto* single = As<TPDFDictionary>(parms)) {
    parameters[0] = single;
  } else if (auto* list = As<TPDFArray>(parms)) {
    std::size_t count = std::min(filters.size(), static_cast<std::size_t>(list->GetCount()));
    for (std::size_t i = 0; i < count; ++i) parameters[i] = As<TPDFDictionary>(list->GetItem(static_cast<int>(i)));
  }

  std::string data = FRawData;
  for (std::size_t i = 0; i < filters.size(); ++i) data = RunFilter(filters[i], std::move(data), parameters[i]);
  return data;
}

void TPDFStream::SetData(std::string bytes, bool compress) {
  if (compress) {
    SetRawData(FlateCompressText(bytes));
    FDictionary->DeleteKey("Filter");
    FDictionary->SetValue("Filter", Owner().NewName("FlateDecode"));
  } else {
    SetRawData(std::move(bytes));
    FDictionary->DeleteKey("Filter");
  }
}

}  // namespace pdf::reader
