#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace token::asn1 {

using TBytes = std::vector<std::uint8_t>;

namespace detail {

constexpr void PutArc(std::uint64_t arc, auto& put) {
  int octets = 1;
  for (std::uint64_t rest = arc >> 7; rest; rest >>= 7) ++octets;
  for (int i = octets - 1; i >= 0; --i) put(static_cast<std::uint8_t>(((arc >> (7 * i)) & 0x7F) | (i ? 0x80 : 0)));
}

// Hands each content byte of a dotted OID to put; false, possibly after some
// bytes, for a text that is not one (an arc above 32 bits, an empty arc, a
// first arc above 2, a second above 39 under 0 or 1, fewer than two arcs).
constexpr bool EncodeOidText(std::string_view dotted, auto&& put) {
  std::uint64_t first = 0;
  std::size_t arcs = 0;
  std::size_t at = 0;
  while (at < dotted.size() || arcs == 0) {
    std::uint64_t arc = 0;
    const std::size_t start = at;
    for (; at < dotted.size() && dotted[at] >= '0' && dotted[at] <= '9'; ++at) {
      arc = arc * 10 + static_cast<std::uint64_t>(dotted[at] - '0');
      if (arc > 0xFFFFFFFFull) return false;
    }
    if (at == start) return false;
    if (at < dotted.size() && (dotted[at++] != '.' || at == dotted.size())) return false;
    if (arcs == 0) {
      if (arc > 2) return false;
      first = arc;
    } else if (arcs == 1) {
      if (first < 2 && arc > 39) return false;
      PutArc(first * 40 + arc, put);
    } else {
      PutArc(arc, put);
    }
    ++arcs;
  }
  return arcs >= 2;
}

}  // namespace detail

// A byte string the compiler makes: an OID's content bytes from its dotted
// text, or the bytes of a text. The constants of this kind are in place
// before any code runs, and making them cannot fail at run time.
class TConstBytes {
 public:
  static constexpr std::size_t Capacity = 40;

  static consteval TConstBytes Oid(std::string_view dotted) {
    TConstBytes bytes;
    if (!detail::EncodeOidText(dotted, [&bytes](std::uint8_t b) { bytes.Push(b); }))
      throw std::invalid_argument("not a dotted OID");
    return bytes;
  }
  static consteval TConstBytes Text(std::string_view text) {
    TConstBytes bytes;
    for (char c : text) bytes.Push(static_cast<std::uint8_t>(c));
    return bytes;
  }

  constexpr const std::uint8_t* data() const { return FBytes.data(); }
  constexpr std::size_t size() const { return FSize; }
  constexpr const std::uint8_t* begin() const { return FBytes.data(); }
  constexpr const std::uint8_t* end() const { return FBytes.data() + FSize; }
  operator TBytes() const { return TBytes(begin(), end()); }

  friend bool operator==(const TConstBytes& a, std::span<const std::uint8_t> b) { return std::ranges::equal(a, b); }

 private:
  constexpr void Push(std::uint8_t b) {
    if (FSize == Capacity) throw std::length_error("constant too long");
    FBytes[FSize++] = b;
  }

  std::array<std::uint8_t, Capacity> FBytes{};
  std::size_t FSize = 0;
};

// OIDs are held as the content bytes of a DER OBJECT IDENTIFIER.
// Throws EConvertError for a text that is not a dotted OID.
TBytes OidFromText(std::string_view dotted);
// The dotted form; bytes that are not a valid encoding come back as hex.
std::string OidToText(std::span<const std::uint8_t> oid);

inline TBytes BytesOf(std::string_view text) { return TBytes(text.begin(), text.end()); }

// Identifiers that are not OIDs: texts in the property-identifier form,
// compared and returned like OIDs.
inline constexpr TConstBytes SSLHashPseudoOID = TConstBytes::Text("pseudo:ssl-hash");
inline constexpr TConstBytes UMAC32PseudoOID = TConstBytes::Text("pseudo:umac-32");
inline constexpr TConstBytes UMAC64PseudoOID = TConstBytes::Text("pseudo:umac-64");
inline constexpr TConstBytes UMAC96PseudoOID = TConstBytes::Text("pseudo:umac-96");
inline constexpr TConstBytes UMAC128PseudoOID = TConstBytes::Text("pseudo:umac-128");
inline constexpr TConstBytes IdentityCipherPseudoOID = TConstBytes::Text("pseudo:identity-cipher");
// The identity cipher (no encryption) under a private enterprise arc.
inline constexpr TConstBytes IdentityCipherOID = TConstBytes::Oid("1.3.6.1.4.1.60000.1.1");
// Rabbit has no registered OID; the tables use the one byte 00.
inline constexpr TConstBytes RabbitOID = TConstBytes::Text(std::string_view("\0", 1));

namespace oid {
// The OIDs other layers name, by dotted text.
inline constexpr TConstBytes CommonName = TConstBytes::Oid("2.5.4.3");
inline constexpr TConstBytes SerialNumber = TConstBytes::Oid("2.5.4.5");
inline constexpr TConstBytes ContentType = TConstBytes::Oid("1.2.840.113549.1.9.3");
inline constexpr TConstBytes Data = TConstBytes::Oid("1.2.840.113549.1.7.1");
inline constexpr TConstBytes SignedData = TConstBytes::Oid("1.2.840.113549.1.7.2");
inline constexpr TConstBytes EnvelopedData = TConstBytes::Oid("1.2.840.113549.1.7.3");
inline constexpr TConstBytes RsaEncryption = TConstBytes::Oid("1.2.840.113549.1.1.1");
inline constexpr TConstBytes RsaesOaep = TConstBytes::Oid("1.2.840.113549.1.1.7");
inline constexpr TConstBytes Mgf1 = TConstBytes::Oid("1.2.840.113549.1.1.8");
inline constexpr TConstBytes PSpecified = TConstBytes::Oid("1.2.840.113549.1.1.9");
inline constexpr TConstBytes RsassaPss = TConstBytes::Oid("1.2.840.113549.1.1.10");
inline constexpr TConstBytes Dsa = TConstBytes::Oid("1.2.840.10040.4.1");
inline constexpr TConstBytes DhPublicNumber = TConstBytes::Oid("1.2.840.10046.2.1");
inline constexpr TConstBytes EcPublicKey = TConstBytes::Oid("1.2.840.10045.2.1");
inline constexpr TConstBytes PrimeField = TConstBytes::Oid("1.2.840.10045.1.1");
inline constexpr TConstBytes CharacteristicTwoField = TConstBytes::Oid("1.2.840.10045.1.2");
inline constexpr TConstBytes GnBasis = TConstBytes::Oid("1.2.840.10045.1.2.3.1");
inline constexpr TConstBytes TpBasis = TConstBytes::Oid("1.2.840.10045.1.2.3.2");
inline constexpr TConstBytes PpBasis = TConstBytes::Oid("1.2.840.10045.1.2.3.3");
inline constexpr TConstBytes EcdsaWithSha1 = TConstBytes::Oid("1.2.840.10045.4.1");
inline constexpr TConstBytes EcdsaWithSpecified = TConstBytes::Oid("1.2.840.10045.4.3");
inline constexpr TConstBytes Gost3410_94 = TConstBytes::Oid("1.2.643.2.2.20");
inline constexpr TConstBytes Gost3410_2001 = TConstBytes::Oid("1.2.643.2.2.19");
inline constexpr TConstBytes Gost3411WithGost3410_94 = TConstBytes::Oid("1.2.643.2.2.4");
inline constexpr TConstBytes Gost28147 = TConstBytes::Oid("1.2.643.2.2.21");
inline constexpr TConstBytes GostR3410_94_CryptoProA = TConstBytes::Oid("1.2.643.2.2.32.2");
inline constexpr TConstBytes GostR3411_CryptoPro = TConstBytes::Oid("1.2.643.2.2.30.1");
inline constexpr TConstBytes Gost28147_CryptoProA = TConstBytes::Oid("1.2.643.2.2.31.1");
inline constexpr TConstBytes Rc2Cbc = TConstBytes::Oid("1.2.840.113549.3.2");
inline constexpr TConstBytes Rc4 = TConstBytes::Oid("1.2.840.113549.3.4");
inline constexpr TConstBytes DesEde3Cbc = TConstBytes::Oid("1.2.840.113549.3.7");
inline constexpr TConstBytes Aes128Cbc = TConstBytes::Oid("2.16.840.1.101.3.4.1.2");
inline constexpr TConstBytes Aes256Cbc = TConstBytes::Oid("2.16.840.1.101.3.4.1.42");
inline constexpr TConstBytes Sha1 = TConstBytes::Oid("1.3.14.3.2.26");
inline constexpr TConstBytes Sha256 = TConstBytes::Oid("2.16.840.1.101.3.4.2.1");
}  // namespace oid

}  // namespace token::asn1
