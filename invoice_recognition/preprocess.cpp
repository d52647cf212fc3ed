/*
 * Prepares a gray page for recognition and reads a QR code from its top left corner.
 * PreprocessImage thresholds the page, removes form lines and turns gray and binary by the same
 * angle, so that a box found in one fits the other. A dense square of ink is then taken as the
 * code's place, grown to the ink around it, cut from the gray page, binarized again and decoded.
 * Finally the code is painted over in both images, so later steps do not meet it as ink.
 */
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

// The searched corner in pixels; Crop clips it on smaller pages.
constexpr int kSearchWidth = 700;
constexpr int kSearchHeight = 400;
constexpr int kWindow = 230;
constexpr double kQrDensity = 0.2;
constexpr double kNoSkew = 0.0001;
constexpr int kTrimReach = 29;
constexpr int kDarkColumn = 100;
constexpr std::size_t kQrTextSize = 2048;
constexpr std::size_t kShortestQrText = 20;
// Smaller codes than the window's density sees: tried, in this order, when
// the window finds nothing.
constexpr std::array<int, 3> kSmallWindows = {160, 112, 80};
// The symbol's extent: ink within this many pixels of the region belongs to
// it, up to this size.
constexpr int kInkGap = 24;
constexpr int kLargestSymbol = 800;

// Keeps at most 15 characters; the cleared sixteenth byte terminates the text.
void Store(char (&field)[16], std::string_view value) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, value.data(), std::min<std::size_t>(value.size(), 15));
}

// The first window of the corner whose black count is strictly larger than
// every earlier one, on a grid of 2 pixels; found when its density is above
// the QR code's.
bool FindDenseWindow(const MImage& binary, int window, Box& region) {
  MImage crop;
  if (!Crop(binary, crop, 0, 0, kSearchWidth, kSearchHeight)) return false;
  const int w = crop.Width(), h = crop.Height();
  if (w == 0 || h == 0) return false;
  std::vector<std::int32_t> sums(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  auto at = [&](int x, int y) -> std::int32_t& {
    return sums[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
  };
  // Each entry counts the black pixels above and to the left, itself included, so any window costs
  // four lookups.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      at(x, y) = (crop.Black(x, y) ? 1 : 0) + (x > 0 ? at(x - 1, y) : 0) + (y > 0 ? at(x, y - 1) : 0) -
                 (x > 0 && y > 0 ? at(x - 1, y - 1) : 0);
  int best = -1;
  for (int y = 0; y < h - window; y += 2)
    for (int x = 0; x < w - window; x += 2) {
      const int count = at(x, y) + at(x + window, y + window) - at(x + window, y) - at(x, y + window);
      if (count > best) {
        best = count;
        // The region is written even if the density test then fails, so callers may use it only
        // after a true result.
        region = Box{x, y, x + window, y + window};
      }
    }
  // For a window of 230 the limit is 20% of 52900, or 10580 pixels. Rounding to float lifts
  // exactly 0.2 slightly above the double constant, so 10580 itself passes.
  return best >= 0 && static_cast<double>(static_cast<float>(best / static_cast<double>(window * window))) > kQrDensity;
}

}  // namespace

bool FindQrRegion(const MImage& binary, Box& region) { return FindDenseWindow(binary, kWindow, region); }

bool FindSmallQrRegion(const MImage& binary, Box& region) {
  for (int window : kSmallWindows)
    if (FindDenseWindow(binary, window, region)) return true;
  return false;
}

// Repeats passes over the four sides until none finds ink, because growth on one side can bring
// new ink into reach of another. No growth takes a side past kLargestSymbol, which also bounds the
// loop.
Box GrowToInk(const MImage& binary, Box region) {
  region.left = std::clamp(region.left, 0, binary.Width());
  region.right = std::clamp(region.right, region.left, binary.Width());
  region.top = std::clamp(region.top, 0, binary.Height());
  region.bottom = std::clamp(region.bottom, region.top, binary.Height());
  // A line counts as ink when it has more black pixels than speckle gives.
  auto inked = [](int count, int span) { return count > std::max(2, span / 16); };
  for (bool grown = true; grown;) {
    grown = false;
    const int rows = region.bottom - region.top, columns = region.right - region.left;
    if (columns < kLargestSymbol) {
      // Scans from the far end inward, so the first inked column becomes the edge and blank
      // columns in between are taken in. With 230 rows a column needs at least 15 black pixels;
      // with 20 rows, at least 3.
      for (int x = std::max(0, region.left - kInkGap); x < region.left; ++x)
        if (inked(CountBlack(binary, x, region.top, x + 1, region.bottom), rows)) {
          region.left = std::max(x, region.right - kLargestSymbol);
          grown = true;
          break;
        }
      for (int x = std::min(binary.Width(), region.right + kInkGap) - 1; x >= region.right; --x)
        if (inked(CountBlack(binary, x, region.top, x + 1, region.bottom), rows)) {
          region.right = std::min(x + 1, region.left + kLargestSymbol);
          grown = true;
          break;
        }
    }
    if (rows < kLargestSymbol) {
      for (int y = std::max(0, region.top - kInkGap); y < region.top; ++y)
        if (inked(CountBlack(binary, region.left, y, region.right, y + 1), columns)) {
          region.top = std::max(y, region.bottom - kLargestSymbol);
          grown = true;
          break;
        }
      for (int y = std::min(binary.Height(), region.bottom + kInkGap) - 1; y >= region.bottom; --y)
        if (inked(CountBlack(binary, region.left, y, region.right, y + 1), columns)) {
          region.bottom = std::min(y + 1, region.top + kLargestSymbol);
          grown = true;
          break;
        }
    }
  }
  return region;
}

// Returns true only if the decoder reports 0. The trace receives the crop and pixels even when
// decoding fails, but not when cropping or binarizing does.
bool DecodeQrRegion(const MImage& binary, const MImage& gray, std::span<char> text, const Box& region, Box* symbol,
                    QrTrace* trace) {
  const int w = binary.Width(), h = binary.Height();
  // The region may hold only part of a large code: the crop is cut around
  // the ink that joins it.
  const Box ink = GrowToInk(binary, region);
  // A quarter of the larger side is added all round, 57 pixels for 230, since a QR code needs a
  // blank margin to be located.
  const int g = std::max(ink.right - ink.left, ink.bottom - ink.top) / 4;
  const Box area{std::max(0, ink.left - g), std::max(0, ink.top - g), std::min(w - 1, ink.right + g),
                 std::min(h - 1, ink.bottom + g)};
  MImage crop, bits, expanded;
  if (!Crop(gray, crop, area.left, area.top, area.right, area.bottom)) return false;
  if (!Binarize(bits, crop, 6) || !ExpandBits(bits, expanded)) return false;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(expanded.Width()) *
                                   static_cast<std::size_t>(expanded.Height()));
  // Image rows are padded to 4 bytes, but the decoder gets only height and width, so the rows are
  // packed without gaps.
  for (int y = 0; y < expanded.Height(); ++y)
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(expanded.Width()),
                expanded.Row(y), static_cast<std::size_t>(expanded.Width()));
  Box where;
  const bool decoded = DecodeQrCode(expanded.Height(), expanded.Width(), pixels.data(), text, &where) == 0;
  // The decoder works in crop coordinates; adding the crop's origin brings the symbol back to page
  // coordinates.
  if (decoded && symbol)
    *symbol = Box{where.left + area.left, where.top + area.top, where.right + area.left, where.bottom + area.top};
  if (trace) {
    trace->crop = area;
    trace->pixels = pixels;
    if (decoded) trace->text.assign(text.data(), strnlen(text.data(), text.size()));
  }
  return decoded;
}

// Expects comma-separated text. In "01,10,0123456789,12345678,99.50,..." the code is the ten
// characters from index 6, between(2) is 12345678 and between(3) is 99.50. The code is stored
// before the commas are counted, so it may be set even when the result is false.
bool ParseQrText(std::string_view text, QrInvoiceInfo& qr) {
  if (!((text.size() > 5 && text[5] == ',') || (text.size() > 16 && text[16] == ','))) return false;
  if (text.size() >= 16) Store(qr.code, text.substr(6, 10));
  std::vector<std::size_t> commas;
  // A comma in the last position is not collected.
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == ',') commas.push_back(i);
  // between(4) reads commas[5], so six are required.
  if (commas.size() < 6) return false;
  auto between = [&](std::size_t a) { return text.substr(commas[a] + 1, commas[a + 1] - commas[a] - 1); };
  Store(qr.number, between(2));
  Store(qr.amount, between(3));
  Store(qr.date, between(4));
  return true;
}

// Whitens the region in binary and fills it in gray with the paper's level. Left and top must not
// be negative; right and bottom are clipped here.
void EraseQrRegion(MImage& gray, MImage& binary, Box region) {
  region.right = std::min(region.right, binary.Width());
  region.bottom = std::min(region.bottom, binary.Height());
  if (region.right <= region.left || region.bottom <= region.top) return;
  auto columnBlack = [&](int x) { return CountBlack(binary, x, region.top, x + 1, region.bottom); };
  // If the last column is sparse, the right edge moves back to the emptiest column within 29,
  // stopping at a dense one. Ties keep the rightmost, and the chosen column itself is not erased.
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
  // The fill is the most frequent gray directly above the region. A region touching the top has
  // nothing above it and gets 255.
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

// Returns the skew angle whether or not a code was found, and 0 if the binary image can't be
// created. qr is replaced only after a successful decode; text under 20 characters leaves it
// cleared.
float PreprocessImage(MImage& gray, MImage& binary, QrInvoiceInfo& qr, const std::filesystem::path& debugFolder,
                      QrTrace* trace) {
  // Create must come first: thresholding only adds black pixels to a white image.
  if (!binary.Create(1, gray.Width(), gray.Height(), 300)) return 0.0f;
  ThresholdPage(gray, binary);
  // Saved before line removal and rotation change the binary page.
  SaveDebugImages(binary, debugFolder);
  const float angle = EraseFormLines(binary);
  if (std::fabs(angle) > kNoSkew) {
    Rotate(gray, -angle);
    Rotate(binary, -angle);
  }
  Box region;
  const bool window = FindQrRegion(binary, region);
  if (!window && !FindSmallQrRegion(binary, region)) return angle;
  if (trace) {
    trace->found = true;
    trace->region = region;
  }
  std::vector<char> text(kQrTextSize, 0);
  Box symbol;
  const bool decoded = DecodeQrRegion(binary, gray, text, region, &symbol, trace);
  if (decoded) {
    qr = QrInvoiceInfo{};
    // strnlen keeps the length within the buffer even if the decoder fills it without a
    // terminator.
    const std::string_view decodedText(text.data(), strnlen(text.data(), text.size()));
    if (decodedText.size() >= kShortestQrText) ParseQrText(decodedText, qr);
  }
  // The window's region is erased whether the code was read or not. A code
  // that was read is erased where the decoder saw it, with a margin, as
  // well; a region that only a smaller window found is left alone unless
  // its code was read.
  if (decoded && symbol.right > symbol.left && symbol.bottom > symbol.top) {
    // A symbol of 320 pixels gets a margin of 20; small ones get at least 2. The right and bottom
    // sums may pass the page, since EraseQrRegion clips them.
    const int margin = std::max(2, std::max(symbol.right - symbol.left, symbol.bottom - symbol.top) / 16);
    Box erase{std::max(0, symbol.left - margin), std::max(0, symbol.top - margin), symbol.right + margin,
              symbol.bottom + margin};
    if (window)
      erase = Box{std::min(erase.left, region.left), std::min(erase.top, region.top),
                  std::max(erase.right, region.right), std::max(erase.bottom, region.bottom)};
    EraseQrRegion(gray, binary, erase);
  } else if (window) {
    EraseQrRegion(gray, binary, region);
  }
  return angle;
}

}  // namespace invoice_recognition
