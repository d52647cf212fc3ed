#include "pdf/images/ccitt_decoder.h"

#include <algorithm>
#include <cstring>

#include "pdf/images/fax_codes.h"

namespace pdf::images {

namespace {

// Skips an end-of-line code (eleven or more 0 bits, then a 1) at the reader's
// position; returns how many 0 bits came before the 1, or -1 when there was
// no end-of-line code (the position is then unchanged).
int SkipEol(TFaxBitReader& reader) {
  std::uint64_t start = reader.Position();
  int zeros = 0;
  while (zeros < 64 && !reader.AtEnd() && reader.Peek(1) == 0) {
    reader.Skip(1);
    ++zeros;
  }
  if (zeros >= 11 && !reader.AtEnd() && reader.Peek(1) == 1) {
    reader.Skip(1);
    return zeros;
  }
  reader.SetPosition(start);
  return -1;
}

constexpr std::uint32_t kEol = 1;  // 000000000001

// Moves bit by bit to the next end-of-line code and past it; returns how
// many 0 bits came right before the code's own eleven.
int FindEol(TFaxBitReader& reader) {
  int zeros = 0;
  while (!reader.AtEnd()) {
    if (reader.Peek(12) == kEol) {
      reader.Skip(12);
      return zeros;
    }
    zeros = reader.Peek(1) == 0 ? zeros + 1 : 0;
    reader.Skip(1);
  }
  throw EFaxError("EOL not found");
}

// The end-of-line code of a row of mixed data that byte-aligns its codes: 0
// bits to the byte boundary, then 0 bytes up to the code's last byte 01.
// False when the data ends first.
bool ReadFilledEol(TFaxBitReader& reader) {
  std::uint64_t boundary = (reader.Position() + 7) & ~static_cast<std::uint64_t>(7);
  int fill = static_cast<int>(boundary - reader.Position());
  if (fill > 0 && reader.Read(fill) != 0) throw EFaxError("All fill bits preceding EOL code must be 0.");
  for (;;) {
    if (reader.AtEnd()) return false;
    std::uint32_t byte = reader.Read(8);
    if (byte == 1) return true;
    if (byte != 0) throw EFaxError("0 bits expected before EOL");
  }
}

// True when nothing but 0 bits (or nothing) is left: the padding after the
// last row.
bool OnlyZerosLeft(const TFaxBitReader& reader) {
  TFaxBitReader scan = reader;
  while (!scan.AtEnd()) {
    if (scan.Read(1) != 0) return false;
  }
  return true;
}

bool AtEndOfBlock(TFaxBitReader& reader) {
  std::uint64_t start = reader.Position();
  bool result = reader.Read(12) == 1 && reader.Read(12) == 1;
  reader.SetPosition(start);
  return result;
}

}  // namespace

TPDFCCITTDecoder::TPDFCCITTDecoder(int width, bool eolFill, bool byteAlign, int bitOrder, int height)
    : FWidth(std::max(width, 0)),
      FHeight(std::max(height, 0)),
      FEolFill(eolFill),
      FByteAlign(byteAlign),
      FBitOrder(bitOrder) {}

void TPDFCCITTDecoder::CheckBuffer(std::span<std::uint8_t> buffer) const {
  if (FBitOrder != 1 && FBitOrder != 2) throw EFaxError("tag must be either 1 or 2.");
  std::uint64_t needed = static_cast<std::uint64_t>(RowBytes()) * static_cast<std::uint64_t>(FHeight);
  if (buffer.size() < needed) throw EFaxError("Buffer too small for the image.");
}

bool TPDFCCITTDecoder::Decode1D(std::span<std::uint8_t> buffer, std::span<const std::uint8_t> data) {
  FRowsDecoded = 0;
  try {
    CheckBuffer(buffer);
    TFaxBitReader reader(data, FBitOrder == 2);
    TFaxRow row(FWidth);
    for (int y = 0; y < FHeight; ++y) {
      // An end-of-line code that ends on the byte boundary may begin before
      // it: with rows that begin with one, it is looked for first.
      if (!(FByteAlign && FEndOfLine && SkipEol(reader) >= 0)) {
        if (FByteAlign) reader.AlignToByte();
        SkipEol(reader);
      }
      if (reader.AtEnd()) return false;
      bool ok = DecodeRow1D(reader, row);
      FillPackedRow(row, buffer.data() + static_cast<std::size_t>(y) * RowBytes());
      if (!ok) return false;
      ++FRowsDecoded;
    }
    return true;
  } catch (const EFaxError&) {
    return false;
  }
}

void TPDFCCITTDecoder::Decode2D(std::span<std::uint8_t> buffer, std::span<const std::uint8_t> data) {
  FRowsDecoded = 0;
  CheckBuffer(buffer);
  TFaxBitReader reader(data, FBitOrder == 2);
  TFaxRow reference(FWidth);
  TFaxRow row(FWidth);
  reference.Terminate();
  // The first end-of-line code may come after anything; four 0 bits before
  // it show that every code is filled to end on a byte boundary.
  bool eolFill = FEolFill;
  if (FindEol(reader) >= 4) eolFill = true;
  for (int y = 0; y < FHeight; ++y) {
    if (y > 0) {
      if (FByteAlign && !eolFill) reader.AlignToByte();
      if (eolFill) {
        if (!ReadFilledEol(reader)) break;
      } else if (reader.Peek(12) == kEol) {
        reader.Skip(12);
      } else if (OnlyZerosLeft(reader)) {
        break;
      } else {
        throw EFaxError("Scanline must begin with EOL code word.");
      }
    }
    // A one-dimensional row that is only an end-of-line code: the return to
    // control that ends the data.
    if (reader.Peek(12) == 0x800) break;
    bool oneD = reader.Read(1) == 1;
    if (y == 0 && !oneD) throw EFaxError("First scanline must be 1D encoded.");
    bool ok = oneD ? DecodeRow1D(reader, row) : DecodeRow2D(reader, reference, row, false);
    FillPackedRow(row, buffer.data() + static_cast<std::size_t>(y) * RowBytes());
    ++FRowsDecoded;
    if (!ok && reader.PastEnd()) break;
    std::swap(reference, row);
  }
}

bool TPDFCCITTDecoder::DecodeG4(std::span<std::uint8_t> buffer, std::span<const std::uint8_t> data) {
  FRowsDecoded = 0;
  try {
    CheckBuffer(buffer);
    TFaxBitReader reader(data, FBitOrder == 2);
    TFaxRow reference(FWidth);
    TFaxRow row(FWidth);
    reference.Terminate();
    for (int y = 0; y < FHeight; ++y) {
      if (FByteAlign) reader.AlignToByte();
      if (AtEndOfBlock(reader)) break;
      // A code that is no mode ends its row, the rest white, and the rows go
      // on; data that ends inside a row (or inside the code that ended it)
      // fails the image.
      bool ok = DecodeRow2D(reader, reference, row, true);
      if (reader.PastEnd() || (!ok && reader.BitsLeft() < 12)) throw EFaxError("Data ends inside a row.");
      FillPackedRow(row, buffer.data() + static_cast<std::size_t>(y) * RowBytes());
      ++FRowsDecoded;
      std::swap(reference, row);
    }
    return true;
  } catch (const EFaxError&) {
    std::fill(buffer.begin(), buffer.end(), 0);
    FRowsDecoded = 0;
    return false;
  }
}

std::vector<std::uint8_t> TPDFTIFFMaker::RepackAlignedG4(std::span<const std::uint8_t> data, int width, int rows) {
  // Decoding tells where each row's codes start and end; those bits are
  // copied without the padding in between.
  std::vector<std::uint8_t> result;
  result.reserve(data.size());
  std::uint64_t outBits = 0;
  auto putBit = [&](std::uint32_t bit) {
    if ((outBits & 7) == 0) result.push_back(0);
    if (bit) result.back() |= static_cast<std::uint8_t>(0x80 >> (outBits & 7));
    ++outBits;
  };
  TFaxBitReader reader(data);
  TFaxBitReader source(data);
  TFaxRow reference(std::max(width, 0));
  TFaxRow row(std::max(width, 0));
  reference.Terminate();
  try {
    for (int y = 0; y < rows; ++y) {
      reader.AlignToByte();
      if (AtEndOfBlock(reader)) break;
      std::uint64_t from = reader.Position();
      bool ok = DecodeRow2D(reader, reference, row, true);
      std::uint64_t to = std::min<std::uint64_t>(reader.Position(), static_cast<std::uint64_t>(data.size()) * 8);
      source.SetPosition(from);
      for (std::uint64_t bit = from; bit < to; ++bit) putBit(source.Read(1));
      if (!ok || reader.PastEnd()) break;
      std::swap(reference, row);
    }
  } catch (const EFaxError&) {
  }
  for (int i = 0; i < 2; ++i)
    for (int bit = 0; bit < 12; ++bit) putBit(bit == 11 ? 1 : 0);
  return result;
}

std::vector<std::uint8_t> TPDFTIFFMaker::Save() const {
  std::vector<std::uint8_t> out((128 + Data.size() + 31) / 32 * 32, 0);
  std::copy(Data.begin(), Data.end(), out.begin() + 128);
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  bool resolution = XResolution > 0 && YResolution > 0;
  std::size_t rationals = out.size();
  if (resolution) {
    out.resize(out.size() + 16, 0);
    put32(rationals, static_cast<std::uint32_t>(XResolution));
    put32(rationals + 4, 1);
    put32(rationals + 8, static_cast<std::uint32_t>(YResolution));
    put32(rationals + 12, 1);
  }
  std::size_t directory = (out.size() + 32 + 31) / 32 * 32;
  struct TTIFFEntry {
    std::uint16_t Tag, Type;
    std::uint32_t Count, Value;
  };
  std::vector<TTIFFEntry> entries;
  const std::uint16_t kShort = 3, kLong = 4, kRational = 5;
  std::uint32_t compression = Kind == Group4 ? 4 : Kind == Lzw ? 5 : 3;
  entries.push_back({256, kLong, 1, static_cast<std::uint32_t>(Width)});
  entries.push_back({257, kLong, 1, static_cast<std::uint32_t>(Height)});
  entries.push_back({258, kShort, 1, 1});
  entries.push_back({259, kShort, 1, compression});
  entries.push_back({262, kShort, 1, Invert ? 1u : 0u});
  entries.push_back({266, kShort, 1, 1});
  entries.push_back({273, kLong, 1, 128});
  entries.push_back({277, kShort, 1, 1});
  entries.push_back({278, kLong, 1, static_cast<std::uint32_t>(Height)});
  entries.push_back({279, kLong, 1, static_cast<std::uint32_t>(Data.size())});
  if (resolution) {
    entries.push_back({282, kRational, 1, static_cast<std::uint32_t>(rationals)});
    entries.push_back({283, kRational, 1, static_cast<std::uint32_t>(rationals + 8)});
  }
  if (Kind == Group3OneD || Kind == Group3TwoD) {
    entries.push_back({292, kLong, 1, (ByteAlign ? 4u : 0u) + (Kind == Group3TwoD ? 1u : 0u)});
  }
  if (Kind == Group4) entries.push_back({293, kLong, 1, 0});
  if (resolution) entries.push_back({296, kShort, 1, 2});
  out.resize(directory + 2 + entries.size() * 12 + 4, 0);
  out[0] = 'I';
  out[1] = 'I';
  put16(2, 42);
  put32(4, static_cast<std::uint32_t>(directory));
  put16(directory, static_cast<std::uint32_t>(entries.size()));
  std::size_t at = directory + 2;
  for (const TTIFFEntry& entry : entries) {
    put16(at, entry.Tag);
    put16(at + 2, entry.Type);
    put32(at + 4, entry.Count);
    put32(at + 8, entry.Value);
    at += 12;
  }
  return out;
}

}  // namespace pdf::images
