#pragma once
#include <filesystem>

#include "invoice_recognition/fields/invoice_template.h"

namespace invoice_recognition {

// Debug images written into the library's folder on every recognition;
// nothing reads them back and a failure to write is ignored.
void SaveDebugImages(const MImage& binary, const std::filesystem::path& folder);
void SaveFieldImages(const InvoiceTemplate& invoice, const MImage& binary, const std::filesystem::path& folder);

// The library's own folder (the host program's when it is linked in).
std::filesystem::path GetModuleFolder();

}  // namespace invoice_recognition
