/*
 * Converts between MImage and uncompressed BMP bytes in memory. The encoder writes both headers, a
 * palette for 1-bit and 8-bit images, and the rows from bottom to top. The decoder checks the
 * header fields, works out the row length itself and copies row by row, turning 32-bit pixels into
 * 24-bit ones; input it can't use gives an empty result.
 */
#include <cstring>

#include "base/byte_reader.h"
#include "base/checked.h"
#include "invoice_recognition/image/image_file.h"

namespace invoice_recognition {
namespace {

// Low byte first, as BMP requires; Put32 builds on it and writes the low half first.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, unsigned v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

constexpr unsigned kFileHeader = 14;
constexpr unsigned kInfoHeader = 40;
constexpr int kDotsPerMetre = 11811;  // 300 dpi

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const MImage& image) {
  std::vector<std::uint8_t> out;
  if (image.Empty()) return out;
  const unsigned colours = image.BitsPerPixel() == 1 ? 2 : image.BitsPerPixel() == 8 ? 256 : 0;
  // Pixels start at 14 + 40 + 8 = 62 for 1-bit images, 1078 for 8-bit ones and 54 for those
  // without a palette.
  const unsigned offset = kFileHeader + kInfoHeader + 4 * colours;
  // Rows go out with the image's own stride, which must therefore be the multiple of four bytes
  // that BMP expects.
  const unsigned size = offset + static_cast<unsigned>(image.Stride()) * static_cast<unsigned>(image.Height());
  out.reserve(size);
  out.push_back('B');
  out.push_back('M');
  Put32(out, size);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, kInfoHeader);
  Put32(out, static_cast<unsigned>(image.Width()));
  Put32(out, static_cast<unsigned>(image.Height()));  // bottom-up
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(image.BitsPerPixel()));
  Put32(out, 0);
  Put32(out, static_cast<unsigned>(image.Stride()) * static_cast<unsigned>(image.Height()));
  Put32(out, kDotsPerMetre);
  Put32(out, kDotsPerMetre);
  Put32(out, colours);
  Put32(out, 0);
  if (colours == 2) {
    Put32(out, 0xFFFFFF);  // index 0 white: a clear bit is paper
    Put32(out, 0);
  } else {
    for (unsigned i = 0; i < colours; ++i) Put32(out, i * 0x010101u);
  }
  for (int y = image.Height() - 1; y >= 0; --y) out.insert(out.end(), image.Row(y), image.Row(y) + image.Stride());
  return out;
}

std::optional<MImage> DecodeBmp(std::span<const std::uint8_t> bytes) {
  try {
    base::TByteReader in(bytes);
    if (in.U8() != 'B' || in.U8() != 'M') return std::nullopt;
    // Passes over the file size and the reserved fields, which aren't needed.
    in.Skip(8);
    const std::uint32_t offset = in.U32LE();
    const std::uint32_t header = in.U32LE();
    if (header < kInfoHeader) return std::nullopt;
    const std::int32_t width = static_cast<std::int32_t>(in.U32LE());
    const std::int32_t rawHeight = static_cast<std::int32_t>(in.U32LE());
    in.Skip(2);
    const int bits = in.U16LE();
    const std::uint32_t compression = in.U32LE();
    // A negative height marks rows stored from top to bottom. INT32_MIN is refused because it has
    // no positive counterpart for the negation below.
    if (compression != 0 || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return std::nullopt;
    if (bits != 1 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
    const int height = rawHeight < 0 ? -rawHeight : rawHeight;
    // Rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes.
    const std::size_t sourceStride = base::CheckedMul<std::size_t>(
        (base::CheckedMul<std::size_t>(static_cast<std::size_t>(width), static_cast<std::size_t>(bits)) + 31) / 32, 4);
    // The offset counts from the start of the file, so a fresh reader is used instead of the one
    // standing in the header.
    base::TByteReader all(bytes);
    all.Seek(offset);
    base::TByteReader pixels = all.Sub(base::CheckedMul<std::size_t>(sourceStride, static_cast<std::size_t>(height)));
    MImage image;
    if (!image.Create(bits == 32 ? 24 : bits, width, height)) return std::nullopt;
    for (int row = 0; row < height; ++row) {
      const int y = rawHeight < 0 ? row : height - 1 - row;
      auto line = pixels.Bytes(sourceStride);
      if (bits == 32) {
        // Copies the first three bytes of each pixel and drops the fourth.
        for (int x = 0; x < width; ++x) std::memcpy(image.Row(y) + 3 * x, line.data() + 4 * x, 3);
      } else {
        std::memcpy(image.Row(y), line.data(),
                    std::min<std::size_t>(sourceStride, static_cast<std::size_t>(image.Stride())));
      }
    }
    return image;
  } catch (const std::exception&) {
    // Exceptions from reading, size calculation or allocation end here as an empty result.
    return std::nullopt;
  }
}

}  // namespace invoice_recognition
