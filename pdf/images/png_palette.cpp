/*
 * Builds one-bit pictures from packed rows, as a palette PNG or a BMP, and recolours such a PNG by
 * editing its bytes without touching the compressed pixels. The encoder lays its chunks one after
 * another, each sealed with its CRC; the recolouring finds the palette through a scan, overwrites
 * its six bytes and renews that CRC. The colours to restore live in the caller's TPaletteMemory,
 * so one memory belongs to one PNG, and a Reset with fresh memory writes two black entries.
 */
#include "pdf/images/png_palette.h"

#include <zlib.h>

#include <cstring>

#include "pdf/paint/flate.h"
#include "pdf/paint/png_reader.h"

namespace pdf::images {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kChunkFrame = 12;  // length, type and CRC around the data
constexpr TPaletteEntry kBlack{0, 0, 0};

void PutU32(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v >> 24);
  at[1] = static_cast<std::uint8_t>(v >> 16);
  at[2] = static_cast<std::uint8_t>(v >> 8);
  at[3] = static_cast<std::uint8_t>(v);
}

// Each byte is widened to unsigned 32 bits first: as a plain int, a byte of 0x80 or more shifted
// by 24 would reach the sign bit.
std::uint32_t U32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// The CRC of the chunk starting at `chunk`, over its type and data.
void UpdateCrc(std::vector<std::uint8_t>& png, std::size_t chunk) {
  // The length is read back from the chunk, so it must be in place before this runs. For a palette
  // of 6 bytes the CRC covers 10 bytes from chunk + 4 and lands at chunk + 14.
  std::uint32_t length = U32(png.data() + chunk);
  uLong crc = crc32(0, png.data() + chunk + 4, static_cast<uInt>(4 + length));
  PutU32(png.data() + chunk + 8 + length, static_cast<std::uint32_t>(crc));
}

void AppendChunk(std::vector<std::uint8_t>& out, const char type[4], std::span<const std::uint8_t> data) {
  std::size_t chunk = out.size();
  out.resize(chunk + kChunkFrame + data.size());
  PutU32(out.data() + chunk, static_cast<std::uint32_t>(data.size()));
  std::memcpy(out.data() + chunk + 4, type, 4);
  // IEND comes with an empty span whose pointer may be null, which memcpy must not get even for
  // zero bytes.
  if (!data.empty()) std::memcpy(out.data() + chunk + 8, data.data(), data.size());
  UpdateCrc(out, chunk);
}

TPaletteEntry EntryOf(paint::TColor colour) {
  return {static_cast<std::uint8_t>(paint::RedOf(colour)), static_cast<std::uint8_t>(paint::GreenOf(colour)),
          static_cast<std::uint8_t>(paint::BlueOf(colour))};
}

}  // namespace

std::vector<std::uint8_t> EncodeBilevelPng(std::span<const std::uint8_t> packedRows, int width, int height,
                                           const TPaletteEntry& entry0, const TPaletteEntry& entry1) {
  const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
  std::vector<std::uint8_t> out(kSignature, kSignature + 8);
  // The last three bytes stay zero: deflate, the standard filter method and no interlacing.
  std::uint8_t header[13] = {};
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header + 4, static_cast<std::uint32_t>(height));
  header[8] = 1;  // bit depth
  header[9] = 3;  // palette colour
  AppendChunk(out, "IHDR", header);
  std::uint8_t palette[6] = {entry0[0], entry0[1], entry0[2], entry1[0], entry1[1], entry1[2]};
  AppendChunk(out, "PLTE", palette);
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(height) * (rowBytes + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    std::size_t at = static_cast<std::size_t>(y) * rowBytes;
    // Bytes beyond the end of packedRows become 0, so short input still fills the whole height,
    // with entry 0 in the rest.
    for (std::size_t i = 0; i < rowBytes; ++i) raw.push_back(at + i < packedRows.size() ? packedRows[at + i] : 0);
  }
  AppendChunk(out, "IDAT", paint::FlateCompress(raw));
  AppendChunk(out, "IEND", {});
  return out;
}

std::vector<std::uint8_t> EncodeBilevelBmp(std::span<const std::uint8_t> packedRows, int width, int height) {
  // File header, info header and two palette entries of four bytes: the pixels start at 62.
  constexpr std::size_t kPixelsAt = 14 + 40 + 8;
  const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
  // BMP rows are padded to a multiple of four bytes: 33 pixels take 5 bytes and a stride of 8.
  const std::size_t stride = (rowBytes + 3) / 4 * 4;
  const std::size_t size = kPixelsAt + stride * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> bmp(size, 0);
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    bmp[at] = static_cast<std::uint8_t>(v);
    bmp[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put32(2, static_cast<std::uint32_t>(size));
  put32(10, kPixelsAt);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  put16(26, 1);
  put16(28, 1);
  put32(34, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(height)));
  put32(46, 2);
  put32(50, 2);
  std::memset(&bmp[14 + 40 + 4], 0xFF, 3);  // entry 1 white
  for (int y = 0; y < height; ++y) {
    // rows bottom-up
    std::size_t from = static_cast<std::size_t>(y) * rowBytes;
    std::size_t to = kPixelsAt + static_cast<std::size_t>(height - 1 - y) * stride;
    // A row that is not wholly present is left out and stays black; the PNG encoder keeps the
    // bytes such a row has.
    if (from + rowBytes <= packedRows.size()) std::memcpy(&bmp[to], packedRows.data() + from, rowBytes);
  }
  return bmp;
}

bool PatchPalette(std::vector<std::uint8_t>& png, TPaletteCommand command, paint::TColor colour,
                  TPaletteMemory& memory) {
  paint::TPNGReader scan;
  scan.ScanOnly = true;
  scan.Read(png);
  // PalettePosition names the palette's data, 8 bytes into its chunk; a smaller value would wrap
  // the subtraction below.
  if (scan.PaletteEntries != 2 || scan.Palette.size() != 6 || scan.PalettePosition < 8) return false;
  // The palette's data must be whole, with its CRC, for the edit to stay a valid PNG.
  const std::size_t paletteChunk = scan.PalettePosition - 8;
  if (scan.PalettePosition + 6 + 4 > png.size()) return false;
  // Points into the vector, so every write through it must come before the erase and insert at the
  // end.
  std::uint8_t* entries = png.data() + scan.PalettePosition;
  auto write = [&](const TPaletteEntry& entry0, const TPaletteEntry& entry1) {
    std::memcpy(entries, entry0.data(), 3);
    std::memcpy(entries + 3, entry1.data(), 3);
    UpdateCrc(png, paletteChunk);
  };
  TPaletteEntry current0{entries[0], entries[1], entries[2]};
  TPaletteEntry current1{entries[3], entries[4], entries[5]};
  switch (command) {
    case TPaletteCommand::Swap:
      // The memory takes the pair as it stands after the exchange, so a Reset right after a Swap
      // changes nothing.
      memory.FResetEntry0 = current1;
      memory.FResetEntry1 = current0;
      write(memory.FResetEntry0, memory.FResetEntry1);
      return true;
    case TPaletteCommand::Reset:
      write(memory.FResetEntry0, memory.FResetEntry1);
      return true;
    case TPaletteCommand::SetTrans:
      break;
  }
  memory.FResetEntry0 = current0;
  memory.FResetEntry1 = current1;
  // The choice reads the palette as it is now. Once entry 0 has been painted black, another
  // SetTrans without a Reset between them picks entry 1.
  const bool paintEntry0 = current0 != kBlack;
  std::uint8_t transparency[kChunkFrame + 2] = {};
  PutU32(transparency, 2);
  std::memcpy(transparency + 4, "tRNS", 4);
  if (paintEntry0) {
    write(EntryOf(colour), current1);
    transparency[8] = 0xFF, transparency[9] = 0x00;
  } else {
    write(current0, EntryOf(colour));
    transparency[8] = 0x00, transparency[9] = 0xFF;
  }
  // Type and two opacity bytes make the 6 bytes covered; the CRC follows them at offset 10.
  uLong crc = crc32(0, transparency + 4, 6);
  PutU32(transparency + 10, static_cast<std::uint32_t>(crc));
  // An existing tRNS chunk is replaced where it stands, else ours goes before the image data.
  std::size_t at = scan.TransparencyPosition != 0 ? scan.TransparencyPosition : scan.FirstDataPosition;
  if (at == 0 || at + 8 > png.size()) return true;
  if (scan.TransparencyPosition != 0) {
    std::size_t old = kChunkFrame + U32(png.data() + at);
    // The length comes from the data itself; one reaching past the end would give erase an invalid
    // range.
    if (old > png.size() - at) return true;
    png.erase(png.begin() + static_cast<std::ptrdiff_t>(at), png.begin() + static_cast<std::ptrdiff_t>(at + old));
  }
  png.insert(png.begin() + static_cast<std::ptrdiff_t>(at), transparency, transparency + sizeof transparency);
  return true;
}

}  // namespace pdf::images
