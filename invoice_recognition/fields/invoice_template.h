#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "invoice_recognition/engines/char_result.h"
#include "invoice_recognition/image/mimage.h"

namespace invoice_recognition {

// Field types; each selects its recogniser.
enum TFieldType : std::int32_t {
  FieldCipher = 0,
  FieldInvoiceCode = 1,
  FieldInvoiceNumber = 2,
  FieldDate = 3,
  FieldMachineNumber = 4,
  FieldBuyerTaxId = 5,
  FieldSellerTaxId = 6,
  FieldAmount = 7,
  FieldTax = 8,
  FieldTotal = 9,
};

struct OcrField {
  Box outerRect;
  Box innerRect;  // the area read; moved by the location and the recognisers
  std::int32_t minChars = 0;
  std::int32_t maxChars = 0;
  std::int32_t charWidth = 0;
  std::int32_t charHeight = 0;
  std::int32_t charGap = 0;
  std::u16string label;
  std::int32_t fieldType = 0;
  std::vector<std::int32_t> allowedLengths;
  std::vector<CharResult> chars;
  std::u16string bitmapName;  // debug image; empty for the cipher area
};

// Cipher-area status: the layout of the four cipher lines.
enum TCipherStatus : std::int32_t { CipherUnset = -1, Cipher84 = 0, Cipher108 = 1, Cipher112 = 2, CipherDense = 3 };

struct InvoiceTemplate {
  std::vector<OcrField> fields;
  std::int32_t status = CipherUnset;
  std::array<Box, 4> cipherLines{};
};

// The ten fields of the form, laid out for a 300 dpi page of width W.
InvoiceTemplate BuildInvoiceTemplate(int pageWidth);

}  // namespace invoice_recognition
