#include "pdf/fonts/byte_buffer.h"

namespace pdf::fonts {

void TPDFByteBuffer::SetText(std::string_view bytes) {
  FBytes.assign(bytes);
  FPosition = 0;
}

std::string TPDFByteBuffer::ReadText(std::int64_t count) {
  const std::int64_t available = Length() - FPosition;
  if (count > available) count = available;
  if (count <= 0) return {};
  std::string result = FBytes.substr(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(count));
  FPosition += count;
  return result;
}

std::vector<std::uint8_t> TPDFByteBuffer::ReadBytes(std::int64_t count) {
  const std::string text = ReadText(count);
  return {text.begin(), text.end()};
}

void TPDFByteBuffer::SetPosition(std::int64_t position) {
  if (position >= 0 && position <= Length()) FPosition = position;
}

std::int64_t TPDFByteBuffer::IndexOfByte(char byte) const {
  const std::size_t found = FBytes.find(byte, static_cast<std::size_t>(FPosition));
  return found == std::string::npos ? -1 : static_cast<std::int64_t>(found) - FPosition;
}

std::int64_t TPDFByteBuffer::IndexOfAny(std::string_view set) const {
  const std::size_t found = FBytes.find_first_of(set, static_cast<std::size_t>(FPosition));
  return found == std::string::npos ? -1 : static_cast<std::int64_t>(found) - FPosition;
}

std::int64_t TPDFByteBuffer::IndexOfOther(std::string_view set) const {
  const std::size_t found = FBytes.find_first_not_of(set, static_cast<std::size_t>(FPosition));
  return found == std::string::npos ? -1 : static_cast<std::int64_t>(found) - FPosition;
}

char TPDFByteBuffer::Peek(std::int64_t ahead) const {
  const std::int64_t at = FPosition + ahead;
  return at >= 0 && at < Length() ? FBytes[static_cast<std::size_t>(at)] : '\0';
}

}  // namespace pdf::fonts
