/*
 * Reads a taxpayer number in one or two passes and trims the result. A pass refines the rectangle,
 * cuts it into character boxes and reads each box with two recognisers. If the first pass is too
 * unsure, a copy of the untouched field is shifted up and read again, and that copy wins only with
 * an allowed length. ReadTaxNumber receives the pass and the shift as functions, so the decision
 * between the readings doesn't depend on the engines.
 */
#include <algorithm>

#include "invoice_recognition/data/character_models.h"
#include "invoice_recognition/fields/ocr_node.h"
#include "invoice_recognition/fields/rect_refinement.h"
#include "invoice_recognition/segment/count_search.h"

namespace invoice_recognition {
namespace {

constexpr double kSure = 0.5;
constexpr int kTooManyUnsure = 10;
constexpr std::size_t kShortest = 15;

bool Unsure(const CharResult& r) { return Confidence(r) < kSure; }

bool AllowedCount(std::size_t n) { return n == 15 || n == 17 || n == 18 || n == 20; }

void ReadTaxId(TNodeContext& context, OcrField& field, const std::vector<Box>& boxes) {
  context.engine.SetRange(TGrayRange::MachineAndTaxNumbers);
  field.chars.clear();
  CEnginePrtMCode recogniser;
  recogniser.Open(TaxIdModel());
  for (const Box& b : boxes) {
    CharResult record = ReadWithGrayEngine(context.engine, context.gray, b);
    record.left = b.left;
    record.top = b.top;
    record.right = b.right;
    record.bottom = b.bottom;
    if (recogniser.IsOpen()) {
      // The second output is discarded and a failure marks only the code, so
      // the confidence stays the gray engine's.
      std::uint16_t discarded[11] = {};
      // Clears the gray engine's code, so after a failure only kFailedCode is left in it. If the
      // model didn't open, this block is skipped and the gray engine's code stays.
      std::fill(std::begin(record.code), std::end(record.code), std::uint16_t{0});
      if (!recogniser.Recognize(context.gray, b, record.code, discarded)) record.code[0] = kFailedCode;
    }
    field.chars.push_back(record);
  }
}

void ReadOnce(TNodeContext& context, OcrField& field) {
  RefineFieldRect(context, field, TRefineVariant::TaxNumber);
  std::vector<Box> boxes;
  SegmentByCountSearch(context.binary, field.charWidth, field.charHeight, field.charGap, field.allowedLengths, boxes,
                       field.innerRect);
  ReadTaxId(context, field, boxes);
}

// Moves the rectangle to the line above. The new bottom is the first sparse row met going up from
// the middle, or the old top if there is none. With top 100 and bottom 139, h is 40 and rows 119
// to 100 are tried; a gap at 105 gives 60 to 105.
void ShiftTaxRectUp(const MImage& binary, OcrField& field) {
  Box& r = field.innerRect;
  const int h = r.bottom - r.top + 1;
  int newBottom = r.top;
  if (r.left >= r.right) {
    newBottom = (r.top + r.bottom) / 2;
  } else {
    for (int y = (r.top + r.bottom) / 2; y >= r.top; --y)
      if (CountBlack(binary, r.left, y, r.right, y + 1) < 10) {
        newBottom = y;
        break;
      }
  }
  r.bottom = newBottom;
  // Uses h from before the bottom changed, and stops at the image's first row.
  r.top = std::max(0, r.top - h);
  field.chars.clear();
}

}  // namespace

void TrimTaxId(OcrField& field) {
  auto& chars = field.chars;
  const std::size_t n = chars.size();
  if (n <= kShortest || n == 17 || n == 18 || n == 20) return;
  const std::size_t k = n - kShortest;
  // The tail is tested first, so it is cut when both ends are unsure. With 16 characters only the
  // last, then only the first, is looked at; with 19 it is four at either end. If neither end is
  // wholly unsure, the length stays.
  if (std::all_of(chars.begin() + kShortest, chars.end(), Unsure))
    chars.resize(kShortest);
  else if (std::all_of(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(k), Unsure))
    chars.erase(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(k));
}

void ReadTaxNumber(OcrField& field, const std::function<void(OcrField&)>& readOnce,
                   const std::function<void(OcrField&)>& shiftUp) {
  // Must be taken before the first pass, which changes the rectangle and the characters.
  OcrField copy = field;
  readOnce(field);
  if (std::count_if(field.chars.begin(), field.chars.end(), Unsure) > kTooManyUnsure) {
    shiftUp(copy);
    readOnce(copy);
    // Replaces the whole field, rectangle included; otherwise the first reading stands.
    if (AllowedCount(copy.chars.size())) field = copy;
  }
  TrimTaxId(field);
}

int COcrTaxNo::Recognize(TNodeContext& context, OcrField& field) {
  ReadTaxNumber(
      field, [&](OcrField& f) { ReadOnce(context, f); }, [&](OcrField& f) { ShiftTaxRectUp(context.binary, f); });
  return 0;
}

}  // namespace invoice_recognition
