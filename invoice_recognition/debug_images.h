#pragma once
#include <filesystem>

#include "invoice_recognition/fields/invoice_template.h"

namespace invoice_recognition {

// Debug images written into the library's folder on every recognition;
// nothing reads them back and a failure to write is ignored.
void SaveDebugImages(const MImage& binary, const std::filesystem::path& folder);
void SaveFieldImages(const InvoiceTemplate& invoice, const MImage& binary, const std::filesystem::path& folder);

}  // namespace invoice_recognition
