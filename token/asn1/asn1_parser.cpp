#include "token/asn1/asn1_parser.h"

#include "token/asn1/base_error.h"

namespace token::asn1 {
namespace {

constexpr std::uint8_t UniversalBitString = 3;
constexpr int MaxLengthOctets = 8;
constexpr int MaxTagNumberOctets = 100;

}  // namespace

void TASN1Parser::Parse() {
  while (ReadElement() >= 0) {
  }
}

void TASN1Parser::ReadBytes(std::uint8_t* buffer, std::int32_t count) {
  if (OnReadData(buffer, count) != count) throw EASN1ReadError("Invalid ASN1 sequence");
  ConsumedCount += count;
}

void TASN1Parser::SkipBytes(std::int64_t count) {
  if (OnSkipData(count) != count) throw EASN1ReadError("Invalid ASN1 sequence");
  ConsumedCount += count;
}

std::uint32_t TASN1Parser::ReadHighTagNumber() {
  std::uint64_t number = 0;
  for (int octets = 1;; ++octets) {
    if (octets > MaxTagNumberOctets) throw EASN1Error("Tag size too large");
    std::uint8_t octet = 0;
    ReadBytes(&octet, 1);
    number = (number << 7) | (octet & 0x7F);
    // A number that no longer fits 32 bits is refused with the same text.
    if (number > 0xFFFFFFFFu) throw EASN1Error("Tag size too large");
    if (!(octet & 0x80)) return static_cast<std::uint32_t>(number);
  }
}

std::int64_t TASN1Parser::ReadElement() {
  ConsumedCount = 1;
  std::uint8_t identifier = 0;
  if (OnReadData(&identifier, 1) != 1) return -1;

  TASN1Element element;
  if (identifier == 0) {
    std::uint8_t second = 0;
    ReadBytes(&second, 1);
    if (second != 0) throw EASN1Error("Invalid ASN1 Sequence");
    if (ReportEndMarkers) {
      element.Class = EndOfContentsClass;
      OnElement(element);
    }
    return 2;
  }

  element.IdentifierOctet = identifier;
  element.Class = identifier >> 6;
  element.Constructed = (identifier & 0x20) != 0;
  element.TagNumber = identifier & 0x1F;
  if (element.TagNumber == 0x1F) {
    element.HighTagNumber = true;
    element.TagNumber = ReadHighTagNumber();
  }

  std::uint8_t lengthOctet = 0;
  ReadBytes(&lengthOctet, 1);
  std::int32_t headerLength = static_cast<std::int32_t>(ConsumedCount);
  std::uint64_t length = 0;
  bool indefinite = false;
  if (lengthOctet < 0x80) {
    length = lengthOctet;
  } else if (lengthOctet == 0x80) {
    if (!element.Constructed) throw EASN1Error("Invalid ASN1 sequence");
    indefinite = true;
  } else {
    const int octets = lengthOctet & 0x7F;
    if (octets > MaxLengthOctets) throw EASN1Error("Block size too large");
    std::uint8_t bytes[MaxLengthOctets];
    ReadBytes(bytes, octets);
    for (int i = 0; i < octets; ++i) length = (length << 8) | bytes[i];
    headerLength += octets;
  }

  if (element.Class == 0 && !element.Constructed && element.TagNumber == UniversalBitString) {
    if (length == 0) throw EASN1ReadError("Invalid size");
    --length;
    ReadBytes(&element.UnusedBits, 1);
  }
  if (length > static_cast<std::uint64_t>(InputLimit)) throw EASN1ReadError("Invalid size");
  element.Length = static_cast<std::int64_t>(length);

  if (OnElementHeader) OnElementHeader(identifier, element.Length, headerLength, indefinite);
  if (!element.Constructed && element.Length > 0) {
    FContent.resize(static_cast<std::size_t>(element.Length));
    ReadBytes(FContent.data(), static_cast<std::int32_t>(element.Length));
    element.Content = FContent;
  }
  OnElement(element);
  std::int64_t consumed = ConsumedCount;
  if (element.Constructed && element.Length > 0) {
    SkipBytes(element.Length);
    consumed = ConsumedCount;
  }
  return consumed;
}

}  // namespace token::asn1
