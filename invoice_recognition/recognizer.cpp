/*
 * Turns the caller's pixel rows into a gray working page and runs the steps that fill the result
 * buffers from it. Preprocessing has to come first, because the field template, the integral image
 * and the field search all work from the binary page it makes. The QR values wait in state.qr
 * until WriteResult puts them together with the template's fields.
 */
#include "invoice_recognition/recognizer.h"

#include <cstring>

#include "invoice_recognition/debug_images.h"
#include "invoice_recognition/fields/field_location.h"
#include "invoice_recognition/fields/integral_image.h"
#include "invoice_recognition/fields/invoice_template.h"
#include "invoice_recognition/fields/result_writer.h"
#include "invoice_recognition/preprocess.h"

namespace invoice_recognition {
namespace {

constexpr int kWideEnough = 2500;
constexpr int kDoubleUpTo = 1650;

}  // namespace

bool LoadFromMemory(const std::uint8_t* const* rows, int width, int height, int bitsPerPixel, MImage& gray) {
  if (rows == nullptr || width <= 0 || height <= 0 || (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24))
    return false;
  MImage source;
  if (!source.Create(bitsPerPixel, width, height)) return false;
  // Bytes of one row without padding, rounded up: 1001 pixels of 1 bit take 126. Each caller row
  // must hold at least that many.
  const std::size_t packed = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 7) / 8;
  for (int y = 0; y < height; ++y) {
    if (rows[y] == nullptr) return false;
    std::memcpy(source.Row(y), rows[y], packed);
  }
  MImage page;
  const bool converted = bitsPerPixel == 24  ? ConvertToGray(source, page)
                         : bitsPerPixel == 1 ? ExpandBits(source, page)
                                             : page.CopyFrom(source);
  if (!converted) return false;
  if (IsDarkBackground(page)) Invert(page);
  if (page.Width() < kWideEnough) {
    // A page 1650 wide grows to about 3300, one of 1651 to about 2476.
    const double factor = page.Width() <= kDoubleUpTo ? 2.0 : 1.5;
    MImage enlarged;
    if (!Resample(page, enlarged, factor, factor)) return false;
    page = std::move(enlarged);
  }
  gray = std::move(page);
  return true;
}

// On RecognitionNoImage both buffers are left as they were, but state.qr has already been reset.
int RecognizeInvoice(const std::uint8_t* const* rows, int width, int height, int bitsPerPixel, char16_t* result,
                     char16_t* extra, TRecognitionState& state) {
  state.qr = QrInvoiceInfo{};
  MImage gray;
  if (!LoadFromMemory(rows, width, height, bitsPerPixel, gray)) return RecognitionNoImage;
  MImage binary;
  PreprocessImage(gray, binary, state.qr, state.debugFolder);
  if (binary.Empty()) return RecognitionNoImage;
  InvoiceTemplate invoice = BuildInvoiceTemplate(binary.Width());
  const IntegralImage integral = BuildIntegralImage(binary);
  RunFieldNodes(invoice, gray, binary, integral, state.engine);
  result[kStatusIndex] = static_cast<char16_t>(invoice.status & 0xFFFF);
  // Nothing is written to extra otherwise, so the caller has to clear the flag beforehand.
  if (CheckMarkChars(gray, binary, integral, invoice)) {
    extra[kMarkFlagIndex] = u'1';
    extra[kMarkFlagIndex + 1] = 0;
  }
  WriteResult(invoice, state.qr, result);
  SaveFieldImages(invoice, binary, state.debugFolder);
  return RecognitionOk;
}

}  // namespace invoice_recognition
