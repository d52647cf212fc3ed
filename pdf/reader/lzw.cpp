/*
 * Decodes LZW data by rebuilding the encoder's string table while reading codes of 9 to 12 bits.
 * Decode pulls codes from a bit reader, appends the string of each data code to the output and
 * makes a table entry from the previous string and the first byte of the current one. A clear code
 * restarts the numbering and the code size; an end code or exhausted input stops the loop.
 * DecodeWithParms then undoes horizontal differencing on the result.
 */
#include <array>
#include <cstdint>
#include <new>

#include "pdf/reader/filters.h"

namespace pdf::reader {
namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kMaxCodeSize = 12;
constexpr int kLastCode = 4095;

class TCodeReader {
 public:
  TCodeReader(std::string_view data, bool msbFirst) : FData(data), FMsbFirst(msbFirst) { FData.append(3, '\0'); }

  int Next(int size) {
    const std::size_t end = FData.size() - (FMsbFirst ? 2 : 1);
    if (FByte >= end) return kEndCode;
    auto at = [&](std::size_t k) -> std::uint32_t {
      return k < FData.size() ? static_cast<std::uint8_t>(FData[k]) : 0;
    };
    std::uint32_t mask = (1u << size) - 1;
    std::uint32_t code;
    if (FMsbFirst) {
      // With 9-bit codes, the bytes 80 40 hex begin with the bits of 256; the position then moves
      // to byte 1, bit 1. Even a 12-bit code starting at bit 7 fits in the three bytes.
      std::uint32_t window = (at(FByte) << 16) | (at(FByte + 1) << 8) | at(FByte + 2);
      code = (window >> (24 - FBit - size)) & mask;
    } else {
      std::uint32_t window = at(FByte) | (at(FByte + 1) << 8) | (at(FByte + 2) << 16);
      code = (window >> FBit) & mask;
    }
    FBit += size;
    FByte += static_cast<std::size_t>(FBit / 8);
    FBit %= 8;
    return static_cast<int>(code);
  }

 private:
  std::string FData;
  bool FMsbFirst;
  std::size_t FByte = 0;
  int FBit = 0;
};

}  // namespace

std::string TPDFLZWDecompressor::Decode(std::string_view bytes) const {
  try {
    const int initialSize = (InitialCodeSize >= 9 && InitialCodeSize <= kMaxCodeSize) ? InitialCodeSize : 9;
    // For 9-bit codes the size grows once entry 511 is filled, or entry 510 with EarlyChange.
    auto changePoint = [&](int size) { return (1 << size) - (EarlyChange ? 2 : 1); };
    std::vector<std::string> table(kLastCode + 1);
    for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = std::string(1, static_cast<char>(i));
    TCodeReader reader(bytes, FillOrder == 1);
    int size = initialSize;
    int change = changePoint(size);
    int nextFree = kEndCode + 1;
    std::string out;

    int code = reader.Next(size);
    if (code == kClearCode) code = reader.Next(size);
    if (code == kEndCode) return out;
    out += table[static_cast<std::size_t>(code)];
    int previous = code;
    while (true) {
      code = reader.Next(size);
      if (code == kEndCode) break;
      if (code == kClearCode) {
        size = initialSize;
        change = changePoint(size);
        // One below the first usable slot: the first code after a clear has no valid predecessor,
        // so its entry lands on 257, which is never looked up, and real entries begin at 258.
        nextFree = kClearCode + 1;
        continue;
      }
      const std::string& before = table[static_cast<std::size_t>(previous)];
      if (code < nextFree) {
        const std::string& entry = table[static_cast<std::size_t>(code)];
        out += entry;
        if (!entry.empty()) table[static_cast<std::size_t>(nextFree)] = before + entry[0];
      } else {
        // The code names the entry being built right now. After 65, code 258 gives "AA": the
        // previous string plus its own first byte.
        std::string added = before;
        if (!before.empty()) added += before[0];
        out += added;
        table[static_cast<std::size_t>(nextFree)] = std::move(added);
      }
      if (out.size() > kMaxDecodedSize) return {};
      if (nextFree == change && size < kMaxCodeSize) {
        ++size;
        change = changePoint(size);
      }
      // Held at the last slot, so writes stay inside the table however many codes follow without a
      // clear.
      if (nextFree < kLastCode) ++nextFree;
      previous = code;
    }
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string TPDFLZWDecompressor::DecodeWithParms(std::string_view bytes, const TPDFLZWParms& parameters) const {
  std::string out = Decode(bytes);
  if (parameters.Predictor != 2) return out;
  const std::size_t colors = static_cast<std::size_t>(parameters.Colors > 0 ? parameters.Colors : 1);
  const std::size_t columns = static_cast<std::size_t>(parameters.Columns > 0 ? parameters.Columns : 1);
  // 8-bit samples: each byte from the second pixel on adds the byte one pixel before.
  const std::size_t rowBytes = columns * colors;
  // Bytes of an incomplete last row stay as decoded. With one colour, the row 10 1 1 becomes 10 11
  // 12.
  const std::size_t rows = out.size() / columns / colors;
  for (std::size_t r = 0; r < rows; ++r) {
    char* row = out.data() + r * rowBytes;
    for (std::size_t i = colors; i < rowBytes; ++i) row[i] = static_cast<char>(row[i] + row[i - colors]);
  }
  return out;
}

}  // namespace pdf::reader
