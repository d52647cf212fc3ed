// Stand-in for the outside gray-level engine: nearest-neighbour reading of
// a gray area against its dictionary file, within the selected range.
#include <cstdint>
#include <cstring>

#include "tests/standins/ocr/char_features.h"
#include "tests/standins/ocr/busy_time.h"
#include "tests/standins/ocr/standin_export.h"

namespace {

// The dictionary: "VOSB", a 32-bit little-endian record count, records.
constexpr char kMagic[4] = {'V', 'O', 'S', 'B'};

// Lives in the memory area the caller passes to each call, so separate areas hold independent
// engines. It points at the records without owning them.
struct TState {
  const std::uint8_t* records = nullptr;
  std::uint32_t count = 0;
  int range = 0;
};
static_assert(sizeof(TState) <= 2048);

TState& State(void* area) { return *static_cast<TState*>(area); }

bool InRange(int range, std::uint16_t label) {
  const bool digit = label >= '0' && label <= '9';
  switch (range) {
    case 1:
      return digit || std::strchr("+-*/<>", label) != nullptr;
    case 2:
    case 8:
      return digit;
    // Machine and taxpayer numbers: the credit-code alphabet, without I, O, S, V, Z.
    case 16:
      // Leaves 21 letters and 10 digits, 31 labels in all.
      return digit || (label >= 'A' && label <= 'Z' && std::strchr("IOSVZ", label) == nullptr);
    // Includes the 0 that initialisation sets, so every label is allowed until a range is
    // selected.
    default:
      return true;
  }
}

}  // namespace

extern "C" STANDIN_EXPORT short STANDIN_CDECL Lumfield_KernelInit(void* state, int size, const void* dictionary) {
  const ocr_standins::TBusy busy;
  if (state == nullptr || size < static_cast<int>(sizeof(TState)) || dictionary == nullptr) return 1;
  const auto* bytes = static_cast<const std::uint8_t*>(dictionary);
  if (std::memcmp(bytes, kMagic, 4) != 0) return 2;
  TState s;
  s.count = static_cast<std::uint32_t>(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24);
  // The records are not copied, so the dictionary must stay in memory, unchanged, for as long as
  // this state is used for recognition.
  s.records = bytes + 8;
  // Overwrites the whole state, range included, so a range has to be selected after
  // initialisation, not before.
  std::memcpy(state, &s, sizeof s);
  return 0;
}

extern "C" STANDIN_EXPORT short STANDIN_CDECL Lumfield_SetRange(int range, void* state) {
  if (state == nullptr) return 1;
  State(state).range = range;
  return 0;
}

// Takes rows before columns, while ComputeFeatures wants the width first. Pixels are one byte each
// with no padding between rows: with 20 columns, x = 3 and y = 2 is byte 43.
extern "C" STANDIN_EXPORT short STANDIN_CDECL Lumfield_Recognize(const std::uint8_t* pixels, int rows, int columns,
                                                                 void* text, void* scores, void* state) {
  const ocr_standins::TBusy busy;
  if (pixels == nullptr || state == nullptr || rows <= 0 || columns <= 0 || State(state).records == nullptr) return 1;
  const TState& s = State(state);
  ocr_standins::TFeatures features;
  if (!ocr_standins::ComputeFeatures(
          columns, rows, [&](int x, int y) { return pixels[y * columns + x] < ocr_standins::kInkLevel; }, features))
    return 2;
  ocr_standins::TMatch match;
  const std::span<const std::uint8_t> model(s.records,
                                            static_cast<std::size_t>(s.count) * ocr_standins::kRecordValues * 2);
  // The range filters the runner-up as well as the winner: under range 2 a letter can be neither,
  // so the second score compares digits with digits.
  if (!ocr_standins::NearestRecord(
          model, features, [&](std::uint16_t label) { return InRange(s.range, label); }, match))
    return 3;
  static_cast<std::uint16_t*>(text)[0] = match.label;
  ocr_standins::WriteScores(match, static_cast<std::uint16_t*>(scores));
  return 0;
}

// Built once more without it: an engine that lacks one of its functions.
#ifndef QUILLMERE_WITHOUT_KERNEL_END
extern "C" STANDIN_EXPORT short STANDIN_CDECL Lumfield_KernelEnd(void* state) {
  // Clearing the record pointer makes later recognition return 1 until the state is initialised
  // again. The area itself stays with the caller.
  if (state != nullptr) State(state) = TState{};
  return 0;
}
#endif

OCR_STANDIN_BUSY_EXPORT
