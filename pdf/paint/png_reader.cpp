#include "pdf/paint/png_reader.h"

#include <cstring>
#include <cstdlib>

#include "base/byte_reader.h"
#include "pdf/paint/flate.h"

namespace pdf::paint {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Decoded planes larger than this are refused: a PDF image of that size is
// beyond what the renderer draws anyway.
constexpr std::size_t kMaxDecodedBytes = 64u << 20;

struct TPass {
  int Row, Column, RowStep, ColumnStep;
};
constexpr TPass kWholeImage[1] = {{0, 0, 1, 1}};
constexpr TPass kAdam7[7] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                             {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

int Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes a row's filter in place, against the row above (zeros for the
// first); the left and upper-left neighbours of the first pixel's bytes are 0.
void Unfilter(std::uint8_t* current, const std::uint8_t* previous, std::size_t size, int filter,
              std::size_t pixelBytes) {
  const std::size_t lead = std::min(pixelBytes, size);
  switch (filter) {
    case 1:
      for (std::size_t i = pixelBytes; i < size; ++i)
        current[i] = static_cast<std::uint8_t>(current[i] + current[i - pixelBytes]);
      break;
    case 2:
      for (std::size_t i = 0; i < size; ++i) current[i] = static_cast<std::uint8_t>(current[i] + previous[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < lead; ++i) current[i] = static_cast<std::uint8_t>(current[i] + previous[i] / 2);
      for (std::size_t i = lead; i < size; ++i)
        current[i] = static_cast<std::uint8_t>(current[i] + (current[i - pixelBytes] + previous[i]) / 2);
      break;
    case 4:
      for (std::size_t i = 0; i < lead; ++i) current[i] = static_cast<std::uint8_t>(current[i] + previous[i]);
      for (std::size_t i = lead; i < size; ++i)
        current[i] = static_cast<std::uint8_t>(current[i] +
                                               Paeth(current[i - pixelBytes], previous[i], previous[i - pixelBytes]));
      break;
    default:
      break;
  }
}

// The colour and alpha components of a pixel of the colour type; false for
// a type that PNG doesn't define, or a bit depth that the type doesn't take
// (alpha and RGB samples have 8 or 16 bits, palette indices at most 8).
bool ComponentsOf(int colorType, int bits, int& color, int& alpha) {
  const bool packed = bits == 1 || bits == 2 || bits == 4, whole = bits == 8 || bits == 16;
  switch (colorType) {
    case 0:  // gray
      color = 1, alpha = 0;
      return packed || whole;
    case 3:  // palette index
      color = 1, alpha = 0;
      return packed || bits == 8;
    case 2:  // RGB
      color = 3, alpha = 0;
      return whole;
    case 4:  // gray and alpha
      color = 1, alpha = 1;
      return whole;
    case 6:  // RGB and alpha
      color = 3, alpha = 1;
      return whole;
    default:
      return false;
  }
}

}  // namespace

void TPNGReader::Read(std::span<const std::uint8_t> png) {
  if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) return;
  std::size_t at = 8;
  bool first = true;
  while (png.size() - at >= 8) {
    std::size_t start = at;
    std::uint32_t length = BigEndian32(png.data() + at);
    const char* type = reinterpret_cast<const char*>(png.data() + at + 4);
    at += 8;
    auto is = [&](const char* name) { return std::memcmp(type, name, 4) == 0; };
    if (first && !is("IHDR")) return;
    first = false;
    if (is("IEND")) break;
    std::size_t available = png.size() - at;
    bool truncated = length > available;
    std::span<const std::uint8_t> data = png.subspan(at, truncated ? available : length);
    if (is("IHDR")) {
      if (data.size() < 13) return;
      Width = BigEndian32(data.data());
      Height = BigEndian32(data.data() + 4);
      BitDepth = data[8], ColorType = data[9], Compression = data[10], Filter = data[11], Interlace = data[12];
    } else if (is("PLTE")) {
      PalettePosition = at;
      Palette.assign(data.begin(), data.end());
      PaletteEntries = static_cast<int>(data.size() / 3);
    } else if (is("tRNS")) {
      TransparencyPosition = start;
      Transparency.assign(data.begin(), data.end());
    } else if (is("IDAT")) {
      if (FirstDataPosition == 0) FirstDataPosition = start;
      if (!ScanOnly) ImageData.insert(ImageData.end(), data.begin(), data.end());
    } else if (is("pHYs")) {
      if (data.size() >= 9) {
        std::uint32_t x = BigEndian32(data.data()), y = BigEndian32(data.data() + 4);
        if (x == 0 || y == 0) {
          DpiX = DpiY = 96;
        } else if (data[8] == 1) {
          DpiX = static_cast<int>(static_cast<std::uint64_t>(x) * 254 / 10000);
          DpiY = static_cast<int>(static_cast<std::uint64_t>(y) * 254 / 10000);
        } else {
          DpiY = static_cast<int>(static_cast<std::uint64_t>(y) * 96 / x);
          DpiX = 96;
        }
      }
    } else if (truncated) {
      break;
    }
    if (truncated) break;
    at += length;
    if (png.size() - at < 4) break;
    at += 4;  // the CRC is not checked
  }
  if (!ScanOnly && Compression == 0 && Filter == 0 && Width != 0 && Height != 0 && !ImageData.empty()) Decode();
}

void TPNGReader::Decode() {
  int colorComponents = 0, alphaComponents = 0;
  const int bits = BitDepth;
  if (!ComponentsOf(ColorType, bits, colorComponents, alphaComponents)) return;
  const bool wantsReduction = bits == 16 && (ReduceColor16 || ReduceAlpha16);
  if (ColorType != 4 && ColorType != 6 && Interlace == 0 && !wantsReduction) {
    PassThrough = true;
    ColorData = ImageData;
    ColorBitDepth = bits;
    return;
  }
  const int components = colorComponents + alphaComponents;
  const std::size_t pixelBytes = std::max<std::size_t>(1, static_cast<std::size_t>(components) * bits / 8);
  // In 64 bits a row of the widest image fits, and so does a row within the
  // cap times any height: an image too large is left undecoded, not an error.
  const std::uint64_t colorRow64 = (std::uint64_t{Width} * colorComponents * bits + 7) / 8;
  const std::uint64_t alphaRow64 = std::uint64_t{Width} * alphaComponents * bits / 8;
  if (colorRow64 > kMaxDecodedBytes || alphaRow64 > kMaxDecodedBytes) return;
  if (colorRow64 * Height > kMaxDecodedBytes || alphaRow64 * Height > kMaxDecodedBytes) return;
  const std::size_t colorRow = static_cast<std::size_t>(colorRow64);
  const std::size_t alphaRow = static_cast<std::size_t>(alphaRow64);
  const std::size_t colorSize = colorRow * Height, alphaSize = alphaRow * Height;
  std::vector<std::uint8_t> raw = FlateDecompress(ImageData, kMaxDecodedBytes);
  // Rows that the data does not reach read as all ones; so the planes start
  // that way, and the walk ends where the data does.
  std::vector<std::uint8_t> color(colorSize, 0xFF), alpha(alphaSize, 0xFF);

  std::span<const TPass> passes = Interlace == 1 ? std::span<const TPass>(kAdam7) : std::span<const TPass>(kWholeImage);
  // Whole bytes of a pixel's colour and of its alpha; a packed sample
  // (below 8 bits) is a single colour component and goes by bit position.
  const std::size_t colorBytes = static_cast<std::size_t>(colorComponents) * bits / 8;
  const std::size_t alphaBytes = static_cast<std::size_t>(alphaComponents) * bits / 8;
  std::size_t at = 0;
  std::vector<std::uint8_t> previous, current;
  for (const TPass& pass : passes) {
    if (static_cast<std::uint32_t>(pass.Column) >= Width || static_cast<std::uint32_t>(pass.Row) >= Height) continue;
    const std::size_t passWidth = (Width - pass.Column + pass.ColumnStep - 1) / pass.ColumnStep;
    const std::size_t rowBytes = (passWidth * components * bits + 7) / 8;
    const bool wholeRow = pass.ColumnStep == 1 && alphaComponents == 0;
    previous.assign(rowBytes, 0);
    current.resize(rowBytes);
    for (std::uint32_t y = pass.Row; y < Height; y += pass.RowStep) {
      if (at >= raw.size()) break;
      const int filter = raw[at++];
      const std::size_t n = std::min(rowBytes, raw.size() - at);
      std::memcpy(current.data(), raw.data() + at, n);
      std::memset(current.data() + n, 0xFF, rowBytes - n);
      at += n;
      Unfilter(current.data(), previous.data(), rowBytes, filter, pixelBytes);
      const std::uint8_t* from = current.data();
      std::uint8_t* colorTo = color.data() + y * colorRow;
      if (wholeRow) {
        std::memcpy(colorTo, from, rowBytes);
        // the bits that pad the last byte stay ones, as they started
        const std::size_t used = passWidth * bits % 8;
        if (used != 0) colorTo[rowBytes - 1] |= static_cast<std::uint8_t>(0xFF >> used);
      } else if (bits < 8) {
        const unsigned mask = (1u << bits) - 1;
        for (std::size_t i = 0, x = pass.Column; i < passWidth; ++i, x += pass.ColumnStep) {
          const std::size_t source = i * bits, target = x * bits;
          const unsigned value = (from[source / 8] >> (8 - bits - source % 8)) & mask;
          const int shift = 8 - bits - static_cast<int>(target % 8);
          std::uint8_t& byte = colorTo[target / 8];
          byte = static_cast<std::uint8_t>((byte & ~(mask << shift)) | value << shift);
        }
      } else {
        std::uint8_t* alphaTo = alpha.data() + y * alphaRow;
        for (std::size_t i = 0, x = pass.Column; i < passWidth; ++i, x += pass.ColumnStep) {
          for (std::size_t k = 0; k < colorBytes; ++k) colorTo[x * colorBytes + k] = *from++;
          for (std::size_t k = 0; k < alphaBytes; ++k) alphaTo[x * alphaBytes + k] = *from++;
        }
      }
      std::swap(previous, current);
    }
  }
  auto reduce = [](std::vector<std::uint8_t>& plane) {
    for (std::size_t i = 0; 2 * i < plane.size(); ++i) plane[i] = plane[2 * i];
    plane.resize(plane.size() / 2);
  };
  ColorBitDepth = AlphaBitDepth = bits;
  if (bits == 16 && ReduceColor16) reduce(color), ColorBitDepth = 8;
  if (bits == 16 && ReduceAlpha16) reduce(alpha), AlphaBitDepth = 8;
  ColorData = FlateCompress(color);
  AlphaData = alphaComponents ? FlateCompress(alpha) : std::vector<std::uint8_t>{};
}

}  // namespace pdf::paint
