#include "token/asn1/der_encoding.h"

namespace token::asn1 {
namespace {

void Append(TBytes& to, std::span<const std::uint8_t> bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

}  // namespace

TBytes EncodeASN1Length(std::uint32_t length) {
  if (length < 0x80) return {static_cast<std::uint8_t>(length)};
  TBytes bytes;
  for (std::uint32_t rest = length; rest; rest >>= 8) bytes.insert(bytes.begin(), static_cast<std::uint8_t>(rest));
  bytes.insert(bytes.begin(), static_cast<std::uint8_t>(0x80 + bytes.size()));
  return bytes;
}

TBytes EncodeASN1Header(std::uint8_t tagByte, std::int64_t length) {
  TBytes header{tagByte};
  const auto value = static_cast<std::uint64_t>(length);
  if (value < 0x80) {
    header.push_back(static_cast<std::uint8_t>(value));
    return header;
  }
  TBytes bytes;
  for (std::uint64_t rest = value; rest; rest >>= 8) bytes.insert(bytes.begin(), static_cast<std::uint8_t>(rest));
  header.push_back(static_cast<std::uint8_t>(0x80 + bytes.size()));
  Append(header, bytes);
  return header;
}

TBytes EncodeASN1Element(std::uint8_t tagByte, std::span<const std::uint8_t> content) {
  TBytes element{tagByte};
  Append(element, EncodeASN1Length(static_cast<std::uint32_t>(content.size())));
  Append(element, content);
  return element;
}

TBytes EncodeASN1String(std::uint8_t tagByte, std::string_view text) {
  return EncodeASN1Element(tagByte, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TBytes EncodeASN1List(std::uint8_t tagByte, const std::vector<TBytes>& elements) {
  TBytes content;
  for (const TBytes& element : elements) Append(content, element);
  return EncodeASN1Element(tagByte, content);
}

TBytes EncodeASN1Sequence(const std::vector<TBytes>& elements) { return EncodeASN1List(0x30, elements); }

TBytes EncodeASN1Set(const std::vector<TBytes>& elements) { return EncodeASN1List(0x31, elements); }

TBytes EncodeASN1IntegerBytes(std::span<const std::uint8_t> magnitude, std::uint8_t tagByte) {
  std::size_t first = 0;
  while (first < magnitude.size() && magnitude[first] == 0) ++first;
  TBytes content;
  if (first == magnitude.size() || magnitude[first] >= 0x80) content.push_back(0);
  Append(content, magnitude.subspan(first));
  return EncodeASN1Element(tagByte, content);
}

TBytes EncodeASN1Unsigned(std::uint32_t value, std::uint8_t tagByte) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                 static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  return EncodeASN1IntegerBytes(bytes, tagByte);
}

TBytes EncodeASN1OID(std::span<const std::uint8_t> oid) { return EncodeASN1Element(0x06, oid); }
TBytes EncodeASN1PrintableString(std::string_view text) { return EncodeASN1String(0x13, text); }
TBytes EncodeASN1UTF8String(std::string_view text) { return EncodeASN1String(0x0C, text); }
TBytes EncodeASN1IA5String(std::string_view text) { return EncodeASN1String(0x16, text); }
TBytes EncodeASN1OctetString(std::span<const std::uint8_t> bytes) { return EncodeASN1Element(0x04, bytes); }

TBytes EncodeASN1BitString(std::span<const std::uint8_t> bytes) {
  TBytes content{0};
  Append(content, bytes);
  return EncodeASN1Element(0x03, content);
}

TBytes GetEncodedNull() { return {0x05, 0x00}; }

TBytes EncodeASN1Boolean(bool flag) { return {0x01, 0x01, static_cast<std::uint8_t>(flag ? 0xFF : 0x00)}; }

}  // namespace token::asn1
