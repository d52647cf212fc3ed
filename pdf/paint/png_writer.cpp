#include "pdf/paint/png_writer.h"

#include <zlib.h>

#include <cstring>
#include <string_view>

#include "pdf/paint/flate.h"

namespace pdf::paint {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::string_view kProfileName = "OrmelProfile";

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char type[4], std::span<const std::uint8_t> data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

// Index of the mask row or column for an image row or column.
int MaskIndex(int index, int imageExtent, int maskExtent) {
  if (imageExtent == 1 && maskExtent == 1) return index;
  if (imageExtent == 1) return 0;
  return static_cast<int>(static_cast<long long>(index) * (maskExtent - 1) / (imageExtent - 1));
}

}  // namespace

TPNGWriter::TPNGWriter(const TPixelView& image) : FImage(image.Width, image.Height) {
  for (int y = 0; y < image.Height; ++y)
    std::memcpy(FImage.Row(y), image.Row(y), static_cast<std::size_t>(image.Width) * 3);
}

void TPNGWriter::SetAlphaMask(const TPixelView& mask, bool invert) {
  if (mask.Empty()) return;
  FMaskWidth = mask.Width;
  FMaskHeight = mask.Height;
  FAlphaRows.assign(static_cast<std::size_t>(mask.Height), {});
  for (int y = 0; y < mask.Height; ++y) {
    auto& row = FAlphaRows[y];
    row.resize(static_cast<std::size_t>(mask.Width));
    for (int x = 0; x < mask.Width; ++x) {
      std::uint8_t blue = mask.Row(y)[3 * x];
      row[x] = invert ? static_cast<std::uint8_t>(~blue) : blue;
    }
  }
  FHasAlpha = true;
}

void TPNGWriter::SetICCProfile(std::span<const std::uint8_t> profile) { FProfile = FlateCompress(profile); }

std::vector<std::uint8_t> TPNGWriter::Save() const {
  std::vector<std::uint8_t> out(kSignature, kSignature + 8);
  const int width = FImage.Width(), height = FImage.Height();

  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, static_cast<std::uint8_t>(FHasAlpha ? 6 : 2), 0, 0, 0});
  PutChunk(out, "IHDR", header);

  std::vector<std::uint8_t> physical;
  std::uint32_t perMetre = static_cast<std::uint32_t>(static_cast<long long>(FDpi) * 10000 / 254 + 1);
  PutU32(physical, perMetre);
  PutU32(physical, perMetre);
  physical.push_back(1);
  PutChunk(out, "pHYs", physical);

  if (!FProfile.empty()) {
    std::vector<std::uint8_t> icc(kProfileName.begin(), kProfileName.end());
    icc.push_back(0);
    icc.push_back(0);
    icc.insert(icc.end(), FProfile.begin(), FProfile.end());
    PutChunk(out, "iCCP", icc);
  }

  const int channels = FHasAlpha ? 4 : 3;
  // Rows are filled in place: the filter byte 0, then each pixel's red,
  // green and blue (and alpha), with the mask's columns looked up once.
  const std::size_t rowBytes = 1 + static_cast<std::size_t>(width) * channels;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(height) * rowBytes);
  std::vector<std::size_t> maskColumns;
  if (FHasAlpha)
    for (int x = 0; x < width; ++x) maskColumns.push_back(static_cast<std::size_t>(MaskIndex(x, width, FMaskWidth)));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* to = raw.data() + static_cast<std::size_t>(y) * rowBytes;
    *to++ = 0;
    const std::uint8_t* row = FImage.Row(y);
    if (FHasAlpha) {
      const std::uint8_t* alphaRow = FAlphaRows[MaskIndex(y, height, FMaskHeight)].data();
      for (int x = 0; x < width; ++x, row += 3, to += 4) {
        to[0] = row[2], to[1] = row[1], to[2] = row[0];
        to[3] = alphaRow[maskColumns[static_cast<std::size_t>(x)]];
      }
    } else {
      for (int x = 0; x < width; ++x, row += 3, to += 3) to[0] = row[2], to[1] = row[1], to[2] = row[0];
    }
  }
  PutChunk(out, "IDAT", FlateCompress(raw));
  PutChunk(out, "IEND", {});
  return out;
}

}  // namespace pdf::paint
