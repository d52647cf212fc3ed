#include "pdf/images/jbig2_regions.h"

#include <cstring>

#include "pdf/images/fax_codes.h"

namespace pdf::images::jbig2 {

namespace {

// Where a generic template's context takes its pixels (T.88 6.2.5.3): the
// last decoded pixels of the row, windows over the two rows above that run
// `Ahead` pixels right of x, and the adaptive pixels, each at its bit.
struct TGenericTemplate {
  int RowBits;
  int AboveAhead, AboveBits, AboveShift;
  int SecondAhead, SecondBits, SecondShift;
  int AtCount;
  int AtShift[4];
};

constexpr TGenericTemplate kGenericTemplates[4] = {
    {4, 2, 5, 5, 1, 3, 12, 4, {4, 10, 11, 15}},
    {3, 2, 5, 4, 2, 4, 9, 1, {3, 0, 0, 0}},
    {2, 1, 4, 3, 1, 3, 7, 1, {2, 0, 0, 0}},
    {4, 1, 5, 5, 0, 0, 0, 1, {4, 0, 0, 0}},
};

}  // namespace

// The generic region decoding procedure, arithmetic form. The context is
// carried from pixel to pixel: each row window takes one new pixel a step.
void DecodeGenericArith(TJBIG2Bitmap& bitmap, TArithmeticDecoder& decoder, TArithmeticDecoderStats& stats,
                        int gbTemplate, bool tpgdon, const TAt& at, const TJBIG2Bitmap* skip) {
  static constexpr std::uint32_t kSltp[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
  const TGenericTemplate& shape = kGenericTemplates[gbTemplate & 3];
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  // a row's pixel, 0 left or right of the row and for rows above the bitmap
  auto pixel = [width](const std::uint8_t* row, int x) -> std::uint32_t {
    return row != nullptr && x >= 0 && x < width ? row[x] : 0;
  };
  auto window = [&](const std::uint8_t* row, int ahead) {
    std::uint32_t bits = 0;
    for (int x = 0; x < ahead; ++x) bits = bits << 1 | pixel(row, x);
    return bits;
  };
  const std::uint32_t rowMask = (1u << shape.RowBits) - 1;
  const std::uint32_t aboveMask = (1u << shape.AboveBits) - 1;
  const std::uint32_t secondMask = (1u << shape.SecondBits) - 1;
  decoder.Allow(AreaWork(width, height));
  bool ltp = false;
  for (int y = 0; y < height; ++y) {
    if (tpgdon) {
      ltp ^= decoder.Decode(stats, kSltp[gbTemplate & 3]) != 0;
      if (ltp) {
        if (y > 0 && width > 0) std::memcpy(bitmap.Row(y), bitmap.Row(y - 1), static_cast<std::size_t>(width));
        continue;
      }
    }
    std::uint8_t* row = bitmap.Row(y);
    const std::uint8_t* above = y >= 1 ? bitmap.Row(y - 1) : nullptr;
    const std::uint8_t* second = y >= 2 ? bitmap.Row(y - 2) : nullptr;
    std::uint32_t current = 0;
    std::uint32_t aboveBits = window(above, shape.AboveAhead);
    std::uint32_t secondBits = window(second, shape.SecondAhead);
    for (int x = 0; x < width; ++x) {
      aboveBits = (aboveBits << 1 | pixel(above, x + shape.AboveAhead)) & aboveMask;
      secondBits = (secondBits << 1 | pixel(second, x + shape.SecondAhead)) & secondMask;
      std::uint32_t value = 0;
      if (skip == nullptr || !skip->Get(x, y)) {
        std::uint32_t cx = current | aboveBits << shape.AboveShift | secondBits << shape.SecondShift;
        for (int i = 0; i < shape.AtCount; ++i)
          cx |= static_cast<std::uint32_t>(bitmap.Get(x + at.X[i], y + at.Y[i])) << shape.AtShift[i];
        value = static_cast<std::uint32_t>(decoder.Decode(stats, cx));
        row[x] = static_cast<std::uint8_t>(value);
      }
      current = (current << 1 | value) & rowMask;
    }
  }
}

std::size_t DecodeGenericMmr(TJBIG2Bitmap& bitmap, std::span<const std::uint8_t> data) {
  // The two rows of changes take four bytes a pixel of width: a region that
  // is empty, or wide enough for them to outgrow the bitmaps' budget, is
  // refused before they are made.
  if (bitmap.Width() == 0 || bitmap.Height() == 0) return 0;
  if (2 * sizeof(int) * static_cast<std::uint64_t>(bitmap.Width()) > kPixelBudget)
    throw EJBIG2Error("JBIG2 MMR region too wide");
  TFaxBitReader reader(data);
  TFaxRow reference(bitmap.Width());
  TFaxRow row(bitmap.Width());
  reference.Terminate();
  for (int y = 0; y < bitmap.Height(); ++y) {
    bool ok;
    try {
      ok = DecodeRow2D(reader, reference, row, true);
    } catch (const EFaxError&) {
      break;
    }
    FillByteRow(row, bitmap.Row(y));
    if (!ok || reader.PastEnd()) break;
    std::swap(reference, row);
  }
  // the end-of-block code, when there is one
  if (reader.Peek(24) == 0x001001) reader.Skip(24);
  return static_cast<std::size_t>(std::min<std::uint64_t>(reader.BytesTaken(), data.size()));
}

void DecodeRefinement(TJBIG2Bitmap& bitmap, TArithmeticDecoder& decoder, TArithmeticDecoderStats& stats, int grTemplate,
                      bool tpgron, const TAt& at, const TJBIG2Bitmap& reference, int dx, int dy) {
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  decoder.Allow(AreaWork(width, height));
  bool ltp = false;
  auto c = [&](int x, int y) { return static_cast<std::uint32_t>(bitmap.Get(x, y)); };
  auto r = [&](int x, int y) { return static_cast<std::uint32_t>(reference.Get(x - dx, y - dy)); };
  for (int y = 0; y < height; ++y) {
    // SLTP has a context of its own for each template
    if (tpgron) ltp ^= decoder.Decode(stats, grTemplate == 0 ? 0x0100 : 0x0040) != 0;
    for (int x = 0; x < width; ++x) {
      if (ltp) {
        std::uint32_t sum = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) sum += r(x + i, y + j);
        if (sum == 0 || sum == 9) {
          bitmap.Row(y)[x] = sum ? 1 : 0;
          continue;
        }
      }
      std::uint32_t cx;
      if (grTemplate == 0) {
        cx = c(x - 1, y) | c(x + 1, y - 1) << 1 | c(x, y - 1) << 2 | c(x + at.X[0], y + at.Y[0]) << 3 |
             r(x + 1, y + 1) << 4 | r(x, y + 1) << 5 | r(x - 1, y + 1) << 6 | r(x + 1, y) << 7 | r(x, y) << 8 |
             r(x - 1, y) << 9 | r(x + 1, y - 1) << 10 | r(x, y - 1) << 11 | r(x + at.X[1], y + at.Y[1]) << 12;
      } else {
        cx = c(x - 1, y) | c(x + 1, y - 1) << 1 | c(x, y - 1) << 2 | c(x - 1, y - 1) << 3 | r(x + 1, y + 1) << 4 |
             r(x, y + 1) << 5 | r(x + 1, y) << 6 | r(x, y) << 7 | r(x - 1, y) << 8 | r(x, y - 1) << 9;
      }
      bitmap.Row(y)[x] = static_cast<std::uint8_t>(decoder.Decode(stats, cx));
    }
  }
}

}  // namespace pdf::images::jbig2
