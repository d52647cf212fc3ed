#pragma once
#include <filesystem>
#include <span>
#include <string_view>

#include "invoice_recognition/image/mimage.h"
#include "invoice_recognition/result_layout.h"

namespace invoice_recognition {

// Makes the binary page from the gray one, erases the form lines, removes
// the skew, reads and erases the QR code. Returns the skew slope.
float PreprocessImage(MImage& gray, MImage& binary, QrInvoiceInfo& qr, const std::filesystem::path& debugFolder);

bool FindQrRegion(const MImage& binary, Box& region);
bool DecodeQrRegion(const MImage& binary, const MImage& gray, std::span<char> text, const Box& region);
bool ParseQrText(std::string_view text, QrInvoiceInfo& qr);
// Trims the region's right edge and paints it white (binary) and in the
// paper's level (gray).
void EraseQrRegion(MImage& gray, MImage& binary, Box region);

}  // namespace invoice_recognition
