#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace pdf::images {

// Raised by the fax decoders on data that no code of T.4 or T.6 explains.
class EFaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads fax data most significant bit first; bits past the end read as 0 and
// AtEnd() tells when the position has passed the last real bit.
class TFaxBitReader {
 public:
  explicit TFaxBitReader(std::span<const std::uint8_t> data, bool reversed = false)
      : FData(data), FReversed(reversed), FTotal(static_cast<std::uint64_t>(data.size()) * 8) {}

  std::uint32_t Peek(int count) const;
  void Skip(int count) { FPosition += static_cast<std::uint64_t>(count); }
  std::uint32_t Read(int count) {
    std::uint32_t value = Peek(count);
    Skip(count);
    return value;
  }
  void Back(int count) { FPosition -= static_cast<std::uint64_t>(count) <= FPosition ? count : FPosition; }
  void AlignToByte() { FPosition = (FPosition + 7) & ~static_cast<std::uint64_t>(7); }
  bool AtEnd() const { return FPosition >= FTotal; }
  bool PastEnd() const { return FPosition > FTotal; }
  std::uint64_t BitsLeft() const { return FPosition < FTotal ? FTotal - FPosition : 0; }
  std::uint64_t Position() const { return FPosition; }
  void SetPosition(std::uint64_t position) { FPosition = position; }
  std::uint64_t BytesTaken() const { return (FPosition + 7) / 8; }

 private:
  std::uint8_t ByteAt(std::size_t index) const;

  std::span<const std::uint8_t> FData;
  bool FReversed;
  std::uint64_t FTotal;
  std::uint64_t FPosition = 0;
};

// Values a run-length lookup can give besides a run length.
inline constexpr int kRunInvalid = -1;
inline constexpr int kRunEol = -2;

// Reads one run of the given colour (0 white, 1 black): make-up codes and the
// terminating code. Returns the length, kRunEol when an end-of-line code was
// met, kRunInvalid for a code that is in neither table.
int ReadRun(TFaxBitReader& reader, int colour);

// Two-dimensional mode codes.
enum class TFaxMode { Pass, Horizontal, V0, VR1, VR2, VR3, VL1, VL2, VL3, Extension, Eol, Invalid };
TFaxMode ReadMode(TFaxBitReader& reader);

// Changing elements of one row: the positions where the colour changes,
// white to black first, then terminated by sentinels at the width.
class TFaxRow {
 public:
  explicit TFaxRow(int width);
  void Clear() { FCount = 0; }
  // Adds a change, keeping positions within 0..width and never decreasing.
  void Add(int position);
  void Terminate();
  int Count() const { return FCount; }
  const std::vector<int>& Changes() const { return FChanges; }
  int Width() const { return FWidth; }

 private:
  int FWidth;
  int FCount = 0;
  std::vector<int> FChanges;
};

// Decodes one Modified Huffman row; false when an EOL ended its white run.
bool DecodeRow1D(TFaxBitReader& reader, TFaxRow& row);
// Decodes one two-dimensional row against the reference row. Returns false
// when a code other than a mode ended it (an EOL, an unknown code, the end
// of the data), leaving the rest white.
bool DecodeRow2D(TFaxBitReader& reader, const TFaxRow& reference, TFaxRow& row, bool group4);

// Writes a row's black runs as set bits into a packed row (bit 7 first).
void FillPackedRow(const TFaxRow& row, std::uint8_t* packed);
// Writes a row's black runs as bytes of 1 into a row of one byte per pixel.
void FillByteRow(const TFaxRow& row, std::uint8_t* pixels);

}  // namespace pdf::images
