/*
 * Reads the invoice number with the printed-character model and the machine number with the
 * gray-level engine. Both split the field into boxes by template and replace the field's
 * characters, and both adjust its inner rectangle to what was found.
 */
#include <algorithm>

#include "invoice_recognition/data/character_models.h"
#include "invoice_recognition/fields/ocr_node.h"
#include "invoice_recognition/segment/box_geometry.h"
#include "invoice_recognition/segment/components.h"

namespace invoice_recognition {

int COcrNum::Recognize(TNodeContext& context, OcrField& field) {
  CCCNAnalyzer analyzer;
  analyzer.Analyze(context.binary, field.innerRect.left, field.innerRect.top, field.innerRect.right,
                   field.innerRect.bottom);
  std::vector<Box> components = analyzer.Boxes();
  if (components.size() >= 5) {
    SortBoxesByLeft(components);
    // Looks from the right for the last component taller than 30 rows and ends the field 5 columns
    // after it, so low specks at the right do not widen the area to segment. The leftmost
    // component is not tried.
    for (std::size_t i = components.size() - 1; i >= 1; --i)
      if (components[i].bottom - components[i].top > 30) {
        field.innerRect.right = std::min(context.binary.Width() - 1, components[i].right + 5);
        break;
      }
  }
  const std::vector<Box> boxes = SegmentByTemplate(field, context.binary);
  context.engine.SetRange(TGrayRange::InvoiceNumber);
  field.chars.clear();
  CEnginePrtMCode recogniser;
  recogniser.Open(NumberModel());
  for (const Box& b : boxes) {
    CharResult record;
    recogniser.Read(context.gray, b, record, CEnginePrtMCode::TReadMode::WithBox);
    field.chars.push_back(record);
  }
  return 0;
}

int COcrMachineNo::Recognize(TNodeContext& context, OcrField& field) {
  if (context.invoice.status != Cipher112) return 0;
  const std::vector<Box> boxes = SegmentByTemplate(field, context.binary);
  context.engine.SetRange(TGrayRange::MachineAndTaxNumbers);
  field.chars.clear();
  for (const Box& b : boxes) {
    CharResult record = ReadWithGrayEngine(context.engine, context.gray, b);
    // The box is stored by hand, since the field's left edge is taken from the first record below.
    record.left = b.left;
    record.top = b.top;
    record.right = b.right;
    record.bottom = b.bottom;
    field.chars.push_back(record);
  }
  if (!field.chars.empty()) field.innerRect.left = field.chars.front().left;
  return 0;
}

}  // namespace invoice_recognition
