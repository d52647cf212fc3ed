#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf::fonts {

// The read cursor under the CMap tokenizer: bytes with a position, read
// forward, with look-ahead searches that do not move the position.
class TPDFByteBuffer {
 public:
  void SetText(std::string_view bytes);
  // Both read min(count, what is left) bytes, none for a count below 1, and
  // move the position past them.
  std::vector<std::uint8_t> ReadBytes(std::int64_t count);
  std::string ReadText(std::int64_t count);
  void SetPosition(std::int64_t position);
  std::int64_t Position() const { return FPosition; }
  std::int64_t Length() const { return static_cast<std::int64_t>(FBytes.size()); }
  // Distances from the position; -1 when there is no such byte.
  std::int64_t IndexOfByte(char byte) const;
  std::int64_t IndexOfAny(std::string_view set) const;
  std::int64_t IndexOfOther(std::string_view set) const;
  // The byte at distance ahead of the position; 0 past the end.
  char Peek(std::int64_t ahead = 0) const;

 private:
  std::string FBytes;
  std::int64_t FPosition = 0;
};

}  // namespace pdf::fonts
