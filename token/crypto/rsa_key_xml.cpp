/*
 * Converts RSA keys between the RSAKeyValue XML text and TRSAPrivateValues. Parsing strips
 * comments, then runs one small element reader at two levels: over the whole text for the root,
 * and over the root's content for the values, which are Base64-decoded into their slots. When the
 * primes come without their CRT values, libgcrypt computes the rest. Formatting is plain
 * concatenation without arithmetic. No key data is kept between calls, and malformed text leaves
 * as EPublicKeyCryptoError.
 */
#include "token/crypto/rsa_key_xml.h"

#include <array>
#include <optional>

#include "base/base64.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/gcrypt_support.h"

namespace token::crypto {
namespace {

[[noreturn]] void InvalidXml() { throw EPublicKeyCryptoError("Invalid XML string"); }

struct TElement {
  std::string Name;     // without a namespace prefix
  std::string Content;  // empty for <Name/>
};

// Reads the next element from `at`, moving past it; nullopt at the end.
std::optional<TElement> ReadElement(std::string_view text, std::size_t& at) {
  // Text in front of the next < is skipped unread, so line breaks and indentation between elements
  // do not matter.
  const std::size_t open = text.find('<', at);
  if (open == std::string_view::npos) {
    at = text.size();
    return std::nullopt;
  }
  std::size_t end = open + 1;
  while (end < text.size() && text[end] != '>' && text[end] != '/' && static_cast<unsigned char>(text[end]) >= '!')
    ++end;
  const std::string fullName(text.substr(open + 1, end - open - 1));
  // A stray closing tag such as </D> ends up here: its / stops the name scan at once and leaves
  // the name empty.
  if (fullName.empty()) InvalidXml();
  std::string name = fullName;
  if (const auto colon = fullName.find(':'); colon != std::string::npos) {
    if (fullName.find(':', colon + 1) != std::string::npos) InvalidXml();
    name = fullName.substr(colon + 1);
  }
  const std::size_t close = text.find_first_of(">/", end);
  if (close == std::string_view::npos) InvalidXml();
  if (text[close] == '/') {
    if (close + 1 >= text.size() || text[close + 1] != '>') InvalidXml();
    at = close + 2;
    return TElement{name, {}};
  }
  // Built from fullName, since the closing tag has to repeat the prefix that name has lost.
  const std::string closing = "</" + fullName + ">";
  // The search starts at the beginning of the text, so a repeated element finds the closing tag of
  // the first one, which lies before close, and is refused: <D>AQ==</D><D>Ag==</D> raises on the
  // second D.
  const std::size_t finish = text.find(closing);
  if (finish == std::string_view::npos || finish < close + 1) InvalidXml();
  at = finish + closing.size();
  return TElement{name, std::string(text.substr(close + 1, finish - close - 1))};
}

// Base64 may be wrapped or indented in the text, so spaces and control characters are dropped
// before decoding.
TBytes DecodeValue(const std::string& content) {
  std::string packed;
  for (char c : content)
    if (static_cast<unsigned char>(c) > 0x20) packed += c;
  auto bytes = base::Base64Decode(packed);
  if (!bytes) throw EPublicKeyCryptoError("Decode from Base64 failed.");
  return std::move(*bytes);
}

std::string EncodeValue(const TBytes& value) { return base::Base64Encode(StripLeadingZeros(value), 0); }

// "inverse" gives a^-1 mod modulus; any other word gives the remainder a mod modulus.
// gcry_mpi_invm returns 0 when no inverse exists, that is when the two share a factor, and the key
// is then refused.
TBytes Derived(const char* what, const TBytes& a, const TBytes& modulus) {
  EnsureGcrypt();
  TMpi result;
  const TMpi x(a), m(modulus);
  if (std::string_view(what) == "inverse") {
    if (!gcry_mpi_invm(result.Get(), x.Get(), m.Get())) throw EPublicKeyCryptoError("Invalid secret key");
  } else {
    gcry_mpi_mod(result.Get(), x.Get(), m.Get());
  }
  return result.Bytes();
}

// The value must be at least 1. The caller demands 2, because the result also serves as a modulus.
TBytes MinusOne(const TBytes& value) {
  EnsureGcrypt();
  TMpi result;
  gcry_mpi_sub_ui(result.Get(), TMpi(value).Get(), 1);
  return result.Bytes();
}

TBytes Product(const TBytes& a, const TBytes& b) {
  EnsureGcrypt();
  TMpi result;
  gcry_mpi_mul(result.Get(), TMpi(a).Get(), TMpi(b).Get());
  return result.Bytes();
}

}  // namespace

TRSAPrivateValues ParseRSAKeyXML(std::string_view input) {
  std::string text(input);
  // Comments go first.
  for (;;) {
    const auto open = text.find("<!--");
    if (open == std::string::npos) break;
    const auto close = text.find("-->");
    if (close == std::string::npos || close < open) InvalidXml();
    text.erase(open, close + 3 - open);
  }
  std::size_t at = 0;
  const auto root = ReadElement(text, at);
  if (!root || root->Name != "RSAKeyValue") InvalidXml();
  TRSAPrivateValues v;
  // The slots point into v, so decoding a child fills the result directly.
  const std::array<std::pair<const char*, TBytes*>, 8> slots = {{{"Modulus", &v.N},
                                                                 {"Exponent", &v.E},
                                                                 {"D", &v.D},
                                                                 {"P", &v.P},
                                                                 {"Q", &v.Q},
                                                                 {"DP", &v.DP},
                                                                 {"DQ", &v.DQ},
                                                                 {"InverseQ", &v.QInv}}};
  std::size_t inner = 0;
  // Children with other names are ignored, but they must still be well-formed for ReadElement to
  // get past them.
  while (auto child = ReadElement(root->Content, inner))
    for (const auto& [name, slot] : slots)
      if (child->Name == name) *slot = DecodeValue(child->Content);
  if (v.N.empty() || v.E.empty()) InvalidXml();
  // A single CRT value in the text is enough to turn derivation off; the key is then returned just
  // as it was read, gaps included.
  const bool crt = !v.DP.empty() || !v.DQ.empty() || !v.QInv.empty();
  if (!crt && (!v.P.empty() || !v.Q.empty())) {
    // Both primes are needed, and p - 1 and q - 1 must not be 0.
    const auto atLeastTwo = [](const TBytes& value) {
      const TBytes digits = StripLeadingZeros(value);
      return digits.size() > 1 || (digits.size() == 1 && digits[0] >= 2);
    };
    if (!atLeastTwo(v.P) || !atLeastTwo(v.Q)) throw EPublicKeyCryptoError("Invalid secret key");
    const TBytes p1 = MinusOne(v.P), q1 = MinusOne(v.Q);
    // D has to be settled before DP and DQ, which are reduced from it. With p = 5, q = 11, e = 3:
    // d = 3^-1 mod 40 = 27, DP = 27 mod 4 = 3, DQ = 27 mod 10 = 7 and QInv = 11^-1 mod 5 = 1.
    if (v.D.empty()) v.D = Derived("inverse", v.E, Product(p1, q1));
    v.DP = Derived("mod", v.D, p1);
    v.DQ = Derived("mod", v.D, q1);
    v.QInv = Derived("inverse", v.Q, v.P);
  }
  return v;
}

std::string FormatRSAKeyXML(const TRSAPrivateValues& v, TRSAKeyXMLForm form) {
  std::string text =
      "<RSAKeyValue><Modulus>" + EncodeValue(v.N) + "</Modulus><Exponent>" + EncodeValue(v.E) + "</Exponent>";
  // The forms build on each other: Full writes D as well. A value missing from v still gets its
  // element, with nothing inside.
  if (form != TRSAKeyXMLForm::Public) text += "<D>" + EncodeValue(v.D) + "</D>";
  if (form == TRSAKeyXMLForm::Full)
    text += "<P>" + EncodeValue(v.P) + "</P><Q>" + EncodeValue(v.Q) + "</Q><DP>" + EncodeValue(v.DP) + "</DP><DQ>" +
            EncodeValue(v.DQ) + "</DQ><InverseQ>" + EncodeValue(v.QInv) + "</InverseQ>";
  return text + "</RSAKeyValue>";
}

}  // namespace token::crypto
