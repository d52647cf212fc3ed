#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf::reader {

// The general-purpose stream decoders. None raises: a failure gives empty
// (or, where stated, partial) output.

// Outputs beyond this size count as exhausted memory: the filter fails.
constexpr std::size_t kMaxDecodedSize = std::size_t{256} << 20;

struct TPDFFlateParms {
  int Predictor = 1;
  int Colors = 1;
  int BitsPerComponent = 8;
  int Columns = 1;
};
using TPDFLZWParms = TPDFFlateParms;

// Inflated bytes; a data error or a cut-off stream keeps what came before it.
std::string FlateDecompressText(std::string_view bytes);
// A zlib stream (default level) of the bytes; empty on failure.
std::string FlateCompressText(std::string_view bytes);
// Inflate, then undo a TIFF (2) or PNG (10 and above) predictor.
std::string FlateDecodePredicted(std::string_view bytes, const TPDFFlateParms& parameters);
// Undoes the predictor on already-inflated rows; a partial last row is dropped.
std::string UndoPredictor(std::string_view data, const TPDFFlateParms& parameters);
std::string ASCII85DecodeText(std::string_view text);

class TPDFLZWDecompressor {
 public:
  // 1: codes packed from the most significant bit (PDF); 0: from the least.
  std::uint8_t FillOrder = 1;
  bool EarlyChange = false;
  int InitialCodeSize = 9;

  std::string Decode(std::string_view bytes) const;
  // Decode, then Predictor 2 on 8-bit samples; other predictors are ignored.
  std::string DecodeWithParms(std::string_view bytes, const TPDFLZWParms& parameters) const;
};

}  // namespace pdf::reader
