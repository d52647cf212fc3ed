/*
 * Keeps an image as one pixel buffer plus a table of row pointers, and builds the page operations
 * on it. Create sizes and zeroes the buffer, and the 1-bit code relies on that by writing black
 * bits alone. Crop, ConvertToGray, ExpandBits and Resample fill a local image and move it into the
 * target last, which is why source and target may be one object. Rotate chains two shears the same
 * way, while Invert and DilateInBox work in place.
 */
#include "invoice_recognition/image/mimage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace invoice_recognition {

// Bytes per row, rounded up to a multiple of 4: 33 pixels take 8 bytes at 1 bit, and 5 pixels take
// 16 at 24 bits. Zero means an unsupported depth or a row too long for int, so callers must test
// for it. The arithmetic is 64-bit because 3 * width can pass the int range.
int StrideFor(int bitsPerPixel, int width) {
  const long long w = width;
  long long stride = 0;
  switch (bitsPerPixel) {
    case 1:
      stride = (w + 31) / 32 * 4;
      break;
    case 8:
      stride = (w + 3) / 4 * 4;
      break;
    case 24:
      stride = (3 * w + 3) / 4 * 4;
      break;
    default:
      return 0;
  }
  return stride > std::numeric_limits<int>::max() ? 0 : static_cast<int>(stride);
}

// The resolution survives a reset. clear alone would keep the capacity; shrink_to_fit asks the
// vectors to give it back.
void MImage::Reset() {
  FPixels.clear();
  FPixels.shrink_to_fit();
  FRows.clear();
  FRows.shrink_to_fit();
  FWidth = FHeight = FBitsPerPixel = FStride = 0;
}

bool MImage::Create(int bitsPerPixel, int width, int height, int dpi) {
  // A moved-from image still carries its old sizes but has no pixels, so the buffer is tested as
  // well as the dimensions.
  if (!FPixels.empty() && width == FWidth && height == FHeight && bitsPerPixel == FBitsPerPixel) {
    std::fill(FPixels.begin(), FPixels.end(), 0);
    return true;
  }
  Reset();
  if ((bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24) || width <= 0 || height <= 0) return false;
  const int stride = StrideFor(bitsPerPixel, width);
  const unsigned long long bytes = static_cast<unsigned long long>(stride) * static_cast<unsigned long long>(height);
  // Page-sized images only: a 32-bit process has no room for more.
  if (stride == 0 || bytes > (1ull << 30)) return false;
  try {
    FPixels.assign(static_cast<std::size_t>(bytes), 0);
    FRows.resize(static_cast<std::size_t>(height));
  } catch (const std::bad_alloc&) {
    // The pixels may already be allocated when the row table fails; dropping both keeps Empty()
    // truthful.
    Reset();
    return false;
  }
  // The pointers are taken only after the buffer has its final size, since a reallocation would
  // leave them dangling.
  for (int y = 0; y < height; ++y)
    FRows[static_cast<std::size_t>(y)] =
        FPixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
  FWidth = width;
  FHeight = height;
  FBitsPerPixel = bitsPerPixel;
  FStride = stride;
  FXDpi = FYDpi = dpi;
  return true;
}

// Self-copy must leave before Reset, which would wipe the source. Because of that Reset, Create
// never takes its reuse path here, so the copy gets the source's horizontal resolution, on both
// axes. Equal depth and width give equal strides, so one memcpy carries all rows with their
// padding.
bool MImage::CopyFrom(const MImage& source) {
  if (&source == this) return !Empty();
  Reset();
  if (source.Empty()) return false;
  if (!Create(source.FBitsPerPixel, source.FWidth, source.FHeight, source.FXDpi)) return false;
  std::memcpy(FPixels.data(), source.FPixels.data(), FPixels.size());
  return true;
}

// Right and bottom are exclusive. After clipping, an inverted box fails here and a zero width or
// height fails in Create. The result is marked 300 dpi whatever the source had.
bool Crop(const MImage& source, MImage& target, int left, int top, int right, int bottom) {
  if (source.Empty()) {
    target.Reset();
    return false;
  }
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, source.Width());
  bottom = std::min(bottom, source.Height());
  MImage out;
  if (right < left || bottom < top || !out.Create(source.BitsPerPixel(), right - left, bottom - top, 300)) {
    target.Reset();
    return false;
  }
  for (int y = 0; y < out.Height(); ++y) {
    const std::uint8_t* from = source.Row(top + y);
    std::uint8_t* to = out.Row(y);
    switch (source.BitsPerPixel()) {
      case 1:
        // The left edge need not fall on a byte boundary, so bits move one at a time. With left =
        // 5, x = 4 reads bit 0x40 of from[1] and sets bit 0x08 of to[0].
        for (int x = 0; x < out.Width(); ++x)
          if (from[(left + x) >> 3] & (0x80 >> ((left + x) & 7)))
            to[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        break;
      case 8:
        std::memcpy(to, from + left, static_cast<std::size_t>(out.Width()));
        break;
      default:
        std::memcpy(to, from + 3 * left, 3 * static_cast<std::size_t>(out.Width()));
        break;
    }
  }
  target = std::move(out);
  return true;
}

// Weighs blue, green and red in stored order and truncates: pure green gives 149.685, stored as
// 149. A source that is already gray is refused, and the target is emptied.
bool ConvertToGray(const MImage& source, MImage& target) {
  MImage out;
  if (source.BitsPerPixel() != 24 || !out.Create(8, source.Width(), source.Height(), 300)) {
    target.Reset();
    return false;
  }
  for (int y = 0; y < source.Height(); ++y) {
    const std::uint8_t* from = source.Row(y);
    std::uint8_t* to = out.Row(y);
    for (int x = 0; x < source.Width(); ++x, from += 3)
      to[x] = static_cast<std::uint8_t>(0.114 * from[0] + 0.587 * from[1] + 0.299 * from[2]);
  }
  target = std::move(out);
  return true;
}

bool ExpandBits(const MImage& source, MImage& target) {
  MImage out;
  if (source.BitsPerPixel() != 1 || !out.Create(8, source.Width(), source.Height(), source.XDpi())) {
    target.Reset();
    return false;
  }
  for (int y = 0; y < source.Height(); ++y) {
    std::uint8_t* to = out.Row(y);
    for (int x = 0; x < source.Width(); ++x) to[x] = source.Black(x, y) ? 0 : 255;
  }
  target = std::move(out);
  return true;
}

namespace {

// For each target pixel, the first source index and the weights of that pixel and the next one,
// with 2048 standing for 1.
struct TSampleWeights {
  std::vector<int> Index;
  std::vector<std::int16_t> Near;
  std::vector<std::int16_t> Far;
};

// 11-bit fixed-point weights of one axis.
TSampleWeights SampleWeights(int targetSize, double factor) {
  TSampleWeights weights;
  weights.Index.resize(static_cast<std::size_t>(targetSize));
  weights.Near.resize(static_cast<std::size_t>(targetSize));
  weights.Far.resize(static_cast<std::size_t>(targetSize));
  for (int i = 0; i < targetSize; ++i) {
    // Pixel centres are matched. At factor 2, target 3 lies at 3.5 / 2 - 0.5 = 1.25: index 1,
    // weights 1536 and 512. Target 0 lies at -0.25, which truncates to index 0 with weights 2560
    // and -512, so the leading edge is extrapolated.
    const float position = static_cast<float>((i + 0.5) / factor - 0.5);
    const int index = static_cast<int>(position);
    const float fraction = position - static_cast<float>(index);
    weights.Index[static_cast<std::size_t>(i)] = index;
    weights.Near[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((1.0f - fraction) * 2048.0f);
    weights.Far[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(fraction * 2048.0f);
  }
  return weights;
}

}  // namespace

bool Resample(const MImage& source, MImage& target, double factorX, double factorY) {
  MImage out;
  const double width = std::trunc(source.Width() * factorX);
  const double height = std::trunc(source.Height() * factorY);
  // Written as a negated conjunction so that NaN fails too; the upper bound keeps the casts to int
  // in range.
  if (source.BitsPerPixel() != 8 || !(width >= 1 && height >= 1 && width < 1e6 && height < 1e6) ||
      !out.Create(8, static_cast<int>(width), static_cast<int>(height), 300)) {
    target.Reset();
    return false;
  }
  const TSampleWeights columns = SampleWeights(out.Width(), factorX);
  const TSampleWeights rows = SampleWeights(out.Height(), factorY);
  const int w = source.Width();
  const int h = source.Height();
  for (int j = 0; j < out.Height(); ++j) {
    const int iy = rows.Index[static_cast<std::size_t>(j)];
    if (iy >= h) continue;
    // The last row serves as its own lower neighbour, which keeps the read inside the image.
    const int iy1 = iy + 1 < h - 1 ? iy + 1 : h - 1;
    const std::uint8_t* row0 = source.Row(iy);
    const std::uint8_t* row1 = source.Row(iy1);
    const long long wy0 = rows.Near[static_cast<std::size_t>(j)];
    const long long wy1 = rows.Far[static_cast<std::size_t>(j)];
    std::uint8_t* to = out.Row(j);
    for (int i = 0; i < out.Width(); ++i) {
      const int ix = columns.Index[static_cast<std::size_t>(i)];
      if (ix >= w) continue;
      const int ix1 = ix + 1 < w - 1 ? ix + 1 : w - 1;
      const long long wx0 = columns.Near[static_cast<std::size_t>(i)];
      const long long wx1 = columns.Far[static_cast<std::size_t>(i)];
      // Two weights scaled by 2048 multiply to a scale of 2^22, which the division below removes.
      // Negative edge weights can push the result outside 0 to 255, hence the clamp.
      const long long sum = wy0 * (wx0 * row0[ix] + wx1 * row0[ix1]) + wy1 * (wx0 * row1[ix] + wx1 * row1[ix1]);
      to[i] = static_cast<std::uint8_t>(std::clamp<long long>(sum / (1 << 22), 0, 255));
    }
  }
  target = std::move(out);
  return true;
}

// Compares the mean with 80. At 24 bits only the first byte of each pixel, blue, enters the sum.
bool IsDarkBackground(const MImage& image) {
  if (image.Height() == 0 || (image.BitsPerPixel() != 8 && image.BitsPerPixel() != 24)) return false;
  const int step = image.BitsPerPixel() / 8;
  unsigned long long sum = 0;
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* row = image.Row(y);
    for (int x = 0; x < image.Width(); ++x) sum += row[x * step];
  }
  const unsigned long long count =
      static_cast<unsigned long long>(image.Width()) * static_cast<unsigned long long>(image.Height());
  return count > 0 && sum / count < 80;
}

// Expects 8 bits per pixel: it rewrites Width() bytes in each row without checking the depth.
void Invert(MImage& gray) {
  for (int y = 0; y < gray.Height(); ++y) {
    std::uint8_t* row = gray.Row(y);
    for (int x = 0; x < gray.Width(); ++x) row[x] = static_cast<std::uint8_t>(255 - row[x]);
  }
}

namespace {

// Moves a rectangle of columns [x0, x1) down by dy rows into target
// (negative dy moves up); 1-bit images are copied bit by bit.
void MoveColumns(const MImage& from, MImage& to, int x0, int x1, int dy) {
  for (int y = 0; y < from.Height(); ++y) {
    const int ty = y + dy;
    // Rows pushed past the top or bottom are cut off; target rows that nothing reaches keep their
    // zeros.
    if (ty < 0 || ty >= to.Height()) continue;
    if (from.BitsPerPixel() == 1) {
      for (int x = x0; x < x1; ++x)
        if (from.Black(x, y)) to.SetBlack(x, ty, true);
    } else {
      const int bytes = from.BitsPerPixel() / 8;
      std::memcpy(to.Row(ty) + x0 * bytes, from.Row(y) + x0 * bytes,
                  static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(bytes));
    }
  }
}

void MoveRows(const MImage& from, MImage& to, int y0, int y1, int dx) {
  for (int y = y0; y < y1; ++y) {
    if (from.BitsPerPixel() == 1) {
      for (int x = 0; x < from.Width(); ++x) {
        const int tx = x + dx;
        if (tx >= 0 && tx < to.Width() && from.Black(x, y)) to.SetBlack(tx, y, true);
      }
    } else {
      const int bytes = from.BitsPerPixel() / 8;
      // Clips the span so the shifted copy stays inside the row: at width 100, dx = -3 copies
      // columns 3 to 99 and dx = 5 copies 0 to 94.
      const int first = std::max(0, -dx);
      const int last = std::min(from.Width(), from.Width() - dx);
      if (last > first)
        std::memcpy(to.Row(y) + (first + dx) * bytes, from.Row(y) + first * bytes,
                    static_cast<std::size_t>(last - first) * static_cast<std::size_t>(bytes));
    }
  }
}

}  // namespace

// Columns shift vertically, then rows shift horizontally, in strips of e pixels whose offsets
// differ by one. A positive slope turns the picture counterclockwise. The exposed zeros are white
// at 1 bit but black in gray.
void Rotate(MImage& image, double slope) {
  if (image.Empty() || std::fabs(slope) < 0.000001) return;
  const double inverse = 1.0 / std::fabs(slope);
  if (inverse >= 1e9) return;
  const int e = static_cast<int>(inverse);
  // A slope above 1 truncates to e = 0 and changes nothing. If neither side exceeds e, there is a
  // single strip and nothing to shift.
  if (e <= 0 || (image.Width() <= e && image.Height() <= e)) return;
  const int w = image.Width();
  const int h = image.Height();
  if (w > e) {
    MImage sheared;
    if (!sheared.Create(image.BitsPerPixel(), w, h, image.XDpi())) return;
    const int n = (w + e - 1) / e;
    for (int k = 0; k < n; ++k) {
      // For slope 0.01 and width 1000, e = 100 and n = 10, so d runs from 4 at the left (down) to
      // -5 at the right (up).
      const int d = slope > 0 ? n / 2 - 1 - k : k - n / 2;
      MoveColumns(image, sheared, k * e, std::min((k + 1) * e, w), d);
    }
    image = std::move(sheared);
  }
  if (h > e) {
    MImage sheared;
    if (!sheared.Create(image.BitsPerPixel(), w, h, image.XDpi())) return;
    const int m = (h + e - 1) / e;
    for (int j = 0; j < m; ++j) {
      const int s = slope > 0 ? m / 2 - 1 - j : j - m / 2;
      // Strips are counted from the bottom, so a shorter remainder ends up at the top, where max
      // stops it at row 0.
      MoveRows(image, sheared, std::max(0, h - (j + 1) * e), h - j * e, s);
    }
    image = std::move(sheared);
  }
}

// Each black pixel blackens its 3 x 3 neighbourhood, which may reach one pixel beyond the box.
// box.bottom is inclusive here.
void DilateInBox(MImage& binary, const Box& box) {
  if (binary.BitsPerPixel() != 1) return;
  const int height = binary.Height();
  const int top = std::clamp(box.top, 0, height - 1);
  const int bottom = std::max(top, std::clamp(box.bottom, 0, height - 1));
  const int bitsPerRow = binary.Stride() * 8;
  // Both ends round down: box.left = 100 gives 70, then 64, and box.right = 200 gives 230, then
  // 224.
  const int first = std::max(0, box.left - 30) / 16 * 16;
  const int last = std::min(bitsPerRow, std::max(0, box.right + 30) / 16 * 16);
  if (last <= first) return;
  // The copy keeps the dilation from feeding on its own output.
  std::vector<std::vector<bool>> copy(static_cast<std::size_t>(bottom - top + 1),
                                      std::vector<bool>(static_cast<std::size_t>(last - first)));
  for (int y = top; y <= bottom; ++y)
    for (int x = first; x < last; ++x)
      copy[static_cast<std::size_t>(y - top)][static_cast<std::size_t>(x - first)] = binary.Black(x, y);
  for (int y = top; y <= bottom; ++y)
    for (int x = first; x < last; ++x) {
      if (!copy[static_cast<std::size_t>(y - top)][static_cast<std::size_t>(x - first)]) continue;
      for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny)
        for (int nx = std::max(0, x - 1); nx <= std::min(bitsPerRow - 1, x + 1); ++nx) binary.SetBlack(nx, ny, true);
    }
}

// An empty or inverted box counts 0.
int CountBlack(const MImage& binary, int left, int top, int right, int bottom) {
  if (binary.BitsPerPixel() != 1) return 0;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, binary.Width());
  bottom = std::min(bottom, binary.Height());
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) count += binary.Black(x, y) ? 1 : 0;
  return count;
}

}  // namespace invoice_recognition
