/*
 * Reads one page's fields in a fixed order: the rectangles are located first, the cipher area is
 * judged at its new place, and only then does each field go to the recogniser its type selects.
 */
#include "invoice_recognition/fields/field_location.h"
#include "invoice_recognition/fields/ocr_node.h"

namespace invoice_recognition {

int RunFieldNodes(InvoiceTemplate& invoice, MImage& gray, MImage& binary, const IntegralImage& integral,
                  CGrayCoreEngine& engine) {
  LocateCipherArea(integral, binary, invoice);
  DetectCipherAreaState(integral, invoice, binary, gray);
  TNodeContext context{engine, gray, binary, integral, invoice};
  for (OcrField& field : invoice.fields) {
    const Box& r = field.innerRect;
    // A rectangle that is empty or leaves the gray picture is skipped, and the other fields are
    // still read.
    if (!(r.left < r.right && r.top < r.bottom && r.left >= 0 && r.top >= 0 && r.bottom <= gray.Height() &&
          r.right <= gray.Width()))
      continue;
    if (field.fieldType < 0 || field.fieldType > 9) continue;
    std::unique_ptr<COcrNode> node = CreateOcrNode(field.fieldType);
    if (node) node->Recognize(context, field);
  }
  return 0;
}

}  // namespace invoice_recognition
