#pragma once
#include <functional>

#include "invoice_recognition/fields/integral_image.h"
#include "invoice_recognition/fields/invoice_template.h"

namespace invoice_recognition {

// Moves every field's inner rectangle by the offset that best covers ink,
// found from the dense cipher block, and tightens each to its text.
void LocateCipherArea(const IntegralImage& integral, const MImage& binary, InvoiceTemplate& invoice);

// Judges the cipher area into the template's status.
void DetectCipherAreaState(const IntegralImage& integral, InvoiceTemplate& invoice, const MImage& binary, MImage& gray);

// The status marks read in a row of boxes: 'A' to 'D' and 'E' to 'G'.
struct TMarkCount {
  int nA = 0;
  int nE = 0;
};
// Whether the marks read on the machine number's line, and the number of its
// tall boxes, show a cipher area of 112 characters; when the count is not
// plain, countAbove reads the marks of the band above the line.
bool JudgeMarks(const TMarkCount& first, int tall, const std::function<TMarkCount()>& countAbove);

// Places the template, sets the status and runs one recogniser per field.
class CGrayCoreEngine;
int RunFieldNodes(InvoiceTemplate& invoice, MImage& gray, MImage& binary, const IntegralImage& integral,
                  CGrayCoreEngine& engine);

}  // namespace invoice_recognition
