#pragma once
#include "invoice_recognition/fields/integral_image.h"
#include "invoice_recognition/fields/invoice_template.h"

namespace invoice_recognition {

// Moves every field's inner rectangle by the offset that best covers ink,
// found from the dense cipher block, and tightens each to its text.
void LocateCipherArea(const IntegralImage& integral, const MImage& binary, InvoiceTemplate& invoice);

// Judges the cipher area into the template's status.
void DetectCipherAreaState(const IntegralImage& integral, InvoiceTemplate& invoice, const MImage& binary, MImage& gray);

// Places the template, sets the status and runs one recogniser per field.
class CGrayCoreEngine;
int RunFieldNodes(InvoiceTemplate& invoice, MImage& gray, MImage& binary, const IntegralImage& integral,
                  CGrayCoreEngine& engine);

}  // namespace invoice_recognition
