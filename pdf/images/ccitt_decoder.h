#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pdf::images {

// Decodes CCITT fax data (T.4 one-dimensional and mixed, T.6) into rows of
// ceil(width / 8) bytes, bit 7 of byte 0 first, black pixels set to 1. The
// buffer must hold height rows and be cleared by the caller.
class TPDFCCITTDecoder {
 public:
  // bitOrder 1 reads each byte most significant bit first, 2 bit-reversed.
  TPDFCCITTDecoder(int width, bool eolFill, bool byteAlign, int bitOrder, int height);

  // K = 0. False when a row fails; rows decoded before stay in the buffer.
  bool Decode1D(std::span<std::uint8_t> buffer, std::span<const std::uint8_t> data);
  // K > 0. Raises EFaxError with the reason on malformed data.
  void Decode2D(std::span<std::uint8_t> buffer, std::span<const std::uint8_t> data);
  // K < 0. False (and a cleared buffer) on malformed data.
  bool DecodeG4(std::span<std::uint8_t> buffer, std::span<const std::uint8_t> data);

  // EndOfLine: every row begins with an end-of-line code. With byte
  // alignment, the zeros up to the byte boundary may then be the code's own.
  void SetEndOfLine(bool value) { FEndOfLine = value; }

  int RowBytes() const { return (FWidth + 7) / 8; }
  // How many rows the last call decoded.
  int RowsDecoded() const { return FRowsDecoded; }

 private:
  void CheckBuffer(std::span<std::uint8_t> buffer) const;

  int FWidth;
  int FHeight;
  bool FEolFill;
  bool FByteAlign;
  bool FEndOfLine = false;
  int FBitOrder;
  int FRowsDecoded = 0;
};

// Wraps still-encoded bilevel data in a single-strip little-endian TIFF file.
class TPDFTIFFMaker {
 public:
  enum TKind : int { Group4 = 1, Lzw = 3, Group3OneD = 4, Group3TwoD = 5 };

  std::vector<std::uint8_t> Data;
  int Width = 0;
  int Height = 0;
  int Kind = Group4;
  bool Invert = false;
  bool ByteAlign = false;
  int XResolution = 96;
  int YResolution = 96;

  std::vector<std::uint8_t> Save() const;
  // Group 4 data whose rows start on byte boundaries, re-coded without the
  // padding so that a TIFF reader sees plain T.6 data.
  static std::vector<std::uint8_t> RepackAlignedG4(std::span<const std::uint8_t> data, int width, int rows);
};

}  // namespace pdf::images
