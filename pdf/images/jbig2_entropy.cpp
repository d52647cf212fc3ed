/*
 * Turns JBIG2 bytes into bits, decisions and integers for the rest of the decoder. Two independent
 * paths exist: TStreamReader hands out raw bits, which THuffmanTable::Decode matches against its
 * codes, while TArithmeticDecoder keeps its own position in its own span. Start must run before
 * any arithmetic decoding, and DecodeInt and DecodeIaid are built on the single-decision Decode.
 * The adaptive statistics belong to the caller and are passed in each time, so what was learned
 * lasts until TIntegerStats::Reset. Bad or short data is reported by exceptions.
 */
#include "pdf/images/jbig2_entropy.h"

#include <algorithm>
#include <array>

#include "base/error.h"
#include "pdf/images/jbig2_decoder.h"

namespace pdf::images::jbig2 {

std::uint8_t TStreamReader::U8() {
  AlignToByte();
  if (FPosition >= FData.size()) throw base::EOutOfData("JBIG2 data ends early");
  return FData[FPosition++];
}

std::uint16_t TStreamReader::U16() {
  // Big-endian, with the high byte fetched in its own statement because C++ does not fix the order
  // in which the operands of | are evaluated. Bytes 0x12 0x34 give 0x1234.
  std::uint16_t high = U8();
  return static_cast<std::uint16_t>(high << 8 | U8());
}

std::uint32_t TStreamReader::U32() {
  std::uint32_t high = U16();
  return high << 16 | U16();
}

// Takes bits from the most significant end. FBit counts the bits already used in the current byte
// and stays in 0..7, so FPosition moves on only after the eighth. The byte 0xA0 starts with 1, 0,
// 1.
std::uint32_t TStreamReader::Bit() {
  if (FPosition >= FData.size()) throw base::EOutOfData("JBIG2 data ends early");
  std::uint32_t bit = (FData[FPosition] >> (7 - FBit)) & 1;
  if (++FBit == 8) {
    FBit = 0;
    ++FPosition;
  }
  return bit;
}

// A count of 0 gives 0 and touches no data; beyond 32 the earliest bits would be shifted out.
std::uint32_t TStreamReader::Bits(int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 1 | Bit();
  return value;
}

// A view, not a copy, and the reader does not move. A partly read byte is skipped and count is
// clipped to what remains. The test on start also keeps the subtraction below from wrapping.
std::span<const std::uint8_t> TStreamReader::Rest(std::size_t count) const {
  std::size_t start = FPosition + (FBit != 0 ? 1 : 0);
  if (start >= FData.size()) return {};
  return FData.subspan(start, std::min(count, FData.size() - start));
}

// Each row holds Qe, Nmps, Nlps and Switch, indexed by the state in a statistics entry. The last
// row leads to itself, so its estimate never adapts.
const TQe kQe[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

// The register C holds the complemented code value, as in T.88's decoder.
void TArithmeticDecoder::Start(std::span<const std::uint8_t> data) {
  // The end-of-data fields are reset before ByteIn, which may already set FAtEnd. After the shift
  // by 7, FCT is 1, or 0 if the first byte was 0xFF followed by a stuffed byte; in that case
  // Decode loads the next byte before its first shift.
  FData = data;
  FPosition = 0;
  FAtEnd = false;
  FDecodesAtEnd = 0;
  FAllowedAtEnd = kEndSlack;
  FC = static_cast<std::uint32_t>(ByteAt(0) ^ 0xFF) << 16;
  ByteIn();
  FC <<= 7;
  FCT -= 7;
  FA = 0x8000;
}

void TArithmeticDecoder::ByteIn() {
  // A byte after 0xFF carries only 7 bits, hence the shift by 9 and the count of 7. Subtracting
  // from 0xFE00 or 0xFF00 adds the complement: a plain 0x12 adds 0xED00.
  if (ByteAt(FPosition) == 0xFF) {
    std::uint8_t next = ByteAt(FPosition + 1);
    if (next > 0x8F) {
      // a marker or the end of the data: 1 bits are fed from here on
      FAtEnd = true;
      // FC gains nothing, since complemented 1 bits are zeros. FPosition stays put, so each later
      // call ends up here again.
      FCT = 8;
    } else {
      ++FPosition;
      FC += 0xFE00 - (static_cast<std::uint32_t>(next) << 9);
      FCT = 7;
    }
  } else {
    ++FPosition;
    FC += 0xFF00 - (static_cast<std::uint32_t>(ByteAt(FPosition)) << 8);
    FCT = 8;
  }
}

int TArithmeticDecoder::Decode(TArithmeticDecoderStats& stats, std::uint32_t context) {
  // Fed bits could be decoded forever, so only a limited number of decisions is allowed once the
  // data has ended.
  if (FAtEnd && ++FDecodesAtEnd > FAllowedAtEnd) throw EJBIG2DataExhausted();
  if (context >= stats.size()) throw EJBIG2Error("JBIG2 context outside its statistics");
  // An entry packs the kQe row in the upper bits and the more probable symbol in bit 0, so 0 means
  // row 0 with symbol 0.
  std::uint8_t& entry = stats[context];
  int index = entry >> 1;
  int mps = entry & 1;
  const TQe& qe = kQe[index];
  int decision;
  // The interval splits into a lower part of size FA and an upper part of size Qe. If the lower
  // part is hit and FA is still at least 0x8000, neither the statistics nor the registers need
  // further change.
  FA -= qe.Qe;
  if ((FC >> 16) < FA) {
    if (FA & 0x8000) return mps;
    // MPS exchange
    if (FA < qe.Qe) {
      decision = 1 - mps;
      entry = static_cast<std::uint8_t>(qe.Nlps << 1 | (qe.Switch ? 1 - mps : mps));
    } else {
      decision = mps;
      entry = static_cast<std::uint8_t>(qe.Nmps << 1 | mps);
    }
  } else {
    // Makes FC relative to the upper part. FA must keep its old value until the comparison below
    // is done, and only then becomes Qe.
    FC -= FA << 16;
    // LPS exchange
    if (FA < qe.Qe) {
      decision = mps;
      entry = static_cast<std::uint8_t>(qe.Nmps << 1 | mps);
    } else {
      decision = 1 - mps;
      entry = static_cast<std::uint8_t>(qe.Nlps << 1 | (qe.Switch ? 1 - mps : mps));
    }
    FA = qe.Qe;
  }
  // FA is below 0x8000 on every path to this point, so at least one shift is always due. A new
  // byte is loaded only when the previous bits are used up.
  do {
    if (FCT == 0) ByteIn();
    FA <<= 1;
    FC <<= 1;
    --FCT;
  } while ((FA & 0x8000) == 0);
  return decision;
}

std::optional<std::int32_t> TArithmeticDecoder::DecodeInt(TArithmeticDecoderStats& stats) {
  std::uint32_t prev = 1;
  auto bit = [&]() {
    int d = Decode(stats, prev);
    // The context is the bits decoded so far behind a leading 1. From 256 on, only the last eight
    // bits are kept and bit 8 is forced, so it stays below the 512 entries set by Reset.
    prev = prev < 256 ? (prev << 1 | d) : (((prev << 1 | d) & 511) | 256);
    return d;
  };
  int sign = bit();
  int bits;
  std::int64_t offset;
  // Each further 1 in the prefix selects a wider range that starts where the one before ended:
  // 0..3, 4..19, 20..83, 84..339, 340..4435, then the rest. Sign 0, prefix 1 0 and bits 0101 give
  // 5 + 4 = 9.
  if (!bit()) {
    bits = 2;
    offset = 0;
  } else if (!bit()) {
    bits = 4;
    offset = 4;
  } else if (!bit()) {
    bits = 6;
    offset = 20;
  } else if (!bit()) {
    bits = 8;
    offset = 84;
  } else if (!bit()) {
    bits = 12;
    offset = 340;
  } else {
    bits = 32;
    offset = 4436;
  }
  std::uint32_t value = 0;
  for (int i = 0; i < bits; ++i) value = value << 1 | static_cast<std::uint32_t>(bit());
  // 64 bits are needed because a 32-bit value plus 4436 can overflow.
  std::int64_t result = static_cast<std::int64_t>(value) + offset;
  if (sign) {
    // Minus zero is the out-of-band mark, returned as no value.
    if (result == 0) return std::nullopt;
    result = -result;
  }
  if (result > INT32_MAX || result < INT32_MIN) throw EJBIG2Error("JBIG2 integer out of range");
  return static_cast<std::int32_t>(result);
}

// The leading 1 keeps contexts of different depths apart and is subtracted at the end. With
// codeLength 3 and bits 1, 0, 1, prev runs 1, 3, 6, 13, and 13 - 8 gives 5. A length of 0 decodes
// nothing and gives 0.
std::uint32_t TArithmeticDecoder::DecodeIaid(TArithmeticDecoderStats& stats, int codeLength) {
  std::uint32_t prev = 1;
  for (int i = 0; i < codeLength; ++i) prev = prev << 1 | static_cast<std::uint32_t>(Decode(stats, prev));
  return prev - (1u << codeLength);
}

// Forgets everything learned. Iaid is sized from codeLength, so DecodeIaid must be called with a
// length that fits it, or Decode may throw on the context.
void TIntegerStats::Reset(int codeLength) {
  for (TArithmeticDecoderStats* stats :
       {&Iadh, &Iadw, &Iaex, &Iaai, &Iadt, &Iait, &Iafs, &Iads, &Iardx, &Iardy, &Iardw, &Iardh, &Iari}) {
    stats->assign(512, 0);
  }
  Iaid.assign(std::size_t{1} << (codeLength + 1), 0);
}

THuffmanTable::THuffmanTable(std::vector<THuffmanLine> lines) : FLines(std::move(lines)) {
  // T.88 B.3: codes of one length are consecutive in line order, and the
  // first code of each length follows from the counts of the shorter ones.
  int maxLength = 0;
  for (const THuffmanLine& line : FLines) maxLength = std::max(maxLength, line.PrefixLength);
  if (maxLength > 32) throw EJBIG2Error("JBIG2 Huffman prefix too long");
  std::vector<std::uint32_t> counts(static_cast<std::size_t>(maxLength) + 1, 0);
  // A prefix length of 0 marks an unused line: it gets no code and never enters FOrder.
  for (const THuffmanLine& line : FLines)
    if (line.PrefixLength > 0) ++counts[static_cast<std::size_t>(line.PrefixLength)];
  FCodes.assign(FLines.size(), 0);
  std::uint64_t firstCode = 0;
  for (int length = 1; length <= maxLength; ++length) {
    // Lengths 1, 2, 3, 3 give first codes 0, 2 and 6, so the lines get 0, 10, 110 and 111.
    firstCode = (firstCode + counts[static_cast<std::size_t>(length) - 1]) << 1;
    if (length == 1) firstCode = 0;
    std::uint64_t code = firstCode;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
      if (FLines[i].PrefixLength == length) {
        FCodes[i] = static_cast<std::uint32_t>(code++);
        // FOrder ends up sorted by length, then by line order, which Decode relies on.
        FOrder.push_back(i);
      }
    }
  }
  FMaxLength = maxLength;
}

std::optional<std::int32_t> THuffmanTable::Decode(TStreamReader& reader) const {
  std::uint32_t code = 0;
  int length = 0;
  for (std::size_t index : FOrder) {
    const THuffmanLine& line = FLines[index];
    // Lengths never fall along FOrder, so the code is only ever extended and no bit has to be put
    // back. At the comparison, length equals the line's own prefix length.
    while (length < line.PrefixLength) {
      code = code << 1 | reader.Bit();
      ++length;
    }
    if (code != FCodes[index]) continue;
    switch (line.Kind) {
      case THuffmanLine::OutOfBand:
        return std::nullopt;
      case THuffmanLine::Lower:
        // The offset counts downwards from RangeLow: with -257, an offset of 3 gives -260.
        return static_cast<std::int32_t>(static_cast<std::int64_t>(line.RangeLow) - reader.Bits(32));
      case THuffmanLine::Upper:
        return static_cast<std::int32_t>(static_cast<std::int64_t>(line.RangeLow) + reader.Bits(32));
      case THuffmanLine::Normal:
        // In table B.1, code 10 followed by eight bits worth 5 gives 16 + 5 = 21.
        return static_cast<std::int32_t>(static_cast<std::int64_t>(line.RangeLow) +
                                         (line.RangeLength > 0 ? reader.Bits(line.RangeLength) : 0));
    }
  }
  throw EJBIG2Error("JBIG2 Huffman code matches no line");
}

namespace {

using L = THuffmanLine;
constexpr auto N = THuffmanLine::Normal;
constexpr auto Lo = THuffmanLine::Lower;
constexpr auto Up = THuffmanLine::Upper;
constexpr auto Oob = THuffmanLine::OutOfBand;

// A line gives prefix length, range length, lowest value and kind. Line order matters because
// codes of equal length are handed out in that order, and a table's place in the list is its
// number less one. For Lo and Up, Decode reads 32 bits whatever the range length says.
std::vector<std::vector<THuffmanLine>> StandardLines() {
  return {
      // B.1
      {{1, 4, 0, N}, {2, 8, 16, N}, {3, 16, 272, N}, {3, 32, 65808, Up}},
      // B.2
      {{1, 0, 0, N}, {2, 0, 1, N}, {3, 0, 2, N}, {4, 3, 3, N}, {5, 6, 11, N}, {6, 32, 75, Up}, {6, 0, 0, Oob}},
      // B.3
      {{8, 8, -256, N},
       {1, 0, 0, N},
       {2, 0, 1, N},
       {3, 0, 2, N},
       {4, 3, 3, N},
       {5, 6, 11, N},
       {8, 32, -257, Lo},
       {7, 32, 75, Up},
       {6, 0, 0, Oob}},
      // B.4
      {{1, 0, 1, N}, {2, 0, 2, N}, {3, 0, 3, N}, {4, 3, 4, N}, {5, 6, 12, N}, {5, 32, 76, Up}},
      // B.5
      {{7, 8, -255, N},
       {1, 0, 1, N},
       {2, 0, 2, N},
       {3, 0, 3, N},
       {4, 3, 4, N},
       {5, 6, 12, N},
       {7, 32, -256, Lo},
       {6, 32, 76, Up}},
      // B.6
      {{5, 10, -2048, N},
       {4, 9, -1024, N},
       {4, 8, -512, N},
       {4, 7, -256, N},
       {5, 6, -128, N},
       {5, 5, -64, N},
       {4, 5, -32, N},
       {2, 7, 0, N},
       {3, 7, 128, N},
       {3, 8, 256, N},
       {4, 9, 512, N},
       {4, 10, 1024, N},
       {6, 32, -2049, Lo},
       {6, 32, 2048, Up}},
      // B.7
      {{4, 9, -1024, N},
       {3, 8, -512, N},
       {4, 7, -256, N},
       {5, 6, -128, N},
       {5, 5, -64, N},
       {4, 5, -32, N},
       {4, 5, 0, N},
       {5, 5, 32, N},
       {5, 6, 64, N},
       {4, 7, 128, N},
       {3, 8, 256, N},
       {3, 9, 512, N},
       {3, 10, 1024, N},
       {5, 32, -1025, Lo},
       {5, 32, 2048, Up}},
      // B.8
      {{8, 3, -15, N},   {9, 1, -7, N},     {8, 1, -5, N},  {9, 0, -3, N},  {7, 0, -2, N},  {4, 0, -1, N},
       {2, 1, 0, N},     {5, 0, 2, N},      {6, 0, 3, N},   {3, 4, 4, N},   {6, 1, 20, N},  {4, 4, 22, N},
       {4, 5, 38, N},    {5, 6, 70, N},     {5, 7, 134, N}, {6, 7, 262, N}, {7, 8, 390, N}, {6, 10, 646, N},
       {9, 32, -16, Lo}, {9, 32, 1670, Up}, {2, 0, 0, Oob}},
      // B.9
      {{8, 4, -31, N},   {9, 2, -15, N},   {8, 2, -11, N},    {9, 1, -7, N},  {7, 1, -5, N},  {4, 1, -3, N},
       {3, 1, -1, N},    {3, 1, 1, N},     {5, 1, 3, N},      {6, 1, 5, N},   {3, 5, 7, N},   {6, 2, 39, N},
       {4, 5, 43, N},    {4, 6, 75, N},    {5, 7, 139, N},    {5, 8, 267, N}, {6, 8, 523, N}, {7, 9, 779, N},
       {6, 11, 1291, N}, {9, 32, -32, Lo}, {9, 32, 3339, Up}, {2, 0, 0, Oob}},
      // B.10
      {{7, 4, -21, N},   {8, 0, -5, N},     {7, 0, -4, N},  {5, 0, -3, N},  {2, 2, -2, N},    {5, 0, 2, N},
       {6, 0, 3, N},     {7, 0, 4, N},      {8, 0, 5, N},   {2, 6, 6, N},   {5, 5, 70, N},    {6, 5, 102, N},
       {6, 6, 134, N},   {6, 7, 198, N},    {6, 8, 326, N}, {6, 9, 582, N}, {6, 10, 1094, N}, {7, 11, 2118, N},
       {8, 32, -22, Lo}, {8, 32, 4166, Up}, {2, 0, 0, Oob}},
      // B.11
      {{1, 0, 1, N},
       {2, 1, 2, N},
       {4, 0, 4, N},
       {4, 1, 5, N},
       {5, 1, 7, N},
       {5, 2, 9, N},
       {6, 2, 13, N},
       {7, 2, 17, N},
       {7, 3, 21, N},
       {7, 4, 29, N},
       {7, 5, 45, N},
       {7, 6, 77, N},
       {7, 32, 141, Up}},
      // B.12
      {{1, 0, 1, N},
       {2, 0, 2, N},
       {3, 1, 3, N},
       {5, 0, 5, N},
       {5, 1, 6, N},
       {6, 1, 8, N},
       {7, 0, 10, N},
       {7, 1, 11, N},
       {7, 2, 13, N},
       {7, 3, 17, N},
       {7, 4, 25, N},
       {8, 5, 41, N},
       {8, 32, 73, Up}},
      // B.13
      {{1, 0, 1, N},
       {3, 0, 2, N},
       {4, 0, 3, N},
       {5, 0, 4, N},
       {4, 1, 5, N},
       {3, 3, 7, N},
       {6, 1, 15, N},
       {6, 2, 17, N},
       {6, 3, 21, N},
       {6, 4, 29, N},
       {6, 5, 45, N},
       {7, 6, 77, N},
       {7, 32, 141, Up}},
      // B.14
      {{3, 0, -2, N}, {3, 0, -1, N}, {1, 0, 0, N}, {3, 0, 1, N}, {3, 0, 2, N}},
      // B.15
      {{7, 4, -24, N},
       {6, 2, -8, N},
       {5, 1, -4, N},
       {4, 0, -2, N},
       {3, 0, -1, N},
       {1, 0, 0, N},
       {3, 0, 1, N},
       {4, 0, 2, N},
       {5, 1, 3, N},
       {6, 2, 5, N},
       {7, 4, 9, N},
       {7, 32, -25, Lo},
       {7, 32, 25, Up}},
  };
}

}  // namespace

const THuffmanTable& StandardTable(int n) {
  // Built once, on the first call, with thread-safe initialization; returned references stay valid
  // until static objects are destroyed at exit.
  static const std::vector<THuffmanTable> tables = [] {
    std::vector<THuffmanTable> result;
    for (auto& lines : StandardLines()) result.emplace_back(std::move(lines));
    return result;
  }();
  if (n < 1 || n > 15) throw EJBIG2Error("JBIG2 custom Huffman tables are not supported");
  return tables[static_cast<std::size_t>(n) - 1];
}

}  // namespace pdf::images::jbig2
