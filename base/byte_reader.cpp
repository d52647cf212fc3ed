#include "base/byte_reader.h"

namespace base {

void TByteReader::Need(std::size_t count) const {
  if (count > Remaining()) throw EOutOfData("data ends early");
}

std::uint8_t TByteReader::U8() {
  Need(1);
  return FData[FPosition++];
}

std::uint16_t TByteReader::U16() {
  Need(2);
  std::uint16_t value = static_cast<std::uint16_t>(FData[FPosition] << 8 | FData[FPosition + 1]);
  FPosition += 2;
  return value;
}

std::uint32_t TByteReader::U24() {
  Need(3);
  std::uint32_t value = 0;
  for (int i = 0; i < 3; ++i) value = value << 8 | FData[FPosition++];
  return value;
}

std::uint32_t TByteReader::U32() {
  Need(4);
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | FData[FPosition++];
  return value;
}

std::uint64_t TByteReader::U64() {
  Need(8);
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | FData[FPosition++];
  return value;
}

std::uint16_t TByteReader::U16LE() {
  Need(2);
  std::uint16_t value = static_cast<std::uint16_t>(FData[FPosition] | FData[FPosition + 1] << 8);
  FPosition += 2;
  return value;
}

std::uint32_t TByteReader::U32LE() {
  Need(4);
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | FData[FPosition + i];
  FPosition += 4;
  return value;
}

std::uint64_t TByteReader::U64LE() {
  Need(8);
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | FData[FPosition + i];
  FPosition += 8;
  return value;
}

std::span<const std::uint8_t> TByteReader::Bytes(std::size_t count) {
  Need(count);
  auto view = FData.subspan(FPosition, count);
  FPosition += count;
  return view;
}

std::vector<std::uint8_t> TByteReader::CopyBytes(std::size_t count) {
  auto view = Bytes(count);
  return {view.begin(), view.end()};
}

std::string TByteReader::Text(std::size_t count) {
  auto view = Bytes(count);
  return {view.begin(), view.end()};
}

void TByteReader::Seek(std::size_t position) {
  if (position > FData.size()) throw EOutOfData("seek beyond the data");
  FPosition = position;
}

std::uint8_t TByteReader::Peek() const {
  Need(1);
  return FData[FPosition];
}

}  // namespace base
