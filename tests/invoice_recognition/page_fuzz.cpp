// The whole recognition of a scanned page, from the caller's pixels to the
// result text, without the outside engines: binarisation, form lines, skew,
// the QR code, the fields' search. Input: one byte of depth (1, 8 or 24
// bits), two of width, then the rows packed as the caller passes them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "invoice_recognition/recognizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  static constexpr int kDepths[3] = {1, 8, 24};
  const int bits = kDepths[data[0] % 3];
  const int width = 1 + (data[1] | (data[2] << 8)) % 1024;
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 7) / 8;
  const std::size_t height = (size - 3) / rowBytes;
  if (height == 0 || height > 1024) return 0;
  std::vector<const std::uint8_t*> rows(height);
  for (std::size_t y = 0; y < height; ++y) rows[y] = data + 3 + y * rowBytes;
  invoice_recognition::CGrayCoreEngine engine;
  invoice_recognition::QrInvoiceInfo qr;
  invoice_recognition::TRecognitionState state{engine, qr, {}};
  std::vector<char16_t> result(invoice_recognition::kResultLength), extra(invoice_recognition::kExtraLength);
  invoice_recognition::RecognizeInvoice(rows.data(), width, static_cast<int>(height), bits, result.data(), extra.data(),
                                        state);
  return 0;
}
