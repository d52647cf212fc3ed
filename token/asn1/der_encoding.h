#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace token::asn1 {

using TBytes = std::vector<std::uint8_t>;

// DER length octets: one below 128, 81 xx up to 255, 82 xx xx up to 65535,
// then 0x80 + n and n bytes.
TBytes EncodeASN1Length(std::uint32_t length);
// Tag byte and the shortest definite length, up to 8 length bytes.
TBytes EncodeASN1Header(std::uint8_t tagByte, std::int64_t length);
TBytes EncodeASN1Element(std::uint8_t tagByte, std::span<const std::uint8_t> content);
// Text arguments are taken byte for byte.
TBytes EncodeASN1String(std::uint8_t tagByte, std::string_view text);
// The elements concatenated in list order (no sorting, also for SET).
TBytes EncodeASN1List(std::uint8_t tagByte, const std::vector<TBytes>& elements);
TBytes EncodeASN1Sequence(const std::vector<TBytes>& elements);
TBytes EncodeASN1Set(const std::vector<TBytes>& elements);
// Leading 00 bytes dropped, one put back before a first byte of 0x80 or
// more; nothing left gives the content 00.
TBytes EncodeASN1IntegerBytes(std::span<const std::uint8_t> magnitude, std::uint8_t tagByte = 0x02);
TBytes EncodeASN1Unsigned(std::uint32_t value, std::uint8_t tagByte = 0x02);
TBytes EncodeASN1OID(std::span<const std::uint8_t> oid);
TBytes EncodeASN1PrintableString(std::string_view text);
TBytes EncodeASN1UTF8String(std::string_view text);
TBytes EncodeASN1IA5String(std::string_view text);
TBytes EncodeASN1OctetString(std::span<const std::uint8_t> bytes);
// 03, length, 00 unused bits, the bytes.
TBytes EncodeASN1BitString(std::span<const std::uint8_t> bytes);
TBytes GetEncodedNull();
TBytes EncodeASN1Boolean(bool flag);

}  // namespace token::asn1
