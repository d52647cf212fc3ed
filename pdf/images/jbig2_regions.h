#pragma once

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pdf/images/jbig2_decoder.h"
#include "pdf/images/jbig2_entropy.h"

// The bitmaps of a JBIG2 image and the generic and refinement region
// decoding procedures that fill them.
namespace pdf::images::jbig2 {

// Every bitmap of one image together may hold at most this many pixels.
inline constexpr std::uint64_t kPixelBudget = std::uint64_t{1} << 27;
// The work of one image, in units of about a nanosecond: rows visited and
// pixels decoded, cut or composed, text instances. A 600 dpi A4 page coded
// as one region takes a quarter of it, the heaviest test files a thirtieth.
inline constexpr std::uint64_t kWorkBudget = std::uint64_t{1} << 28;

// Raised when an image's work exceeds kWorkBudget.
class EJBIG2TooMuchWork : public EJBIG2Error {
 public:
  EJBIG2TooMuchWork() : EJBIG2Error("JBIG2 image needs too much work") {}
};

// a x b, or the largest value when that does not fit.
inline std::uint64_t SaturatedProduct(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// Work units of visiting every row and pixel of a width x height area.
inline std::uint64_t AreaWork(std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0) return 0;
  return SaturatedProduct(static_cast<std::uint64_t>(width) + 1, static_cast<std::uint64_t>(height));
}

// One byte a pixel, 1 where set; reads outside give 0 and writes outside
// are dropped.
class TJBIG2Bitmap {
 public:
  TJBIG2Bitmap(int width, int height)
      : FWidth(width), FHeight(height), FPixels(static_cast<std::size_t>(width) * height, 0) {}

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
    return FPixels[static_cast<std::size_t>(y) * FWidth + x];
  }
  void Set(int x, int y, int value) {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
    FPixels[static_cast<std::size_t>(y) * FWidth + x] = static_cast<std::uint8_t>(value);
  }
  std::uint8_t* Row(int y) { return FPixels.data() + static_cast<std::size_t>(y) * FWidth; }
  const std::uint8_t* Row(int y) const { return FPixels.data() + static_cast<std::size_t>(y) * FWidth; }
  void Fill(int value) { std::fill(FPixels.begin(), FPixels.end(), static_cast<std::uint8_t>(value)); }
  void GrowHeight(int height, int value) {
    if (height <= FHeight) return;
    FPixels.resize(static_cast<std::size_t>(FWidth) * height, static_cast<std::uint8_t>(value));
    FHeight = height;
  }
  const std::vector<std::uint8_t>& Pixels() const { return FPixels; }
  std::vector<std::uint8_t> TakePixels() { return std::move(FPixels); }

  // Places source at (x, y) with a combination operator; what falls outside
  // this bitmap is clipped.
  void Compose(const TJBIG2Bitmap& source, std::int64_t x, std::int64_t y, int op) {
    // Pixels are bytes of 0 or 1, so each operator works on eight at once.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    switch (op) {
      case 0:
        return ComposeWith(source, x, y, [](std::uint64_t d, std::uint64_t v) { return d | v; });
      case 1:
        return ComposeWith(source, x, y, [](std::uint64_t d, std::uint64_t v) { return d & v; });
      case 2:
        return ComposeWith(source, x, y, [](std::uint64_t d, std::uint64_t v) { return d ^ v; });
      case 3:
        return ComposeWith(source, x, y, [](std::uint64_t d, std::uint64_t v) { return ~(d ^ v) & kOnes; });
      default:
        return ComposeWith(source, x, y, [](std::uint64_t, std::uint64_t v) { return v; });
    }
  }

 private:
  // One loop an operator, eight pixels a step.
  template <typename TOperator>
  void ComposeWith(const TJBIG2Bitmap& source, std::int64_t x, std::int64_t y, TOperator combine) {
    std::int64_t fromY = std::max<std::int64_t>(0, -y);
    std::int64_t toY = std::min<std::int64_t>(source.FHeight, FHeight - y);
    std::int64_t fromX = std::max<std::int64_t>(0, -x);
    std::int64_t toX = std::min<std::int64_t>(source.FWidth, FWidth - x);
    if (fromX >= toX) return;
    const std::size_t count = static_cast<std::size_t>(toX - fromX);
    for (std::int64_t sy = fromY; sy < toY; ++sy) {
      const std::uint8_t* s = source.Row(static_cast<int>(sy)) + fromX;
      std::uint8_t* d = Row(static_cast<int>(sy + y)) + fromX + x;
      std::size_t i = 0;
      for (; i + 8 <= count; i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, d + i, 8);
        std::memcpy(&b, s + i, 8);
        a = combine(a, b);
        std::memcpy(d + i, &a, 8);
      }
      for (; i < count; ++i) d[i] = static_cast<std::uint8_t>(combine(d[i], s[i]));
    }
  }

  int FWidth;
  int FHeight;
  std::vector<std::uint8_t> FPixels;
};

// Makes and owns every bitmap of one image, within the pixel budget, and
// counts the image's work against the work budget.
class TJBIG2BitmapFactory {
 public:
  TJBIG2Bitmap* Make(std::int64_t width, std::int64_t height) {
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX)
      throw EJBIG2Error("JBIG2 bitmap size out of range");
    Work(static_cast<std::uint64_t>(height) + 1);  // the rows; decoding them is charged by who visits them
    std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (pixels > kPixelBudget || FUsed + pixels > kPixelBudget) throw EJBIG2Error("JBIG2 bitmaps too large");
    FUsed += pixels;
    FBitmaps.push_back(std::make_unique<TJBIG2Bitmap>(static_cast<int>(width), static_cast<int>(height)));
    return FBitmaps.back().get();
  }
  void Charge(std::uint64_t pixels) {
    if (FUsed + pixels > kPixelBudget) throw EJBIG2Error("JBIG2 bitmaps too large");
    FUsed += pixels;
  }
  void Work(std::uint64_t units) {
    if (units > FWorkBudget || FWork + units > FWorkBudget) throw EJBIG2TooMuchWork();
    FWork += units;
  }
  void SetWorkBudget(std::uint64_t units) { FWorkBudget = units; }
  std::uint64_t WorkDone() const { return FWork; }

 private:
  std::vector<std::unique_ptr<TJBIG2Bitmap>> FBitmaps;
  std::uint64_t FUsed = 0;
  std::uint64_t FWork = 0;
  std::uint64_t FWorkBudget = kWorkBudget;
};

struct TAt {
  std::int8_t X[4] = {0, 0, 0, 0};
  std::int8_t Y[4] = {0, 0, 0, 0};
};

inline TAt ReadAt(TStreamReader& reader, int pairs) {
  TAt at;
  for (int i = 0; i < pairs; ++i) {
    at.X[i] = reader.S8();
    at.Y[i] = reader.S8();
  }
  return at;
}

inline std::size_t GenericContexts(int gbTemplate) { return gbTemplate == 0 ? 65536 : gbTemplate == 1 ? 8192 : 1024; }
inline std::size_t RefinementContexts(int grTemplate) { return grTemplate == 0 ? 8192 : 1024; }

// Prepares statistics: from a saved set of the right size, else cleared.
inline void PrepareStats(TArithmeticDecoderStats& stats, std::size_t size, const TArithmeticDecoderStats* saved) {
  if (saved != nullptr && saved->size() == size) {
    stats = *saved;
  } else {
    stats.assign(size, 0);
  }
}

// The generic region decoding procedure (T.88 6.2.5), arithmetic form;
// pixels where `skip` is set stay 0.
void DecodeGenericArith(TJBIG2Bitmap& bitmap, TArithmeticDecoder& decoder, TArithmeticDecoderStats& stats,
                        int gbTemplate, bool tpgdon, const TAt& at, const TJBIG2Bitmap* skip);

// The generic region decoding procedure, MMR form (T.6 without EOLs). Returns
// how many bytes the rows took.
std::size_t DecodeGenericMmr(TJBIG2Bitmap& bitmap, std::span<const std::uint8_t> data);

// The refinement region decoding procedure (T.88 6.3.5.6).
void DecodeRefinement(TJBIG2Bitmap& bitmap, TArithmeticDecoder& decoder, TArithmeticDecoderStats& stats, int grTemplate,
                      bool tpgron, const TAt& at, const TJBIG2Bitmap& reference, int dx, int dy);

}  // namespace pdf::images::jbig2
