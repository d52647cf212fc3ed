#pragma once

#include <cstdint>
#include <vector>

namespace pdf::paint {

// A picture that can hand itself to the painter as an encoded image stream
// (BMP, PNG or JPEG bytes that GDI+ loads).
class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual std::vector<std::uint8_t> SaveToBytes() const = 0;
};

// An already encoded picture.
class TEncodedGraphic : public TGraphic {
 public:
  explicit TEncodedGraphic(std::vector<std::uint8_t> bytes) : FBytes(std::move(bytes)) {}
  std::vector<std::uint8_t> SaveToBytes() const override { return FBytes; }

 private:
  std::vector<std::uint8_t> FBytes;
};

}  // namespace pdf::paint
