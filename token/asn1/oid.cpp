#include "token/asn1/oid.h"

#include <charconv>

#include "base/hex.h"
#include "token/asn1/base_error.h"

namespace token::asn1 {
namespace {

void AppendArc(TBytes& out, std::uint64_t arc) {
  std::uint8_t groups[10];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(arc & 0x7F);
    arc >>= 7;
  } while (arc);
  while (n--) out.push_back(static_cast<std::uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

}  // namespace

TBytes OidFromText(std::string_view dotted) {
  std::vector<std::uint64_t> arcs;
  const char* at = dotted.data();
  const char* end = at + dotted.size();
  while (at < end) {
    std::uint64_t arc = 0;
    const auto [next, error] = std::from_chars(at, end, arc);
    if (error != std::errc() || next == at || arc > 0xFFFFFFFFull) throw EConvertError("Invalid OID text");
    arcs.push_back(arc);
    at = next;
    if (at < end && *at++ != '.') throw EConvertError("Invalid OID text");
    if (at == end && dotted.back() == '.') throw EConvertError("Invalid OID text");
  }
  if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] > 39)) throw EConvertError("Invalid OID text");
  TBytes out;
  AppendArc(out, arcs[0] * 40 + arcs[1]);
  for (std::size_t i = 2; i < arcs.size(); ++i) AppendArc(out, arcs[i]);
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
