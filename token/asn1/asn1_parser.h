#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace token::asn1 {

// Class value of an end-of-contents event (00 00).
constexpr std::uint8_t EndOfContentsClass = 4;

// One element as the reader reports it.
struct TASN1Element {
  std::uint8_t Class = 0;  // 0..3, or EndOfContentsClass
  bool Constructed = false;
  std::uint8_t IdentifierOctet = 0;
  // The tag number; for the high-tag-number form the full number.
  std::uint32_t TagNumber = 0;
  bool HighTagNumber = false;
  std::int64_t Length = 0;                // content length (for a BIT STRING without its unused-bits octet)
  std::span<const std::uint8_t> Content;  // primitive elements only, valid during the callback
  std::uint8_t UnusedBits = 0;
};

// Reads BER elements one header at a time. It never reads inside a
// constructed element of definite length: it skips the content, and the tree
// loads it from its own range. Indefinite-length contents follow as
// top-level elements, closed by an end-of-contents event.
class TASN1Parser {
 public:
  // Delivers up to count bytes, answers how many (0 = no more input).
  std::function<std::int32_t(std::uint8_t* buffer, std::int32_t count)> OnReadData;
  // Skips up to count bytes, answers how many.
  std::function<std::int64_t(std::int64_t count)> OnSkipData;
  std::function<void(std::uint8_t identifier, std::int64_t length, std::int32_t headerLength, bool indefinite)>
      OnElementHeader;
  std::function<void(const TASN1Element& element)> OnElement;

  bool ReportEndMarkers = false;
  std::int64_t InputLimit = 0;  // the largest content length accepted
  std::int64_t ConsumedCount = 0;

  void Parse();
  // The bytes the element took, or -1 at the end of input.
  std::int64_t ReadElement();

 private:
  void ReadBytes(std::uint8_t* buffer, std::int32_t count);
  void SkipBytes(std::int64_t count);
  std::uint32_t ReadHighTagNumber();

  std::vector<std::uint8_t> FContent;
};

}  // namespace token::asn1
