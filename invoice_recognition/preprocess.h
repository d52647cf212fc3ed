#pragma once
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "invoice_recognition/image/mimage.h"
#include "invoice_recognition/result_layout.h"

namespace invoice_recognition {

// What the QR step saw on one page, step by step, for measurements.
struct QrTrace {
  bool found = false;  // a region was found
  Box region;
  Box crop;                          // the part of the gray page handed to the decoder, right and bottom exclusive
  std::vector<std::uint8_t> pixels;  // that crop as the decoder got it: 0 or 255, rows without padding
  std::string text;                  // what was decoded; empty when nothing was
};

// Makes the binary page from the gray one, erases the form lines, removes
// the skew, reads and erases the QR code. Returns the skew slope.
float PreprocessImage(MImage& gray, MImage& binary, QrInvoiceInfo& qr, const std::filesystem::path& debugFolder,
                      QrTrace* trace = nullptr);

// The densest 230-pixel window of the page's top-left corner, when dense
// enough for a QR code.
bool FindQrRegion(const MImage& binary, Box& region);
// The same search with smaller windows, for codes too small for that one.
bool FindSmallQrRegion(const MImage& binary, Box& region);
// The region grown over the ink next to it: the whole of a code of which
// the region holds a part (at most 800 pixels a side).
Box GrowToInk(const MImage& binary, Box region);
// Decodes the code around the region from the gray page; symbol receives
// the code's bounding box on the page.
bool DecodeQrRegion(const MImage& binary, const MImage& gray, std::span<char> text, const Box& region,
                    Box* symbol = nullptr, QrTrace* trace = nullptr);
bool ParseQrText(std::string_view text, QrInvoiceInfo& qr);
// Trims the region's right edge and paints it white (binary) and in the
// paper's level (gray).
void EraseQrRegion(MImage& gray, MImage& binary, Box region);

}  // namespace invoice_recognition
