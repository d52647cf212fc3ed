/*
 * Reads tag-length-value elements from a byte buffer and encodes them back as DER. The readers
 * share ReadElement, which accepts the indefinite length form only in BER mode; elements hold
 * views into the caller's buffer, which must outlive them. Children parses one level on demand, in
 * the mode its parent was read in.
 */
#include "token/pki/der_element.h"

#include "base/depth_guard.h"
#include "base/error.h"

namespace token::pki {

namespace {

constexpr int kMaxBerDepth = 64;

TDerElement ReadElement(base::TByteReader& in, bool ber, int& depth) {
  base::TDepthGuard guard(depth, kMaxBerDepth);
  TDerElement element;
  element.Ber = ber;
  std::size_t start = in.Position();
  element.Offset = start;
  element.Tag = in.U8();
  if ((element.Tag & 0x1F) == 0x1F) throw base::EOutOfData("multi-byte tags are not used here");
  std::size_t length = in.U8();
  if (length == 0x80 && ber && (element.Tag & 0x20)) {
    std::size_t contentStart = in.Position();
    for (;;) {
      // Children are parsed and dropped just to find the 00 00 that ends this element. In 30 80 05
      // 00 00 00 the content is 05 00; a plain scan for two zeros would stop one byte early,
      // inside the child.
      if (in.Remaining() >= 2 && in.Rest()[0] == 0 && in.Rest()[1] == 0) break;
      ReadElement(in, true, depth);
    }
    element.Content = in.Data().subspan(contentStart, in.Position() - contentStart);
    in.Skip(2);
    element.Whole = in.Data().subspan(start, in.Position() - start);
    element.Indefinite = true;
    return element;
  }
  // The low seven bits count the length bytes that follow, high byte first: 82 01 00 means 256.
  if (length & 0x80) {
    std::size_t count = length & 0x7F;
    if (count == 0 || count > 4) throw base::EOutOfData("indefinite or oversized length");
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | in.U8();
  }
  element.Content = in.Bytes(length);
  element.Whole = in.Data().subspan(start, in.Position() - start);
  return element;
}

}  // namespace

TDerElement ReadDerElement(base::TByteReader& in) {
  int depth = 0;
  return ReadElement(in, false, depth);
}

TDerElement ReadBerElement(base::TByteReader& in) {
  int depth = 0;
  return ReadElement(in, true, depth);
}

TDerElement FirstDerElement(std::span<const std::uint8_t> buffer) {
  base::TByteReader in(buffer);
  return ReadDerElement(in);
}

// Empty content gives an empty list. Each child's Offset counts from the start of this element's
// content, not of the outer buffer.
std::vector<TDerElement> TDerElement::Children() const {
  std::vector<TDerElement> children;
  base::TByteReader in(Content);
  while (!in.AtEnd()) {
    TDerElement child = Ber ? ReadBerElement(in) : ReadDerElement(in);
    children.push_back(child);
  }
  return children;
}

TBytes EncodeDerLength(std::size_t length) {
  if (length < 0x80) return {static_cast<std::uint8_t>(length)};
  TBytes bytes;
  // Stops at the highest nonzero byte, giving the shortest form: 127 is 7F, 200 is 81 C8 and 256
  // is 82 01 00.
  for (std::size_t rest = length; rest > 0; rest >>= 8) bytes.insert(bytes.begin(), static_cast<std::uint8_t>(rest));
  bytes.insert(bytes.begin(), static_cast<std::uint8_t>(0x80 | bytes.size()));
  return bytes;
}

TBytes EncodeDer(std::uint8_t tag, std::span<const std::uint8_t> content) {
  TBytes out{tag};
  TBytes length = EncodeDerLength(content.size());
  out.insert(out.end(), length.begin(), length.end());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

TBytes EncodeDerSequence(const std::vector<TBytes>& elements, std::uint8_t tag) {
  TBytes content;
  for (const TBytes& element : elements) content.insert(content.end(), element.begin(), element.end());
  return EncodeDer(tag, content);
}

}  // namespace token::pki
