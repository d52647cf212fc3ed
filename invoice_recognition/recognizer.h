#pragma once
#include <cstdint>
#include <filesystem>

#include "invoice_recognition/engines/gray_core_engine.h"
#include "invoice_recognition/image/mimage.h"
#include "invoice_recognition/result_layout.h"

namespace invoice_recognition {

// Result codes of the two recognition exports.
enum TRecognitionResult { RecognitionOk = 0, RecognitionNoImage = 1 };

// The caller's pixels (rows top first, 1, 8 or 24 bits) as the 8-bit working
// page: inverted when dark, enlarged when narrower than 2500 pixels.
bool LoadFromMemory(const std::uint8_t* const* rows, int width, int height, int bitsPerPixel, MImage& gray);

struct TRecognitionState {
  CGrayCoreEngine& engine;
  QrInvoiceInfo& qr;
  std::filesystem::path debugFolder;  // empty: no debug images
};

// Runs the whole recognition into the caller's buffers (result holds
// kResultLength characters, extra kExtraLength).
int RecognizeInvoice(const std::uint8_t* const* rows, int width, int height, int bitsPerPixel, char16_t* result,
                     char16_t* extra, TRecognitionState& state);

}  // namespace invoice_recognition
