#include "token/asn1/oid.h"

#include "base/hex.h"
#include "token/asn1/base_error.h"

namespace token::asn1 {
TBytes OidFromText(std::string_view dotted) {
  TBytes out;
  if (!detail::EncodeOidText(dotted, [&out](std::uint8_t b) { out.push_back(b); }))
    throw EConvertError("Invalid OID text");
  return out;
}

std::string OidToText(std::span<const std::uint8_t> oid) {
  std::string text;
  std::uint64_t arc = 0;
  bool first = true;
  for (std::size_t i = 0; i < oid.size(); ++i) {
    if (arc > (0xFFFFFFFFFFFFFFFFull >> 7) || (arc == 0 && oid[i] == 0x80)) return base::BytesToHex(oid);
    arc = (arc << 7) | (oid[i] & 0x7F);
    if (oid[i] & 0x80) continue;
    if (first) {
      const std::uint64_t top = arc < 80 ? arc / 40 : 2;
      text.append(std::to_string(top));
      arc -= 40 * top;
      first = false;
    }
    text.push_back('.');
    text.append(std::to_string(arc));
    arc = 0;
  }
  if (first || (!oid.empty() && (oid.back() & 0x80))) return base::BytesToHex(oid);
  return text;
}

}  // namespace token::asn1
