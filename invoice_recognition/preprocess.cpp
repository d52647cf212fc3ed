#include "invoice_recognition/preprocess.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "invoice_recognition/debug_images.h"
#include "invoice_recognition/engines/form_line.h"
#include "invoice_recognition/engines/qr_decoder.h"
#include "invoice_recognition/image/binarize.h"

namespace invoice_recognition {
namespace {

constexpr int kSearchWidth = 700;
constexpr int kSearchHeight = 400;
constexpr int kWindow = 230;
constexpr double kQrDensity = 0.2;
constexpr double kNoSkew = 0.0001;
constexpr int kTrimReach = 29;
constexpr int kDarkColumn = 100;
constexpr std::size_t kQrTextSize = 2048;
constexpr std::size_t kShortestQrText = 20;

void Store(char (&field)[16], std::string_view value) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, value.data(), std::min<std::size_t>(value.size(), 15));
}

}  // namespace

bool FindQrRegion(const MImage& binary, Box& region) {
  MImage crop;
  if (!Crop(binary, crop, 0, 0, kSearchWidth, kSearchHeight)) return false;
  const int w = crop.Width(), h = crop.Height();
  if (w == 0 || h == 0) return false;
  std::vector<std::int32_t> sums(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  auto at = [&](int x, int y) -> std::int32_t& {
    return sums[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      at(x, y) = (crop.Black(x, y) ? 1 : 0) + (x > 0 ? at(x - 1, y) : 0) + (y > 0 ? at(x, y - 1) : 0) -
                 (x > 0 && y > 0 ? at(x - 1, y - 1) : 0);
  int best = -1;
  for (int y = 0; y < h - kWindow; y += 2)
    for (int x = 0; x < w - kWindow; x += 2) {
      const int count = at(x, y) + at(x + kWindow, y + kWindow) - at(x + kWindow, y) - at(x, y + kWindow);
      if (count > best) {
        best = count;
        region = Box{x, y, x + kWindow, y + kWindow};
      }
    }
  return best >= 0 &&
         static_cast<double>(static_cast<float>(best / static_cast<double>(kWindow * kWindow))) > kQrDensity;
}

bool DecodeQrRegion(const MImage& binary, const MImage& gray, std::span<char> text, const Box& region, QrTrace* trace) {
  const int w = binary.Width(), h = binary.Height();
  const int g = (region.right - region.left) / 4;
  const Box area{std::max(0, region.left - g), std::max(0, region.top - g), std::min(w - 1, region.right + g),
                 std::min(h - 1, region.bottom + g)};
  MImage crop, bits, expanded;
  if (!Crop(gray, crop, area.left, area.top, area.right, area.bottom)) return false;
  if (!Binarize(bits, crop, 6) || !ExpandBits(bits, expanded)) return false;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(expanded.Width()) *
                                   static_cast<std::size_t>(expanded.Height()));
  for (int y = 0; y < expanded.Height(); ++y)
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(expanded.Width()),
                expanded.Row(y), static_cast<std::size_t>(expanded.Width()));
  const bool decoded = DecodeQrCode(expanded.Height(), expanded.Width(), pixels.data(), text) == 0;
  if (trace) {
    trace->crop = area;
    trace->pixels = pixels;
    if (decoded) trace->text.assign(text.data(), strnlen(text.data(), text.size()));
  }
  return decoded;
}

bool ParseQrText(std::string_view text, QrInvoiceInfo& qr) {
  if (!((text.size() > 5 && text[5] == ',') || (text.size() > 16 && text[16] == ','))) return false;
  if (text.size() >= 16) Store(qr.code, text.substr(6, 10));
  std::vector<std::size_t> commas;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == ',') commas.push_back(i);
  if (commas.size() < 6) return false;
  auto between = [&](std::size_t a) { return text.substr(commas[a] + 1, commas[a + 1] - commas[a] - 1); };
  Store(qr.number, between(2));
  Store(qr.amount, between(3));
  Store(qr.date, between(4));
  return true;
}

void EraseQrRegion(MImage& gray, MImage& binary, Box region) {
  region.right = std::min(region.right, binary.Width());
  region.bottom = std::min(region.bottom, binary.Height());
  if (region.right <= region.left || region.bottom <= region.top) return;
  auto columnBlack = [&](int x) { return CountBlack(binary, x, region.top, x + 1, region.bottom); };
  if (columnBlack(region.right - 1) <= kDarkColumn) {
    int bestColumn = region.right - 1, bestCount = columnBlack(region.right - 1);
    for (int x = region.right - 1; x >= std::max(region.left, region.right - kTrimReach); --x) {
      const int n = columnBlack(x);
      if (n > kDarkColumn) break;
      if (n < bestCount) {
        bestCount = n;
        bestColumn = x;
      }
    }
    region.right = bestColumn;
  }
  std::array<long long, 256> histogram{};
  for (int y = 0; y < std::min(region.top, gray.Height()); ++y)
    for (int x = region.left; x < std::min(region.right, gray.Width()); ++x) ++histogram[gray.Row(y)[x]];
  int level = 255;
  long long most = 0;
  for (int l = 0; l < 256; ++l)
    if (histogram[static_cast<std::size_t>(l)] > most) {
      most = histogram[static_cast<std::size_t>(l)];
      level = l;
    }
  for (int y = region.top; y < region.bottom; ++y)
    for (int x = region.left; x < region.right; ++x) {
      binary.SetBlack(x, y, false);
      if (y < gray.Height() && x < gray.Width()) gray.Row(y)[x] = static_cast<std::uint8_t>(level);
    }
}

float PreprocessImage(MImage& gray, MImage& binary, QrInvoiceInfo& qr, const std::filesystem::path& debugFolder,
                      QrTrace* trace) {
  if (!binary.Create(1, gray.Width(), gray.Height(), 300)) return 0.0f;
  ThresholdPage(gray, binary);
  SaveDebugImages(binary, debugFolder);
  const float angle = EraseFormLines(binary);
  if (std::fabs(angle) > kNoSkew) {
    Rotate(gray, -angle);
    Rotate(binary, -angle);
  }
  Box region;
  if (!FindQrRegion(binary, region)) return angle;
  if (trace) {
    trace->found = true;
    trace->region = region;
  }
  std::vector<char> text(kQrTextSize, 0);
  if (DecodeQrRegion(binary, gray, text, region, trace)) {
    qr = QrInvoiceInfo{};
    const std::string_view decoded(text.data(), strnlen(text.data(), text.size()));
    if (decoded.size() >= kShortestQrText) ParseQrText(decoded, qr);
  }
  EraseQrRegion(gray, binary, region);
  return angle;
}

}  // namespace invoice_recognition
