#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace base {

// Reads outside bytes without ever running off the end: every read checks the
// remaining length first and raises EOutOfData when the data is short.
// Multi-byte reads are big-endian unless their name ends in LE.
class TByteReader {
 public:
  TByteReader() = default;
  explicit TByteReader(std::span<const std::uint8_t> data) : FData(data) {}

  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U24();
  std::uint32_t U32();
  std::uint64_t U64();
  std::uint16_t U16LE();
  std::uint32_t U32LE();
  std::uint64_t U64LE();
  std::int8_t S8() { return static_cast<std::int8_t>(U8()); }
  std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t S32() { return static_cast<std::int32_t>(U32()); }
  std::int16_t S16LE() { return static_cast<std::int16_t>(U16LE()); }
  std::int32_t S32LE() { return static_cast<std::int32_t>(U32LE()); }

  // A view of the next count bytes, which stays valid as long as the data.
  std::span<const std::uint8_t> Bytes(std::size_t count);
  std::vector<std::uint8_t> CopyBytes(std::size_t count);
  std::string Text(std::size_t count);
  // A reader over the next count bytes; this reader moves past them.
  TByteReader Sub(std::size_t count) { return TByteReader(Bytes(count)); }

  void Skip(std::size_t count) { Bytes(count); }
  void Seek(std::size_t position);
  std::uint8_t Peek() const;

  std::size_t Position() const { return FPosition; }
  std::size_t Size() const { return FData.size(); }
  std::size_t Remaining() const { return FData.size() - FPosition; }
  bool AtEnd() const { return FPosition >= FData.size(); }
  std::span<const std::uint8_t> Rest() const { return FData.subspan(FPosition); }
  std::span<const std::uint8_t> Data() const { return FData; }

 private:
  void Need(std::size_t count) const;

  std::span<const std::uint8_t> FData;
  std::size_t FPosition = 0;
};

}  // namespace base
