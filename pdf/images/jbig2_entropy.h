#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pdf/images/jbig2_decoder.h"

namespace pdf::images::jbig2 {

// Byte and bit reader over one segment's data. Byte reads past the end raise
// base::EOutOfData; bits are read most significant first.
class TStreamReader {
 public:
  TStreamReader() = default;
  explicit TStreamReader(std::span<const std::uint8_t> data) : FData(data) {}

  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  std::int8_t S8() { return static_cast<std::int8_t>(U8()); }
  std::int32_t S32() { return static_cast<std::int32_t>(U32()); }
  std::uint32_t Bit();
  std::uint32_t Bits(int count);
  void AlignToByte() {
    if (FBit != 0) {
      FBit = 0;
      ++FPosition;
    }
  }
  std::size_t Position() const { return FPosition; }
  void Seek(std::size_t position) {
    FPosition = position < FData.size() ? position : FData.size();
    FBit = 0;
  }
  std::size_t Size() const { return FData.size(); }
  std::size_t Remaining() const { return FPosition < FData.size() ? FData.size() - FPosition : 0; }
  std::span<const std::uint8_t> Data() const { return FData; }
  // The data from the (aligned) position on, at most count bytes.
  std::span<const std::uint8_t> Rest(std::size_t count = SIZE_MAX) const;

 private:
  std::span<const std::uint8_t> FData;
  std::size_t FPosition = 0;
  int FBit = 0;
};

// One state of the MQ coder: its LPS probability estimate and the states
// that follow an MPS and an LPS; Switch exchanges the MPS after an LPS.
struct TQe {
  std::uint16_t Qe;
  std::uint8_t Nmps, Nlps, Switch;
};

// T.88 table E.1.
extern const TQe kQe[47];

// Context statistics: per context (state index << 1) | MPS.
using TArithmeticDecoderStats = std::vector<std::uint8_t>;

// Raised when an arithmetic decoder has gone on far past the end of its data:
// the region that was being decoded keeps what it holds so far.
class EJBIG2DataExhausted : public EJBIG2Error {
 public:
  EJBIG2DataExhausted() : EJBIG2Error("JBIG2 arithmetic data exhausted") {}
};

// The MQ arithmetic decoder of T.88 Annex E. Bytes past the end of its data
// read as FF, which the decoder sees as a marker. Past the end, real data
// explains only the coder's flush: each bitmap procedure allows the decisions
// of its own bitmap (Allow), so that a region whose data stops short still
// decodes as the coder's fill gives it, up to about a million decisions in
// all; a decoder that goes on beyond them raises EJBIG2DataExhausted.
class TArithmeticDecoder {
 public:
  void Start(std::span<const std::uint8_t> data);
  // Raises EJBIG2Error for a context outside the statistics.
  int Decode(TArithmeticDecoderStats& stats, std::uint32_t context);
  void Allow(std::uint64_t decisions) {
    FAllowedAtEnd = decisions < kMostAtEnd - FAllowedAtEnd ? FAllowedAtEnd + decisions : kMostAtEnd;
  }
  // The integer procedure of Annex A.2; no value means out of band.
  std::optional<std::int32_t> DecodeInt(TArithmeticDecoderStats& stats);
  // The symbol ID procedure of Annex A.3.
  std::uint32_t DecodeIaid(TArithmeticDecoderStats& stats, int codeLength);
  std::size_t Position() const { return FPosition; }

 private:
  void ByteIn();
  std::uint8_t ByteAt(std::size_t index) const { return index < FData.size() ? FData[index] : 0xFF; }

  std::span<const std::uint8_t> FData;
  std::size_t FPosition = 0;
  std::uint32_t FA = 0;
  std::uint32_t FC = 0;
  int FCT = 0;
  bool FAtEnd = false;
  std::uint64_t FDecodesAtEnd = 0;
  std::uint64_t FAllowedAtEnd = 0;
  // decisions allowed past the end besides those of bitmaps, and in all
  static constexpr std::uint64_t kEndSlack = 4096;
  static constexpr std::uint64_t kMostAtEnd = std::uint64_t{1} << 20;
};

// The integer statistics that symbol dictionaries and text regions use.
struct TIntegerStats {
  TArithmeticDecoderStats Iadh, Iadw, Iaex, Iaai, Iadt, Iait, Iafs, Iads, Iardx, Iardy, Iardw, Iardh, Iari, Iaid;
  void Reset(int codeLength);
};

// One line of a Huffman table (T.88 B.2).
struct THuffmanLine {
  int PrefixLength;
  int RangeLength;
  std::int32_t RangeLow;
  enum TKind : std::uint8_t { Normal, Lower, Upper, OutOfBand } Kind = Normal;
};

class THuffmanTable {
 public:
  THuffmanTable() = default;
  explicit THuffmanTable(std::vector<THuffmanLine> lines);
  // No value means out of band. Raises EJBIG2Error on a code of no line.
  std::optional<std::int32_t> Decode(TStreamReader& reader) const;
  std::size_t LineCount() const { return FLines.size(); }
  const std::vector<THuffmanLine>& Lines() const { return FLines; }
  const std::vector<std::uint32_t>& Codes() const { return FCodes; }

 private:
  std::vector<THuffmanLine> FLines;
  std::vector<std::uint32_t> FCodes;
  std::vector<std::size_t> FOrder;  // line indexes by prefix length
  int FMaxLength = 0;
};

// Standard table B.n, n from 1 to 15.
const THuffmanTable& StandardTable(int n);

}  // namespace pdf::images::jbig2
