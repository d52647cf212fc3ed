#include "invoice_recognition/engines/qr_decoder.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include <zxing/BinaryBitmap.h>
#include <zxing/DecodeHints.h>
#include <zxing/ReaderException.h>
#include <zxing/Result.h>
#include <zxing/common/GlobalHistogramBinarizer.h>
#include <zxing/common/GreyscaleLuminanceSource.h>
#include <zxing/common/IllegalArgumentException.h>
#include <zxing/qrcode/QRCodeReader.h>

namespace invoice_recognition {

int DecodeQrCode(int height, int width, const std::uint8_t* pixels, std::span<char> text) {
  if (pixels == nullptr) return -1;
  try {
    if (width <= 0 || height <= 0) return -3;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    zxing::ArrayRef<char> data(static_cast<int>(size));
    std::memcpy(&data[0], pixels, size);
    zxing::Ref<zxing::LuminanceSource> source(
        new zxing::GreyscaleLuminanceSource(data, width, height, 0, 0, width, height));
    zxing::Ref<zxing::Binarizer> binarizer(new zxing::GlobalHistogramBinarizer(source));
    zxing::Ref<zxing::BinaryBitmap> bitmap(new zxing::BinaryBitmap(binarizer));
    zxing::DecodeHints hints;
    hints.addFormat(zxing::BarcodeFormat::QR_CODE);
    hints.setTryHarder(true);
    // With only the QR format hinted, the multi-format reader hands the
    // bitmap to this reader; calling it directly keeps the other formats'
    // decoders out of the library.
    zxing::qrcode::QRCodeReader reader;
    zxing::Ref<zxing::Result> result = reader.decode(bitmap, hints);
    const std::string decoded = result->getText()->getText();
    if (!text.empty()) text[0] = 0;
    if (decoded.size() + 1 <= text.size()) std::memcpy(text.data(), decoded.c_str(), decoded.size() + 1);
    return 0;
  } catch (const zxing::ReaderException&) {
    return -2;
  } catch (const zxing::IllegalArgumentException&) {
    return -3;
  } catch (const zxing::Exception&) {
    return -4;
  } catch (const std::exception&) {
    return -5;
  } catch (...) {
    return -5;
  }
}

}  // namespace invoice_recognition
