/*
 * Maps a field type to the recogniser that reads it, and holds the helpers the recognisers share
 * for gray-level reading, template segmentation and digit tests.
 */
#include "invoice_recognition/fields/ocr_node.h"

#include "invoice_recognition/segment/segment_by_tmatch.h"

namespace invoice_recognition {

// The caller owns the new node. A type without a recogniser gives a null pointer, which must be
// tested before use.
std::unique_ptr<COcrNode> CreateOcrNode(int fieldType) {
  switch (fieldType) {
    case FieldCipher:
      return std::make_unique<COcrCryp>();
    case FieldInvoiceCode:
      return std::make_unique<COcrCode>();
    case FieldInvoiceNumber:
      return std::make_unique<COcrNum>();
    case FieldDate:
      return std::make_unique<COcrDate>();
    case FieldMachineNumber:
      return std::make_unique<COcrMachineNo>();
    case FieldBuyerTaxId:
    case FieldSellerTaxId:
      return std::make_unique<COcrTaxNo>();
    case FieldAmount:
    case FieldTax:
    case FieldTotal:
      return std::make_unique<COcrSum>();
    default:
      return nullptr;
  }
}

CharResult ReadWithGrayEngine(CGrayCoreEngine& engine, const MImage& gray, const Box& box) {
  CharResult record;
  // An absent engine leaves the record empty, so that the field stays empty
  // and the QR code's value can take its place.
  if (!engine.Ready()) return record;
  if (!engine.Recognize(gray, box.left, box.top, box.right, box.bottom, record.code, record.scores)) {
    // Clears whatever the engine wrote before it failed, so that no leftover candidates stand
    // behind the failure code.
    record = CharResult{};
    record.code[0] = kFailedCode;
    record.scores[0] = kFailedScore;
  }
  return record;
}

std::vector<Box> SegmentByTemplate(const OcrField& field, const MImage& binary) {
  SEG::CSegmentByTMatch segmenter;
  // The field's minChars is handed over as the number of characters to look for, with its width
  // and gap as size hints.
  segmenter.Segment(field.minChars, binary, field.innerRect, SEG::SingleWidthPattern(), field.charWidth, field.charGap);
  return segmenter.boxes;
}

bool IsDigit(std::uint16_t code) { return code >= '0' && code <= '9'; }

}  // namespace invoice_recognition
