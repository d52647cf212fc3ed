#include "invoice_recognition/engines/qr_decoder.h"

#include <quirc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace invoice_recognition {
namespace {

// The decoder counts pixels in int; pictures far above any crop of a page
// are refused before they reach it.
constexpr long long kMostPixels = 1LL << 26;

struct TQuircDeleter {
  void operator()(quirc* decoder) const { quirc_destroy(decoder); }
};

// The bounding box of the code's four corners, inside the picture.
Box CornerBox(const quirc_code& code, int width, int height) {
  int left = width, top = height, right = 0, bottom = 0;
  for (const quirc_point& p : code.corners) {
    left = std::min(left, p.x);
    top = std::min(top, p.y);
    right = std::max(right, p.x + 1);
    bottom = std::max(bottom, p.y + 1);
  }
  return Box{std::clamp(left, 0, width), std::clamp(top, 0, height), std::clamp(right, 0, width),
             std::clamp(bottom, 0, height)};
}

}  // namespace

int DecodeQrCode(int height, int width, const std::uint8_t* pixels, std::span<char> text, Box* symbol) {
  if (pixels == nullptr) return -1;
  try {
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMostPixels) return -3;
    std::unique_ptr<quirc, TQuircDeleter> decoder(quirc_new());
    if (!decoder || quirc_resize(decoder.get(), width, height) < 0) return -4;
    std::memcpy(quirc_begin(decoder.get(), nullptr, nullptr), pixels,
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    quirc_end(decoder.get());
    // A symbol's cells and payload take some 13 KB: kept off the caller's stack.
    auto code = std::make_unique<quirc_code>();
    auto data = std::make_unique<quirc_data>();
    for (int i = 0; i < quirc_count(decoder.get()); ++i) {
      quirc_extract(decoder.get(), i, code.get());
      if (quirc_decode(code.get(), data.get()) != QUIRC_SUCCESS) {
        // A mirrored symbol reads the other way round.
        quirc_flip(code.get());
        if (quirc_decode(code.get(), data.get()) != QUIRC_SUCCESS) continue;
      }
      const std::size_t length = strnlen(
          reinterpret_cast<const char*>(data->payload),
          std::min<std::size_t>(static_cast<std::size_t>(std::max(0, data->payload_len)), sizeof data->payload));
      // Copied only when the text with its zero is shorter than the buffer.
      if (!text.empty()) text[0] = 0;
      if (length + 1 < text.size()) {
        std::memcpy(text.data(), data->payload, length);
        text[length] = 0;
      }
      if (symbol) *symbol = CornerBox(*code, width, height);
      return 0;
    }
    return -2;
  } catch (const std::bad_alloc&) {
    return -5;
  } catch (...) {
    return -5;
  }
}

}  // namespace invoice_recognition
