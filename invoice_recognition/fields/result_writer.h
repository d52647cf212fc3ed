#pragma once
#include "invoice_recognition/fields/integral_image.h"
#include "invoice_recognition/fields/invoice_template.h"
#include "invoice_recognition/result_layout.h"

namespace invoice_recognition {

// Looks below the invoice code for a solid block of four characters and
// answers whether more than one of them is an H, I, J or K.
bool CheckMarkChars(MImage& gray, const MImage& binary, const IntegralImage& integral, const InvoiceTemplate& invoice);

// Copies every field's characters into its slot, with the QR values where
// they are preferred. The caller's buffer holds kResultLength characters.
void WriteResult(const InvoiceTemplate& invoice, const QrInvoiceInfo& qr, char16_t* result);

}  // namespace invoice_recognition
