#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pdf::images {

// Raised inside the JBIG2 decoder for data that breaks the format's rules.
class EJBIG2Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes JBIG2 data (ITU-T T.88), as embedded in PDF (segments without a
// file header, optionally after the segments of a JBIG2Globals stream) or as
// a whole JBIG2 file, into page 1, one byte per pixel, 1 for a set pixel.
class TPDFJBIG2Decoder {
 public:
  TPDFJBIG2Decoder();
  // False when there is no usable page; malformed data also gives False.
  bool Decode(std::span<const std::uint8_t> page, std::span<const std::uint8_t> globals = {});
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Copies row n (width bytes); a row outside the page gives zeros and False.
  bool ReadRow(int n, std::span<std::uint8_t> row) const;
  const std::vector<std::uint8_t>& Pixels() const { return FPixels; }
  // Why the last Decode answered False (empty after success).
  const std::string& Error() const { return FError; }
  // Units of the image's work budget that the last Decode spent.
  std::uint64_t WorkDone() const { return FWorkDone; }
  // The work one Decode may do (default jbig2::kWorkBudget); more ends it
  // with False.
  void SetWorkBudget(std::uint64_t units) { FWorkBudget = units; }

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint8_t> FPixels;
  std::string FError;
  std::uint64_t FWorkDone = 0;
  std::uint64_t FWorkBudget;
};

}  // namespace pdf::images
