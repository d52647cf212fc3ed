#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace pdf::paint {

// A growable byte stream with a position, the form in which encoded images
// and page bitmaps travel.
class TMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> bytes) : FBytes(std::move(bytes)) {}

  std::size_t Size() const { return FBytes.size(); }
  std::size_t Position() const { return FPosition; }
  void Seek(std::size_t position) { FPosition = position; }
  void Clear() { FBytes.clear(), FPosition = 0; }
  std::size_t Read(std::span<std::uint8_t> out) {
    if (FPosition >= FBytes.size()) return 0;
    std::size_t n = std::min(out.size(), FBytes.size() - FPosition);
    std::memcpy(out.data(), FBytes.data() + FPosition, n);
    FPosition += n;
    return n;
  }
  // Written whole into an empty stream, the bytes are taken over, not copied.
  void Write(std::vector<std::uint8_t>&& data) {
    if (FBytes.empty() && FPosition == 0) {
      FBytes = std::move(data);
      FPosition = FBytes.size();
      return;
    }
    Write(std::span<const std::uint8_t>(data));
  }
  void Write(std::span<const std::uint8_t> data) {
    if (data.empty()) return;
    if (FPosition + data.size() > FBytes.size()) FBytes.resize(FPosition + data.size());
    std::memcpy(FBytes.data() + FPosition, data.data(), data.size());
    FPosition += data.size();
  }
  void SetSize(std::size_t size) { FBytes.resize(size); }
  const std::vector<std::uint8_t>& Bytes() const { return FBytes; }
  std::vector<std::uint8_t>& Bytes() { return FBytes; }

 private:
  std::vector<std::uint8_t> FBytes;
  std::size_t FPosition = 0;
};

}  // namespace pdf::paint
