#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_reader.h"

namespace token::pki {

using TBytes = std::vector<std::uint8_t>;

// One DER element as it stands in a buffer: its identifier byte, its content
// and the whole encoding, all views into the caller's bytes.
struct TDerElement {
  std::uint8_t Tag = 0;
  std::span<const std::uint8_t> Content;
  std::span<const std::uint8_t> Whole;
  std::size_t Offset = 0;  // of the whole element within the buffer read

  bool Indefinite = false;
  bool Ber = false;  // read as BER; its children are read the same way

  bool Constructed() const { return (Tag & 0x20) != 0; }
  bool Is(std::uint8_t tag) const { return Tag == tag; }
  TBytes ContentBytes() const { return TBytes(Content.begin(), Content.end()); }
  TBytes WholeBytes() const { return TBytes(Whole.begin(), Whole.end()); }
  // The elements inside a constructed one; raises on a malformed child.
  std::vector<TDerElement> Children() const;
};

// Reads the next element; single-byte tags, definite lengths of up to four
// bytes. Raises base::EOutOfData on anything shorter than it claims.
TDerElement ReadDerElement(base::TByteReader& in);
// The same for BER as streaming writers make it: a constructed element may
// have the indefinite length, and then its content runs to the end-of-contents
// octets (which Content leaves out and Whole includes). Nesting is bounded.
TDerElement ReadBerElement(base::TByteReader& in);
// The first element of a buffer; bytes after it are not read.
TDerElement FirstDerElement(std::span<const std::uint8_t> buffer);

// DER writers.
TBytes EncodeDerLength(std::size_t length);
TBytes EncodeDer(std::uint8_t tag, std::span<const std::uint8_t> content);
TBytes EncodeDerSequence(const std::vector<TBytes>& elements, std::uint8_t tag = 0x30);

inline constexpr std::uint8_t kTagBoolean = 0x01;
inline constexpr std::uint8_t kTagInteger = 0x02;
inline constexpr std::uint8_t kTagBitString = 0x03;
inline constexpr std::uint8_t kTagOctetString = 0x04;
inline constexpr std::uint8_t kTagNull = 0x05;
inline constexpr std::uint8_t kTagOid = 0x06;
inline constexpr std::uint8_t kTagUtf8String = 0x0C;
inline constexpr std::uint8_t kTagPrintableString = 0x13;
inline constexpr std::uint8_t kTagIA5String = 0x16;
inline constexpr std::uint8_t kTagUtcTime = 0x17;
inline constexpr std::uint8_t kTagGeneralizedTime = 0x18;
inline constexpr std::uint8_t kTagBmpString = 0x1E;
inline constexpr std::uint8_t kTagSequence = 0x30;
inline constexpr std::uint8_t kTagSet = 0x31;

}  // namespace token::pki
