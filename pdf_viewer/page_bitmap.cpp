/*
 * Reads 24-bit bitmap files into memory and scales them for display. LoadBmp turns either row
 * order into the top-down layout of TPageBitmap, which shares RowStride with it, so rows are
 * copied whole. StretchBitmapSmooth picks one of three ways by size: nearest pixels, a plain copy,
 * or block averages over the edges from BoxBoundaries.
 */
#include "pdf_viewer/page_bitmap.h"

#include <cstring>
#include <stdexcept>

#include "base/byte_reader.h"
#include "base/checked.h"
#include "base/rounding.h"

namespace pdf_viewer {

namespace {

constexpr std::uint16_t kBmpSignature = 0x4D42;  // "BM"
constexpr std::uint32_t kNoCompression = 0;
constexpr std::uint32_t kBitFields = 3;

// Rounds the three bytes per pixel up to a multiple of 4: width 5 gives (15 + 3) / 4 * 4 = 16.
// Callers rule out widths of 0 or less first.
std::size_t RowStride(int width) {
  return base::CheckedMul<std::size_t>(base::CheckedAdd<std::size_t>(base::CheckedMul<std::size_t>(width, 3), 3) / 4,
                                       4);
}

// Boundaries of the source columns (or rows) that each target column
// averages: b0 = 0, b1 = Trunc(ratio), bk = Round(k * ratio).
std::vector<int> BoxBoundaries(int source, int target) {
  const double ratio = static_cast<double>(source) / target;
  std::vector<int> bounds(static_cast<std::size_t>(target) + 1);
  for (int k = 1; k <= target; ++k) {
    const double edge = k == 1 ? static_cast<double>(static_cast<long long>(ratio)) : base::RoundHalfEven(k * ratio);
    int b = static_cast<int>(edge);
    // Each edge lies at least 1 past the one before, so no block is empty and the pixel count that
    // StretchBitmapSmooth divides by is never 0.
    b = std::min(std::max(b, bounds[static_cast<std::size_t>(k) - 1] + 1), source);
    bounds[static_cast<std::size_t>(k)] = b;
  }
  bounds.back() = source;
  return bounds;
}

TPageBitmap StretchNearest(const TPageBitmap& source, int width, int height) {
  TPageBitmap target(width, height);
  for (int y = 0; y < height; ++y) {
    // Rounds down, so 2 rows stretched to 5 are read as 0, 0, 0, 1, 1. The product is taken in 64
    // bits because two int sizes can overflow an int.
    const std::uint8_t* in = source.Row(static_cast<int>(static_cast<long long>(y) * source.Height() / height));
    std::uint8_t* out = target.Row(y);
    for (int x = 0; x < width; ++x)
      std::memcpy(out + 3 * x, in + 3 * (static_cast<long long>(x) * source.Width() / width), 3);
  }
  return target;
}

}  // namespace

TPageBitmap::TPageBitmap(int width, int height) {
  // A size of 0 or less leaves the bitmap empty, with no pixels and a stride of 0.
  if (width <= 0 || height <= 0) return;
  FStride = RowStride(width);
  FPixels.resize(base::CheckedMul<std::size_t>(FStride, static_cast<std::size_t>(height)));
  FWidth = width;
  FHeight = height;
}

void TPageBitmap::Clear() {
  FPixels = {};
  FWidth = FHeight = 0;
  FStride = 0;
}

TPageBitmap LoadBmp(std::span<const std::uint8_t> bytes) {
  base::TByteReader in(bytes);
  if (in.U16LE() != kBmpSignature) throw std::runtime_error("the stream holds no bitmap");
  in.Skip(8);
  const std::uint32_t dataOffset = in.U32LE();
  const std::uint32_t headerSize = in.U32LE();
  if (headerSize < 40) throw std::runtime_error("unsupported bitmap header");
  const auto width = static_cast<std::int32_t>(in.U32LE());
  const auto rawHeight = static_cast<std::int32_t>(in.U32LE());
  in.Skip(2);
  const std::uint16_t bits = in.U16LE();
  const std::uint32_t compression = in.U32LE();
  // INT32_MIN is refused because the negation below can't represent its positive value.
  if (bits != 24 || (compression != kNoCompression && compression != kBitFields) || width <= 0 || rawHeight == 0 ||
      rawHeight == INT32_MIN)
    throw std::runtime_error("unsupported bitmap format");
  const bool bottomUp = rawHeight > 0;
  const int height = bottomUp ? rawHeight : -rawHeight;
  const std::size_t stride = RowStride(width);
  in.Seek(dataOffset);
  // The pixels are taken before the bitmap is allocated, so a stream too short for its stated size
  // fails before that memory is requested.
  const auto pixels = in.Bytes(base::CheckedMul<std::size_t>(stride, static_cast<std::size_t>(height)));
  TPageBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    // A positive height means the file's last row is the top one: with height 3, rows 0, 1, 2 come
    // from 2, 1, 0.
    const int sourceRow = bottomUp ? height - 1 - y : y;
    std::memcpy(bitmap.Row(y), pixels.data() + static_cast<std::size_t>(sourceRow) * stride, stride);
  }
  return bitmap;
}

TPageBitmap StretchBitmapSmooth(const TPageBitmap& source, int width, int height) {
  if (width <= 0 || height <= 0 || source.Empty()) return {};
  // One growing side is enough to use nearest pixels for both, since BoxBoundaries can't split a
  // side into more blocks than it has pixels.
  if (source.Width() < width || source.Height() < height) return StretchNearest(source, width, height);
  // Returning early keeps the pixels exact; averaging blocks of one pixel would turn 255 into 254.
  if (source.Width() == width && source.Height() == height) return source;

  const std::vector<int> columns = BoxBoundaries(source.Width(), width);
  const std::vector<int> rows = BoxBoundaries(source.Height(), height);
  TPageBitmap target(width, height);
  // Three running sums for each target column, reused for every target row, so the source is read
  // row by row in memory order.
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(width) * 3);
  for (int ty = 0; ty < height; ++ty) {
    std::fill(sums.begin(), sums.end(), 0);
    const int firstRow = rows[static_cast<std::size_t>(ty)], endRow = rows[static_cast<std::size_t>(ty) + 1];
    for (int sy = firstRow; sy < endRow; ++sy) {
      const std::uint8_t* in = source.Row(sy);
      for (int tx = 0; tx < width; ++tx) {
        std::uint64_t* sum = &sums[static_cast<std::size_t>(tx) * 3];
        for (int sx = columns[static_cast<std::size_t>(tx)]; sx < columns[static_cast<std::size_t>(tx) + 1]; ++sx) {
          sum[0] += in[3 * sx];
          sum[1] += in[3 * sx + 1];
          sum[2] += in[3 * sx + 2];
        }
      }
    }
    std::uint8_t* out = target.Row(ty);
    for (int tx = 0; tx < width; ++tx) {
      const std::uint64_t n =
          static_cast<std::uint64_t>(endRow - firstRow) *
          static_cast<std::uint64_t>(columns[static_cast<std::size_t>(tx) + 1] - columns[static_cast<std::size_t>(tx)]);
      // The 16-bit reciprocal keeps the pictures as they always looked; past
      // 65535 pixels a block it would be 0, so those blocks divide exactly.
      const std::uint64_t factor = 65535 / n;
      // For a block of 6 pixels of value 200, factor is 10922 and 1200 * 10922 >> 16 gives 199,
      // just under the true average.
      for (int c = 0; c < 3; ++c) {
        const std::uint64_t sum = sums[static_cast<std::size_t>(tx) * 3 + static_cast<std::size_t>(c)];
        out[3 * tx + c] = static_cast<std::uint8_t>(factor > 0 ? (sum * factor) >> 16 : sum / n);
      }
    }
  }
  return target;
}

}  // namespace pdf_viewer
