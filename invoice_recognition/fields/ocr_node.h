#pragma once
#include <array>
#include <functional>
#include <memory>

#include "invoice_recognition/engines/engine_prt_mcode.h"
#include "invoice_recognition/engines/gray_core_engine.h"
#include "invoice_recognition/fields/integral_image.h"
#include "invoice_recognition/fields/invoice_template.h"

namespace invoice_recognition {

// What one field recogniser is handed. The binary page is shared: what a
// node changes in it, the later nodes see.
struct TNodeContext {
  CGrayCoreEngine& engine;
  MImage& gray;
  MImage& binary;
  const IntegralImage& integral;
  InvoiceTemplate& invoice;
};

class COcrNode {
 public:
  virtual ~COcrNode() = default;
  virtual int Recognize(TNodeContext& context, OcrField& field) = 0;
};

class COcrCryp : public COcrNode {
 public:
  int Recognize(TNodeContext& context, OcrField& field) override;
};
class COcrCode : public COcrNode {
 public:
  int Recognize(TNodeContext& context, OcrField& field) override;
};
class COcrNum : public COcrNode {
 public:
  int Recognize(TNodeContext& context, OcrField& field) override;
};
class COcrDate : public COcrNode {
 public:
  int Recognize(TNodeContext& context, OcrField& field) override;
};
class COcrMachineNo : public COcrNode {
 public:
  int Recognize(TNodeContext& context, OcrField& field) override;
};
class COcrTaxNo : public COcrNode {
 public:
  int Recognize(TNodeContext& context, OcrField& field) override;
};
class COcrSum : public COcrNode {
 public:
  int Recognize(TNodeContext& context, OcrField& field) override;
};

std::unique_ptr<COcrNode> CreateOcrNode(int fieldType);

// One record read by the gray-level engine: a failed read gives the failure
// code, an absent engine a zeroed record.
CharResult ReadWithGrayEngine(CGrayCoreEngine& engine, const MImage& gray, const Box& box);

// Segments a field's inner rectangle into minChars boxes with the template
// matcher and the field's size hints.
std::vector<Box> SegmentByTemplate(const OcrField& field, const MImage& binary);

bool IsDigit(std::uint16_t code);

// Reads the date's boxes in order, each record holding its box: a wide box
// read as the joined sign 'Z' gives the digit at its left first, and a box
// of two digits' width read as a digit gives its two halves; w is the width
// of one character.
std::vector<CharResult> ReadDateBoxes(const std::vector<Box>& boxes, int w,
                                      const std::function<CharResult(const Box&)>& read);
// Picks the date's six digits from the characters read in its boxes (which
// hold their boxes), by the places of the year, month and day signs and of
// the joined sign 'Z'; read reads a box that must be cut; w is the width of
// one character.
void AssembleDate(const std::vector<CharResult>& list, int w, const std::function<CharResult(const Box&)>& read,
                  std::vector<CharResult>& chars);
// Six digits that can be a date.
bool CheckDate(const std::vector<CharResult>& chars);
// Reads the date, and when that is no date, reads it a second time after
// rebinarise has binarised its rectangle anew; the second reading stands.
void ReadCheckedDate(OcrField& field, const std::function<void()>& read,
                     const std::function<void(int method)>& rebinarise);

// Reads an amount's boxes from the one after the currency sign on: marks are
// skipped, a second currency sign in the first half starts the amount
// again, and a wide gap stands for the decimal point.
void CollectAmount(std::vector<Box> boxes, int charWidth, const std::function<CharResult(const Box&)>& read,
                   std::vector<CharResult>& chars);
// Tidies an amount read character by character: stray and leading points,
// the decimals, one more digit looked for after a single decimal, and the
// tax field's last narrow character read again. read reads a box of the
// page; inkRight moves a box's right edge left onto ink.
void TidyAmount(OcrField& field, int pageWidth, const std::function<CharResult(const Box&)>& read,
                const std::function<int(int left, int right, int top, int bottom)>& inkRight);

// Cuts a taxpayer number of an unexpected length to 15 characters when the
// characters beyond them, or before the last 15, are all unsure.
void TrimTaxId(OcrField& field);
// Reads a taxpayer number with readOnce; when more than 10 of its characters
// are unsure, reads it again from the field as it came, moved onto the band
// above by shiftUp, and keeps that reading when its length is one a taxpayer
// number can have. Then trims the result.
void ReadTaxNumber(OcrField& field, const std::function<void(OcrField&)>& readOnce,
                   const std::function<void(OcrField&)>& shiftUp);

// Finds the four lines of the cipher area in the field's rectangle, window
// columns wide at one fifth scale, into the template's cipherLines, and
// thickens the binary page's strokes inside them.
void LocateCipherLines(TNodeContext& context, const OcrField& field, int window);
// The second reading's lines: each with six or more tall components takes
// the rows of the second one found.
void AdjustLineBands(const MImage& binary, std::array<Box, 4>& lines);
// Moves the tops and bottoms of a cipher line's boxes that stick out of the
// line fitted through the boxes of the typical height.
void AlignBoxesToLine(std::vector<Box>& boxes);

}  // namespace invoice_recognition
