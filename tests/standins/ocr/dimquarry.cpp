// Stand-in for the outside nearest-neighbour recogniser: reads one box of a
// gray page against the model it was handed. It knows nothing of invoices.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/standins/ocr/char_features.h"
#include "tests/standins/ocr/busy_time.h"
#include "tests/standins/ocr/standin_export.h"

namespace {

// The one model shared by the three entry points below, created on first use. Empty means not
// initialised.
std::vector<std::uint8_t>& Model() {
  static std::vector<std::uint8_t> model;
  return model;
}

}  // namespace

extern "C" STANDIN_EXPORT int STANDIN_STDCALL VAT_TessgroveInitExKnn(const void* model, int size) {
  const ocr_standins::TBusy busy;
  // Only whole records are accepted, 289 values of 2 bytes or 578 bytes each. Here 1 means success
  // and 0 failure, the reverse of the recognition call, where 0 is success.
  if (model == nullptr || size <= 0 || size % static_cast<int>(ocr_standins::kRecordValues * 2) != 0) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(model);
  // The copy replaces any earlier model and lets the caller release its buffer afterwards.
  Model().assign(bytes, bytes + size);
  return 1;
}

extern "C" STANDIN_EXPORT int STANDIN_STDCALL VAT_RecognizeOneCharKnn(std::uint8_t** rows, int left, int top, int right,
                                                                      int bottom, void* text, void* aux) {
  const ocr_standins::TBusy busy;
  // The right and bottom edges are exclusive: left 10 and right 30 read columns 10 to 29.
  if (rows == nullptr || Model().empty() || right <= left || bottom <= top) return 1;
  ocr_standins::TFeatures features;
  const bool any = ocr_standins::ComputeFeatures(
      right - left, bottom - top, [&](int x, int y) { return rows[top + y][left + x] < ocr_standins::kInkLevel; },
      features);
  if (!any) return 2;
  ocr_standins::TMatch match;
  if (!ocr_standins::NearestRecord(
          Model(), features, [](std::uint16_t) { return true; }, match))
    return 3;
  auto* out = static_cast<std::uint16_t*>(text);
  out[0] = match.label;
  ocr_standins::WriteScores(match, static_cast<std::uint16_t*>(aux));
  return 0;
}

// After this, recognition returns 1 until a model is loaded again.
extern "C" STANDIN_EXPORT void STANDIN_STDCALL VAT_TessgroveUnInitKnn() { Model().clear(); }

OCR_STANDIN_BUSY_EXPORT
