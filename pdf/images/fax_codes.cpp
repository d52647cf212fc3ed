/*
 * Turns fax code bits into rows of pixels, with each row held in between as a list of the
 * positions where the colour changes. TFaxBitReader supplies the bits, ReadRun and ReadMode match
 * them against the codes, and DecodeRow1D or DecodeRow2D records the changes in a TFaxRow. Rows
 * start white, so entries at even indexes begin black runs and those at odd indexes end them;
 * FillPackedRow and FillByteRow paint by that rule. A two-dimensional row is coded against the row
 * before it, which must be complete and terminated before it serves as reference.
 */
#include "pdf/images/fax_codes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pdf::images {

namespace {

// Bits holds the code right-aligned, so Length is needed to tell codes apart: 0x07 is 0111 (a
// white run of 2) with length 4, but 000111 (a run of 1) with length 6. Run is a pixel count or
// kRunEol.
struct TCode {
  std::uint16_t Bits;
  std::uint8_t Length;
  std::int16_t Run;
};

// ITU-T T.4 tables 2 and 3: terminating codes, make-up codes, the extended
// make-up codes that both colours share, and the end-of-line code.
constexpr TCode kWhiteCodes[] = {
    {0x35, 8, 0},    {0x07, 6, 1},    {0x07, 4, 2},    {0x08, 4, 3},    {0x0B, 4, 4},    {0x0C, 4, 5},
    {0x0E, 4, 6},    {0x0F, 4, 7},    {0x13, 5, 8},    {0x14, 5, 9},    {0x07, 5, 10},   {0x08, 5, 11},
    {0x08, 6, 12},   {0x03, 6, 13},   {0x34, 6, 14},   {0x35, 6, 15},   {0x2A, 6, 16},   {0x2B, 6, 17},
    {0x27, 7, 18},   {0x0C, 7, 19},   {0x08, 7, 20},   {0x17, 7, 21},   {0x03, 7, 22},   {0x04, 7, 23},
    {0x28, 7, 24},   {0x2B, 7, 25},   {0x13, 7, 26},   {0x24, 7, 27},   {0x18, 7, 28},   {0x02, 8, 29},
    {0x03, 8, 30},   {0x1A, 8, 31},   {0x1B, 8, 32},   {0x12, 8, 33},   {0x13, 8, 34},   {0x14, 8, 35},
    {0x15, 8, 36},   {0x16, 8, 37},   {0x17, 8, 38},   {0x28, 8, 39},   {0x29, 8, 40},   {0x2A, 8, 41},
    {0x2B, 8, 42},   {0x2C, 8, 43},   {0x2D, 8, 44},   {0x04, 8, 45},   {0x05, 8, 46},   {0x0A, 8, 47},
    {0x0B, 8, 48},   {0x52, 8, 49},   {0x53, 8, 50},   {0x54, 8, 51},   {0x55, 8, 52},   {0x24, 8, 53},
    {0x25, 8, 54},   {0x58, 8, 55},   {0x59, 8, 56},   {0x5A, 8, 57},   {0x5B, 8, 58},   {0x4A, 8, 59},
    {0x4B, 8, 60},   {0x32, 8, 61},   {0x33, 8, 62},   {0x34, 8, 63},   {0x1B, 5, 64},   {0x12, 5, 128},
    {0x17, 6, 192},  {0x37, 7, 256},  {0x36, 8, 320},  {0x37, 8, 384},  {0x64, 8, 448},  {0x65, 8, 512},
    {0x68, 8, 576},  {0x67, 8, 640},  {0xCC, 9, 704},  {0xCD, 9, 768},  {0xD2, 9, 832},  {0xD3, 9, 896},
    {0xD4, 9, 960},  {0xD5, 9, 1024}, {0xD6, 9, 1088}, {0xD7, 9, 1152}, {0xD8, 9, 1216}, {0xD9, 9, 1280},
    {0xDA, 9, 1344}, {0xDB, 9, 1408}, {0x98, 9, 1472}, {0x99, 9, 1536}, {0x9A, 9, 1600}, {0x18, 6, 1664},
    {0x9B, 9, 1728},
};

constexpr TCode kBlackCodes[] = {
    {0x37, 10, 0},    {0x02, 3, 1},     {0x03, 2, 2},     {0x02, 2, 3},     {0x03, 3, 4},     {0x03, 4, 5},
    {0x02, 4, 6},     {0x03, 5, 7},     {0x05, 6, 8},     {0x04, 6, 9},     {0x04, 7, 10},    {0x05, 7, 11},
    {0x07, 7, 12},    {0x04, 8, 13},    {0x07, 8, 14},    {0x18, 9, 15},    {0x17, 10, 16},   {0x18, 10, 17},
    {0x08, 10, 18},   {0x67, 11, 19},   {0x68, 11, 20},   {0x6C, 11, 21},   {0x37, 11, 22},   {0x28, 11, 23},
    {0x17, 11, 24},   {0x18, 11, 25},   {0xCA, 12, 26},   {0xCB, 12, 27},   {0xCC, 12, 28},   {0xCD, 12, 29},
    {0x68, 12, 30},   {0x69, 12, 31},   {0x6A, 12, 32},   {0x6B, 12, 33},   {0xD2, 12, 34},   {0xD3, 12, 35},
    {0xD4, 12, 36},   {0xD5, 12, 37},   {0xD6, 12, 38},   {0xD7, 12, 39},   {0x6C, 12, 40},   {0x6D, 12, 41},
    {0xDA, 12, 42},   {0xDB, 12, 43},   {0x54, 12, 44},   {0x55, 12, 45},   {0x56, 12, 46},   {0x57, 12, 47},
    {0x64, 12, 48},   {0x65, 12, 49},   {0x52, 12, 50},   {0x53, 12, 51},   {0x24, 12, 52},   {0x37, 12, 53},
    {0x38, 12, 54},   {0x27, 12, 55},   {0x28, 12, 56},   {0x58, 12, 57},   {0x59, 12, 58},   {0x2B, 12, 59},
    {0x2C, 12, 60},   {0x5A, 12, 61},   {0x66, 12, 62},   {0x67, 12, 63},   {0x0F, 10, 64},   {0xC8, 12, 128},
    {0xC9, 12, 192},  {0x5B, 12, 256},  {0x33, 12, 320},  {0x34, 12, 384},  {0x35, 12, 448},  {0x6C, 13, 512},
    {0x6D, 13, 576},  {0x4A, 13, 640},  {0x4B, 13, 704},  {0x4C, 13, 768},  {0x4D, 13, 832},  {0x72, 13, 896},
    {0x73, 13, 960},  {0x74, 13, 1024}, {0x75, 13, 1088}, {0x76, 13, 1152}, {0x77, 13, 1216}, {0x52, 13, 1280},
    {0x53, 13, 1344}, {0x54, 13, 1408}, {0x55, 13, 1472}, {0x5A, 13, 1536}, {0x5B, 13, 1600}, {0x64, 13, 1664},
    {0x65, 13, 1728},
};

constexpr TCode kSharedCodes[] = {
    {0x08, 11, 1792}, {0x0C, 11, 1856}, {0x0D, 11, 1920}, {0x12, 12, 1984},    {0x13, 12, 2048},
    {0x14, 12, 2112}, {0x15, 12, 2176}, {0x16, 12, 2240}, {0x17, 12, 2304},    {0x1C, 12, 2368},
    {0x1D, 12, 2432}, {0x1E, 12, 2496}, {0x1F, 12, 2560}, {0x01, 12, kRunEol},
};

// The longest codes have 13 bits, so one lookup with that many bits settles any code.
constexpr int kLookupBits = 13;

// Slots that no code fills keep these defaults, which is how ReadRun recognises an invalid code.
struct TEntry {
  std::int16_t Run = kRunInvalid;
  std::uint8_t Length = 0;
};

using TLookup = std::array<TEntry, 1 << kLookupBits>;

// Fills each slot whose leading bits are the code, whatever bits follow it. The white code 0111
// has length 4, so shift is 9 and it takes the 512 slots from 3584 to 4095.
void AddCodes(TLookup& table, std::span<const TCode> codes) {
  for (const TCode& code : codes) {
    int shift = kLookupBits - code.Length;
    int first = code.Bits << shift;
    for (int i = 0; i < (1 << shift); ++i) table[first + i] = TEntry{code.Run, code.Length};
  }
}

// Builds both tables on the first call and keeps them. The index is the colour, 0 for white and 1
// for black.
const TLookup& Lookup(int colour) {
  static const std::array<TLookup, 2> tables = [] {
    std::array<TLookup, 2> result{};
    AddCodes(result[0], kWhiteCodes);
    AddCodes(result[0], kSharedCodes);
    AddCodes(result[1], kBlackCodes);
    AddCodes(result[1], kSharedCodes);
    return result;
  }();
  return tables[colour];
}

// Uncompressed mode (T.4 4.6): returns false when the data ends inside it.
bool ReadUncompressed(TFaxBitReader& reader, TFaxRow& row, int& position, int& colour) {
  for (;;) {
    // Past the data Peek gives 0 bits, so the end has to be tested for apart from the codes.
    if (reader.PastEnd()) return false;
    int zeros = 0;
    while (zeros < 11 && reader.Peek(1) == 0) {
      reader.Skip(1);
      ++zeros;
    }
    if (zeros <= 4) {
      // zeros white pixels and one black pixel
      reader.Skip(1);
      // From white at position 10, the code 001 records a change at 12 and leaves the position at
      // 13. From black it first records 10, where the white pixels begin. A lone 1 after black
      // records one position twice: an empty white run that keeps even entries the starts of
      // black.
      if (colour != 0) {
        row.Add(position);
        colour = 0;
      }
      position += zeros;
      if (colour != 1) {
        row.Add(position);
        colour = 1;
      }
      position += 1;
    } else if (zeros == 5) {
      // 000001: five white pixels, and no black one
      reader.Skip(1);
      if (colour != 0) {
        row.Add(position);
        colour = 0;
      }
      position += 5;
    } else if (zeros <= 10) {
      reader.Skip(1);
      // Six to ten 0 bits and a 1 leave uncompressed mode, after zeros - 6 last white pixels; the
      // bit that follows gives the colour to go on with.
      int whites = zeros - 6;
      if (whites > 0) {
        if (colour != 0) {
          row.Add(position);
          colour = 0;
        }
        position += whites;
      }
      int next = static_cast<int>(reader.Read(1));
      if (next != colour) row.Add(position);
      colour = next;
      return true;
    } else {
      // Eleven 0 bits begin no code of this mode.
      return false;
    }
    // Reaching the row's end does not leave the mode, so the position is held at the width while
    // further codes are read.
    if (position > row.Width()) position = row.Width();
  }
}

}  // namespace

std::uint8_t TFaxBitReader::ByteAt(std::size_t index) const {
  // Zeros beyond the data let Peek look ahead near the end without a check of its own.
  if (index >= FData.size()) return 0;
  std::uint8_t value = FData[index];
  if (FReversed) {
    // Reverses the order of the eight bits by multiplying and masking: 0x01 becomes 0x80.
    value = static_cast<std::uint8_t>(((value * 0x0802u & 0x22110u) | (value * 0x8020u & 0x88440u)) * 0x10101u >> 16);
  }
  return value;
}

// Reads without moving the position. Five bytes hold 32 bits even when the first starts at bit 7
// of its byte. At position 13 a count of 7 begins at bit 5 of byte 1, so the window is shifted
// right by 40 - 5 - 7 = 28.
std::uint32_t TFaxBitReader::Peek(int count) const {
  std::size_t byte = static_cast<std::size_t>(FPosition >> 3);
  int bit = static_cast<int>(FPosition & 7);
  std::uint64_t window = 0;
  for (int i = 0; i < 5; ++i) window = (window << 8) | ByteAt(byte + i);
  return static_cast<std::uint32_t>((window >> (40 - bit - count)) & ((1ull << count) - 1));
}

// Adds up make-up codes until a terminating code, one below 64, closes the run: a white run of 200
// is 192 followed by 8. An end-of-line code is consumed, so a caller that wants to leave it must
// step back 12 bits.
int ReadRun(TFaxBitReader& reader, int colour) {
  const TLookup& table = Lookup(colour);
  int total = 0;
  for (;;) {
    if (reader.PastEnd()) return kRunInvalid;
    const TEntry& entry = table[reader.Peek(kLookupBits)];
    if (entry.Run == kRunInvalid) return kRunInvalid;
    reader.Skip(entry.Length);
    if (entry.Run == kRunEol) return kRunEol;
    total += entry.Run;
    if (entry.Run < 64) return total;
    // Make-up codes may repeat without limit, so the sum is bounded before it can overflow.
    if (total > (1 << 24)) return kRunInvalid;
  }
}

// The first 1 bit among the seven picks the kind of mode, and for vertical modes the bit after it
// picks right or left. With 0000110 the 0x04 and 0x02 bits give VR2; six bits are skipped and the
// seventh belongs to the next code. Invalid consumes nothing.
TFaxMode ReadMode(TFaxBitReader& reader) {
  if (reader.PastEnd()) return TFaxMode::Invalid;
  std::uint32_t bits = reader.Peek(7);
  if (bits & 0x40) {
    reader.Skip(1);
    return TFaxMode::V0;
  }
  if (bits & 0x20) {
    reader.Skip(3);
    return (bits & 0x10) ? TFaxMode::VR1 : TFaxMode::VL1;
  }
  if (bits & 0x10) {
    reader.Skip(3);
    return TFaxMode::Horizontal;
  }
  if (bits & 0x08) {
    reader.Skip(4);
    return TFaxMode::Pass;
  }
  if (bits & 0x04) {
    reader.Skip(6);
    return (bits & 0x02) ? TFaxMode::VR2 : TFaxMode::VL2;
  }
  if (bits & 0x02) {
    reader.Skip(7);
    return (bits & 0x01) ? TFaxMode::VR3 : TFaxMode::VL3;
  }
  if (bits & 0x01) {
    reader.Skip(7);
    return TFaxMode::Extension;
  }
  if (reader.Peek(12) == 1) {
    reader.Skip(12);
    return TFaxMode::Eol;
  }
  return TFaxMode::Invalid;
}

// The eight spare entries cover the four that Add may use beyond the width and the four that
// Terminate writes after them.
TFaxRow::TFaxRow(int width) : FWidth(width < 0 ? 0 : width), FChanges(static_cast<std::size_t>(FWidth) + 8, FWidth) {}

// Keeps positions within the row and never decreasing: after 10, adding 7 records 10 again. Such a
// repeat is an empty run and is kept, since dropping it would swap the colours of all later runs.
void TFaxRow::Add(int position) {
  if (position < 0) position = 0;
  if (position > FWidth) position = FWidth;
  if (FCount > 0 && position < FChanges[FCount - 1]) position = FChanges[FCount - 1];
  if (FCount >= FWidth + 4) return;
  FChanges[FCount++] = position;
}

// Writes the width after the last change without counting it. DecodeRow2D can step one past the
// count in its reference row, and finding the width there brings its search back.
void TFaxRow::Terminate() {
  for (int i = FCount; i < FCount + 4 && i < static_cast<int>(FChanges.size()); ++i) FChanges[i] = FWidth;
}

bool DecodeRow1D(TFaxBitReader& reader, TFaxRow& row) {
  row.Clear();
  int position = 0;
  int colour = 0;
  bool ok = true;
  while (position < row.Width()) {
    int run = ReadRun(reader, colour);
    if (run == kRunEol) {
      // the code is left for the next row to find
      reader.Back(12);
      ok = colour == 1;
      break;
    }
    if (run == kRunInvalid) throw EFaxError("Invalid code encountered.");
    // A run that overshoots is cut at the row's end. Runs of 4, 3 and 3 in a row of 10 record 4, 7
    // and 10, so pixels 4 to 6 are black; a row that starts black has a white run of 0 first.
    position = std::min(position + run, row.Width());
    row.Add(position);
    colour ^= 1;
  }
  row.Terminate();
  return ok;
}

bool DecodeRow2D(TFaxBitReader& reader, const TFaxRow& reference, TFaxRow& row, bool group4) {
  row.Clear();
  const std::vector<int>& ref = reference.Changes();
  const int width = row.Width();
  // Starting left of the row lets a reference change at column 0 count as right of a0.
  int a0 = -1;
  int colour = 0;
  int bi = 0;
  // A vertical mode may leave a0 where it is, but each mode uses up bits and ReadMode gives
  // Invalid past the data, so the loop ends.
  while (a0 < width) {
    // b1: the first change of the reference row right of a0 to the colour
    // opposite a0's; changes at even positions turn to black.
    while (bi > 0 && ref[bi - 1] > a0) --bi;
    while (bi < reference.Count() && ref[bi] <= a0) ++bi;
    // Parity stands for colour. With reference changes 4 and 7, VL1 puts a1 at 3 and turns to
    // black; the first change right of 3 is 4, which also turns to black, so b1 becomes 7.
    if ((bi & 1) != colour) ++bi;
    int b1 = bi < reference.Count() ? ref[bi] : width;
    int b2 = bi + 1 < reference.Count() ? ref[bi + 1] : width;
    int start = a0 < 0 ? 0 : a0;
    TFaxMode mode = ReadMode(reader);
    switch (mode) {
      case TFaxMode::Pass:
        // the colour goes on past b2: no change is recorded
        a0 = b2 < start ? start : b2;
        break;
      case TFaxMode::Horizontal: {
        int first = ReadRun(reader, colour);
        // The second run is not read after a failed first one, so the message below can name the
        // colour of the run that failed.
        int second = first < 0 ? first : ReadRun(reader, colour ^ 1);
        if (first < 0 || second < 0) {
          if (first == kRunEol || second == kRunEol) {
            throw EFaxError(((first == kRunEol) == (colour == 0)) ? "EOL code word encountered in White run."
                                                                  : "EOL code word encountered in Black run.");
          }
          throw EFaxError("Invalid code encountered.");
        }
        int a1 = std::min(start + first, width);
        int a2 = std::min(a1 + second, width);
        row.Add(a1);
        row.Add(a2);
        // Two runs bring the colour back to what it was, so it is not flipped here.
        a0 = a2;
        break;
      }
      case TFaxMode::V0:
      case TFaxMode::VR1:
      case TFaxMode::VR2:
      case TFaxMode::VR3:
      case TFaxMode::VL1:
      case TFaxMode::VL2:
      case TFaxMode::VL3: {
        // Indexed by the distance from V0, so the order must match that of the modes in TFaxMode.
        static constexpr int kOffsets[] = {0, 1, 2, 3, -1, -2, -3};
        int a1 = b1 + kOffsets[static_cast<int>(mode) - static_cast<int>(TFaxMode::V0)];
        // A left offset must not go back over pixels already decoded.
        if (a1 < start) a1 = start;
        if (a1 > width) a1 = width;
        row.Add(a1);
        a0 = a1;
        colour ^= 1;
        break;
      }
      case TFaxMode::Extension: {
        // The extension code carries three more bits, and only 111, uncompressed mode, is
        // accepted.
        if (reader.Read(3) != 7) {
          throw EFaxError(group4 ? "Invalid code encountered while decoding 2D group 4 compressed data."
                                 : "Invalid code encountered while decoding 2D group 3 compressed data.");
        }
        int position = start;
        if (!ReadUncompressed(reader, row, position, colour)) {
          row.Terminate();
          return false;
        }
        a0 = position;
        break;
      }
      case TFaxMode::Eol:
      case TFaxMode::Invalid:
        // the row ends here and its rest is white; an end-of-line code is
        // left for the caller
        if (mode == TFaxMode::Eol) reader.Back(12);
        // Ends the open black run at the current position; without this entry, painting would
        // carry it on to the row's end.
        if (colour == 1) row.Add(start);
        row.Terminate();
        return false;
    }
  }
  row.Terminate();
  return true;
}

namespace {

// Sets single bits up to a byte boundary, then whole bytes, then the remaining bits. From 5 to 18
// that gives 0x07, 0xFF and 0xC0; to itself is not painted.
void SetPackedRun(std::uint8_t* packed, int from, int to) {
  while (from < to && (from & 7) != 0) {
    packed[from >> 3] |= static_cast<std::uint8_t>(0x80 >> (from & 7));
    ++from;
  }
  while (from + 8 <= to) {
    packed[from >> 3] = 0xFF;
    from += 8;
  }
  while (from < to) {
    packed[from >> 3] |= static_cast<std::uint8_t>(0x80 >> (from & 7));
    ++from;
  }
}

}  // namespace

// Only sets bits, so the row must be zero beforehand. Changes 4 and 7 give 0x0E in the first byte;
// a last black run without an end goes to the width.
void FillPackedRow(const TFaxRow& row, std::uint8_t* packed) {
  const std::vector<int>& changes = row.Changes();
  for (int i = 0; i < row.Count(); i += 2) {
    int from = changes[i];
    int to = i + 1 < row.Count() ? changes[i + 1] : row.Width();
    SetPackedRun(packed, from, to);
  }
}

// Writes one byte for each pixel, 1 for black, and leaves white pixels as they were, so this
// buffer has to be cleared first as well.
void FillByteRow(const TFaxRow& row, std::uint8_t* pixels) {
  const std::vector<int>& changes = row.Changes();
  for (int i = 0; i < row.Count(); i += 2) {
    int from = changes[i];
    int to = i + 1 < row.Count() ? changes[i + 1] : row.Width();
    if (to > from) std::memset(pixels + from, 1, static_cast<std::size_t>(to - from));
  }
}

}  // namespace pdf::images
