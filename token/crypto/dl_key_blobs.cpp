/*
 * Converts discrete-logarithm and elliptic-curve keys between TDLKeyValues and their DER forms,
 * SubjectPublicKeyInfo and PrivateKeyInfo, and signature pairs between r, s and DER. In the record
 * numbers are big-endian and decoded ones have no leading zeros, while a point is 04 || x || y;
 * the GOST forms are little-endian, so their bytes are reversed on the way in and out. A decoder
 * reads the algorithm identifier first, because the public value of a GOST 34.10-94 key is checked
 * against the prime found there. Input that doesn't fit gives an empty optional, and no partly
 * filled record leaves a decoder.
 */
#include "token/crypto/dl_key_blobs.h"

#include <algorithm>

#include "base/hex.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/der_encoding.h"
#include "token/asn1/oid.h"
#include "token/asn1/tag_tree.h"
#include "token/crypto/gcrypt_support.h"
#include "token/crypto/gost3410_94_parameters.h"
#include "token/crypto/rsa_key_blobs.h"

namespace token::crypto {
namespace {

using asn1::TASN1ConstrainedTag;
using asn1::TASN1SimpleTag;
namespace alg = asn1::alg;

constexpr asn1::TConstBytes DhKeyAgreement = asn1::TConstBytes::Oid("1.2.840.113549.1.3.1");
// ElGamal has no identifier in the algorithm tables; its blobs carry the
// OIW one, with the parameters SEQUENCE { p, g }.
constexpr asn1::TConstBytes ElGamalOid = asn1::TConstBytes::Oid("1.3.14.7.2.1.1");

// GOST coordinates and private keys are 32 bytes for the 256-bit curves.
constexpr std::size_t GostCoordinateSize = 32;

// Null unless the input is exactly one SEQUENCE, so bytes that form a second element after the key
// are refused.
const TASN1ConstrainedTag* OnlySequence(const TASN1ConstrainedTag& root) {
  if (root.GetCount() != 1 || !root.IsComplete()) return nullptr;
  const TASN1ConstrainedTag* sequence = root.GetConstrained(0);
  return sequence && sequence->TagByte == 0x30 ? sequence : nullptr;
}

// A null parent gives null, as does a wrong tag, so callers can chain lookups and test only the
// last result.
const TASN1SimpleTag* Simple(const TASN1ConstrainedTag* parent, std::int32_t index, std::uint8_t tag) {
  if (!parent) return nullptr;
  const TASN1SimpleTag* node = parent->GetSimple(index);
  return node && node->TagByte == tag ? node : nullptr;
}

const TASN1ConstrainedTag* Constrained(const TASN1ConstrainedTag* parent, std::int32_t index, std::uint8_t tag) {
  if (!parent) return nullptr;
  const TASN1ConstrainedTag* node = parent->GetConstrained(index);
  return node && node->TagByte == tag ? node : nullptr;
}

// Reads an INTEGER above zero. A set top bit means a negative number and is refused; 00 80 is read
// as 80, and a lone 00 strips to nothing and is refused too. Callers therefore never get an empty
// value with a true answer.
bool ReadInteger(const TASN1ConstrainedTag* parent, std::int32_t index, TBytes& out) {
  const TASN1SimpleTag* node = Simple(parent, index, 0x02);
  if (!node || node->GetContent().empty() || (node->GetContent()[0] & 0x80)) return false;
  out = StripLeadingZeros(node->GetContent());
  return !out.empty();
}

// A code not listed is taken as EC, here and in the default branches of AlgorithmParameters and
// ReadAlgorithm, so a new algorithm needs its own case in all three.
const asn1::TConstBytes& AlgorithmOid(std::int32_t algorithm) {
  switch (algorithm) {
    case alg::DSA:
      return asn1::oid::Dsa;
    case alg::DH:
      return DhKeyAgreement;
    case alg::GOST3410_2001:
      return asn1::oid::Gost3410_2001;
    case alg::GOST3410_94:
      return asn1::oid::Gost3410_94;
    case alg::ElGamal:
      return ElGamalOid;
    default:
      return asn1::oid::EcPublicKey;
  }
}

TBytes AlgorithmParameters(std::int32_t algorithm, const TDLKeyValues& v) {
  using namespace asn1;
  switch (algorithm) {
    case alg::DSA:
      if (v.P.empty()) return {};  // y alone: the domain is not given
      return EncodeASN1Sequence(
          {EncodeASN1IntegerBytes(v.P), EncodeASN1IntegerBytes(v.Q), EncodeASN1IntegerBytes(v.G)});
    case alg::DH:
    case alg::ElGamal:
      return EncodeASN1Sequence({EncodeASN1IntegerBytes(v.P), EncodeASN1IntegerBytes(v.G)});
    case alg::GOST3410_94:
    // For both GOST algorithms v.Curve holds the identifier of the key parameter set, also for
    // 34.10-94, where it names p, q and a and not a curve. A third set, for the cipher, is
    // accepted by ReadAlgorithm but not stored, so it is not written here.
    case alg::GOST3410_2001: {
      std::vector<TBytes> sets{EncodeASN1OID(v.Curve)};
      if (!v.DigestParamSet.empty()) sets.push_back(EncodeASN1OID(v.DigestParamSet));
      return EncodeASN1Sequence(sets);
    }
    default:
      return EncodeASN1OID(v.Curve);
  }
}

TBytes AlgorithmIdentifier(std::int32_t algorithm, const TDLKeyValues& v) {
  return asn1::EncodeASN1Sequence({asn1::EncodeASN1OID(AlgorithmOid(algorithm)), AlgorithmParameters(algorithm, v)});
}

// ECParameters given explicitly (RFC 3279): SEQUENCE { 1, { prime-field,
// p }, { a, b [, seed] }, base point, order, cofactor }. A prime curve
// whose values are those of a named curve libgcrypt knows is that curve;
// any other, and one without its cofactor, is refused.
TBytes NamedCurveOf(const TASN1ConstrainedTag& parameters) {
  static const char* const kCurves[] = {"1.2.840.10045.3.1.1",  "1.3.132.0.33",         "1.2.840.10045.3.1.7",
                                        "1.3.132.0.34",         "1.3.132.0.35",         "1.3.132.0.10",
                                        "1.3.36.3.3.2.8.1.1.1", "1.3.36.3.3.2.8.1.1.3", "1.3.36.3.3.2.8.1.1.5",
                                        "1.3.36.3.3.2.8.1.1.7", "1.3.36.3.3.2.8.1.1.9", "1.3.36.3.3.2.8.1.1.11",
                                        "1.3.36.3.3.2.8.1.1.13"};
  static const TBytes kPrimeField = asn1::OidFromText("1.2.840.10045.1.1");
  TBytes version, p, n, h;
  const TASN1ConstrainedTag* field = Constrained(&parameters, 1, 0x30);
  const TASN1ConstrainedTag* curve = Constrained(&parameters, 2, 0x30);
  const TASN1SimpleTag* fieldType = Simple(field, 0, 0x06);
  const TASN1SimpleTag* a = Simple(curve, 0, 0x04);
  const TASN1SimpleTag* b = Simple(curve, 1, 0x04);
  const TASN1SimpleTag* base = Simple(&parameters, 3, 0x04);
  // The count of six makes the cofactor mandatory. Each lookup above may have given null, so the
  // pointers are tested here before the loop uses them. A seed in the curve SEQUENCE is not
  // compared.
  if (parameters.GetCount() != 6 || !ReadInteger(&parameters, 0, version) || version != TBytes{1} || !fieldType ||
      fieldType->GetContent() != kPrimeField || !ReadInteger(field, 1, p) || !a || !b || !base ||
      !ReadInteger(&parameters, 4, n))
    return {};
  if (!ReadInteger(&parameters, 5, h)) return {};
  EnsureGcrypt();
  for (const char* name : kCurves) {
    gcry_sexp_t known = gcry_pk_get_param(GCRY_PK_ECC, name);
    // libgcrypt gives no parameters for a curve it doesn't know; the next name is tried.
    if (!known) continue;
    const TSexp held(known);
    // Leading zeros are dropped on both sides because a and b come as octet strings that may be
    // padded to the field width, while the library's numbers may be of another length. The base
    // point is compared byte for byte instead.
    const auto same = [&](const char* token, std::span<const std::uint8_t> value) {
      return StripLeadingZeros(held.Number(token)) == StripLeadingZeros(value);
    };
    // libgcrypt gives the cofactor as decimal text.
    const TBytes cofactorText = held.Data("h");
    std::uint64_t cofactor = 0;
    // The text "12" gives 1 * 10 + 2 = 12. An empty text leaves 0, which matches nothing, since
    // ReadInteger has already refused a cofactor of zero.
    for (std::uint8_t digit : cofactorText) cofactor = cofactor * 10 + static_cast<std::uint64_t>(digit - '0');
    std::uint64_t given = 0;
    for (std::uint8_t byte : h) given = (given << 8) | byte;
    // The limit of 8 bytes keeps the comparison exact: in a longer cofactor the high bytes are
    // shifted out of the 64-bit value, so 01, seven zero bytes and 01 would pass for 1.
    if (same("p", p) && same("a", a->GetContent()) && same("b", b->GetContent()) && same("n", n) &&
        held.Number("g") == base->GetContent() && h.size() <= 8 && given == cofactor)
      return asn1::OidFromText(name);
  }
  return {};
}

// Reads the AlgorithmIdentifier of a SubjectPublicKeyInfo or PrivateKeyInfo
// into the group fields.
bool ReadAlgorithm(std::int32_t algorithm, const TASN1ConstrainedTag* identifier, TDLKeyValues& v) {
  // On failure v may be partly filled; the decoders then drop it.
  const TASN1SimpleTag* oid = Simple(identifier, 0, 0x06);
  if (!oid || oid->GetContent() != AlgorithmOid(algorithm)) return false;
  // A DSA key may leave its domain out (it is then the issuer's business):
  // the key holds y alone and can neither sign nor verify.
  if (algorithm == alg::DSA && identifier->GetCount() == 1) return true;
  if (identifier->GetCount() != 2) return false;
  switch (algorithm) {
    case alg::DSA: {
      const TASN1ConstrainedTag* group = Constrained(identifier, 1, 0x30);
      return group && group->GetCount() == 3 && ReadInteger(group, 0, v.P) && ReadInteger(group, 1, v.Q) &&
             ReadInteger(group, 2, v.G);
    }
    case alg::DH:
    case alg::ElGamal: {
      // PKCS#3 DHParameter: prime, base and an optional private value length.
      const TASN1ConstrainedTag* group = Constrained(identifier, 1, 0x30);
      // The third element, the private value length, is allowed for DH alone and is not stored.
      return group && (group->GetCount() == 2 || (algorithm == alg::DH && group->GetCount() == 3)) &&
             ReadInteger(group, 0, v.P) && ReadInteger(group, 1, v.G);
    }
    case alg::GOST3410_94: {
      // The key parameter set names p, q and a; the digest and cipher sets follow.
      const TASN1ConstrainedTag* sets = Constrained(identifier, 1, 0x30);
      const TASN1SimpleTag* keySet = Simple(sets, 0, 0x06);
      // A null sets gives a null keySet, so the test of keySet also guards the GetCount call. The
      // load fills P, which ReadPublicValue needs for its length check.
      if (!keySet || sets->GetCount() > 3 || !LoadGost94Domain(keySet->GetContent(), v)) return false;
      // The digest set is optional; without it DigestParamSet stays empty and is left out when the
      // key is encoded.
      if (const TASN1SimpleTag* digest = Simple(sets, 1, 0x06)) v.DigestParamSet = digest->GetContent();
      return true;
    }
    case alg::GOST3410_2001: {
      const TASN1ConstrainedTag* sets = Constrained(identifier, 1, 0x30);
      const TASN1SimpleTag* curve = Simple(sets, 0, 0x06);
      if (!curve || sets->GetCount() > 3) return false;
      v.Curve = curve->GetContent();
      if (const TASN1SimpleTag* digest = Simple(sets, 1, 0x06)) v.DigestParamSet = digest->GetContent();
      return !v.Curve.empty();
    }
    default: {
      if (const TASN1ConstrainedTag* explicitCurve = Constrained(identifier, 1, 0x30)) {
        // The explicit parameters are replaced by the curve's identifier, so the key is written
        // back in the named form.
        v.Curve = NamedCurveOf(*explicitCurve);
        return !v.Curve.empty();
      }
      const TASN1SimpleTag* curve = Simple(identifier, 1, 0x06);
      if (!curve || curve->GetContent().empty()) return false;
      v.Curve = curve->GetContent();
      return true;
    }
  }
}

bool ReadPublicValue(std::int32_t algorithm, std::span<const std::uint8_t> bits, TDLKeyValues& v) {
  // An EC point stands directly in the BIT STRING, with no DER around it. Its length must be odd:
  // 04 and two halves of equal size, such as 65 bytes for 32-byte coordinates.
  if (algorithm == alg::EC) {
    // Only uncompressed points.
    if (bits.size() < 3 || bits[0] != 0x04 || bits.size() % 2 == 0) return false;
    v.Y.assign(bits.begin(), bits.end());
    return true;
  }
  TASN1ConstrainedTag inner;
  if (!inner.LoadFromBuffer(bits) || inner.GetCount() != 1 || !inner.IsComplete()) return false;
  if (algorithm == alg::GOST3410_2001) {
    const TASN1SimpleTag* point = Simple(&inner, 0, 0x04);
    if (!point || point->GetContent().size() != 2 * GostCoordinateSize) return false;
    // Each coordinate is reversed by itself, as x still comes before y. The full 32 bytes are
    // kept, leading zeros included, so that PublicValue can find the border between x and y by
    // halving the length.
    const std::span<const std::uint8_t> xy(point->GetContent());
    v.Y = {0x04};
    const TBytes x = Reversed(xy.first(GostCoordinateSize)), y = Reversed(xy.subspan(GostCoordinateSize));
    v.Y.insert(v.Y.end(), x.begin(), x.end());
    v.Y.insert(v.Y.end(), y.begin(), y.end());
    return true;
  }
  if (algorithm == alg::GOST3410_94) {
    // y, little-endian, as long as p.
    const TASN1SimpleTag* y = Simple(&inner, 0, 0x04);
    // v.P must already be loaded. A y shorter than p is accepted, a longer one is not, and a y of
    // zero is refused after stripping.
    if (!y || y->GetContent().empty() || y->GetContent().size() > v.P.size()) return false;
    v.Y = StripLeadingZeros(Reversed(y->GetContent()));
    return !v.Y.empty();
  }
  return ReadInteger(&inner, 0, v.Y);
}

TBytes PublicValue(std::int32_t algorithm, const TDLKeyValues& v) {
  if (algorithm == alg::EC) return v.Y;
  if (algorithm == alg::GOST3410_2001) {
    // 04 || x || y, each coordinate written little-endian.
    const std::size_t half = (v.Y.size() - 1) / 2;
    const std::span<const std::uint8_t> point(v.Y);
    // Padding comes before reversing, so the zeros end up after the value, at its high end in
    // little-endian order. Padding the reversed bytes would multiply the number by a power of 256.
    TBytes xy = Reversed(PaddedTo(point.subspan(1, half), GostCoordinateSize));
    const TBytes y = Reversed(PaddedTo(point.subspan(1 + half), GostCoordinateSize));
    xy.insert(xy.end(), y.begin(), y.end());
    return asn1::EncodeASN1OctetString(xy);
  }
  // The same order of steps, with the length of p as the width.
  if (algorithm == alg::GOST3410_94) return asn1::EncodeASN1OctetString(Reversed(PaddedTo(v.Y, v.P.size())));
  return asn1::EncodeASN1IntegerBytes(v.Y);
}

}  // namespace

// Fills the domain from the table of parameter sets and keeps the identifier in v.Curve for
// encoding. An unknown set leaves v unchanged.
bool LoadGost94Domain(std::span<const std::uint8_t> parameterSet, TDLKeyValues& v) {
  const TGost94ParameterSet* set = FindGost94ParameterSet(parameterSet);
  if (!set) return false;
  v.Curve.assign(parameterSet.begin(), parameterSet.end());
  v.P = base::HexToBytes(set->P);
  v.Q = base::HexToBytes(set->Q);
  v.G = base::HexToBytes(set->A);
  return true;
}

// Turns big-endian into little-endian and back; applied twice it gives the input again.
TBytes Reversed(std::span<const std::uint8_t> bytes) { return TBytes(bytes.rbegin(), bytes.rend()); }

// Adds zeros in front, so a big-endian value keeps its meaning: 01 02 padded to 4 is 00 00 01 02.
// A value longer than length is returned whole, not cut, so a caller that needs a fixed width must
// pass one that fits.
TBytes PaddedTo(std::span<const std::uint8_t> bytes, std::size_t length) {
  TBytes out(bytes.begin(), bytes.end());
  if (out.size() < length) out.insert(out.begin(), length - out.size(), 0);
  return out;
}

std::optional<TDLKeyValues> DecodeDLPublicKey(std::int32_t algorithm, std::span<const std::uint8_t> der) {
  TASN1ConstrainedTag root;
  if (!root.LoadFromBuffer(der)) return std::nullopt;
  const TASN1ConstrainedTag* info = OnlySequence(root);
  const TASN1SimpleTag* bits = Simple(info, 1, 0x03);
  TDLKeyValues v;
  // The first content byte of a BIT STRING counts the unused bits of its last byte and must be 0
  // here; the key follows it. The tests run left to right, so the null checks come before the uses
  // and ReadAlgorithm before ReadPublicValue.
  if (!info || info->GetCount() != 2 || !bits || bits->GetContent().empty() || bits->GetContent()[0] != 0 ||
      !ReadAlgorithm(algorithm, Constrained(info, 0, 0x30), v) ||
      !ReadPublicValue(algorithm, std::span(bits->GetContent()).subspan(1), v))
    return std::nullopt;
  return v;
}

// Checks nothing: v must hold the values its algorithm uses.
TBytes EncodeDLPublicKey(std::int32_t algorithm, const TDLKeyValues& v) {
  return asn1::EncodeASN1Sequence(
      {AlgorithmIdentifier(algorithm, v), asn1::EncodeASN1BitString(PublicValue(algorithm, v))});
}

std::optional<TDLKeyValues> DecodeDLPrivateKey(std::int32_t algorithm, std::span<const std::uint8_t> der) {
  TASN1ConstrainedTag root;
  if (!root.LoadFromBuffer(der)) return std::nullopt;
  const TASN1ConstrainedTag* info = OnlySequence(root);
  const TASN1SimpleTag* version = Simple(info, 0, 0x02);
  const TASN1SimpleTag* octets = Simple(info, 2, 0x04);
  TDLKeyValues v;
  // A null info makes version null, so it needs no test of its own. The number of elements isn't
  // checked, which lets the optional attributes of a PrivateKeyInfo through.
  if (!version || !octets || !ReadAlgorithm(algorithm, Constrained(info, 1, 0x30), v)) return std::nullopt;
  if (algorithm == alg::DSA && v.P.empty()) return std::nullopt;  // a private key needs its domain
  const bool gost = algorithm == alg::GOST3410_2001 || algorithm == alg::GOST3410_94;
  // This must come before the DER parse below, since a bare scalar isn't DER. An OCTET STRING
  // around 32 bytes takes 34 and so goes on to that parse.
  if (gost && octets->GetContent().size() == GostCoordinateSize) {
    // The common GOST form: the bare scalar, little-endian. DER around a
    // 256-bit scalar is longer than that.
    v.X = StripLeadingZeros(Reversed(octets->GetContent()));
    // A scalar of zero strips to nothing and is no key.
    return v.X.empty() ? std::nullopt : std::optional(v);
  }
  TASN1ConstrainedTag inner;
  // From here on the content must be exactly one DER element.
  if (!inner.LoadFromBuffer(octets->GetContent()) || inner.GetCount() != 1 || !inner.IsComplete()) return std::nullopt;
  if (algorithm == alg::EC) {
    // ECPrivateKey: version 1, the scalar, optional [0] curve and [1] point.
    const TASN1ConstrainedTag* key = Constrained(&inner, 0, 0x30);
    const TASN1SimpleTag* scalar = Simple(key, 1, 0x04);
    if (!key || !scalar) return std::nullopt;
    v.X = StripLeadingZeros(scalar->GetContent());
    for (std::int32_t i = 2; i < key->GetCount(); ++i) {
      const TASN1ConstrainedTag* field = key->GetConstrained(i);
      // Only the [1] point is taken. A [0] curve is passed over, as v.Curve was set from the
      // algorithm identifier. If there is no point, v.Y stays empty; one that isn't uncompressed
      // refuses the whole key.
      if (!field || field->TagByte != 0xA1) continue;
      const TASN1SimpleTag* bits = Simple(field, 0, 0x03);
      if (bits && bits->GetContent().size() > 1 &&
          !ReadPublicValue(algorithm, std::span(bits->GetContent()).subspan(1), v))
        return std::nullopt;
    }
  } else if (gost && Simple(&inner, 0, 0x04)) {
    // Some writers store the scalar as a little-endian OCTET STRING.
    v.X = StripLeadingZeros(Reversed(Simple(&inner, 0, 0x04)->GetContent()));
  } else if (!ReadInteger(&inner, 0, v.X)) {
    // An INTEGER is the remaining form, for DSA, DH and ElGamal and also for GOST; being
    // big-endian, it isn't reversed.
    return std::nullopt;
  }
  // Catches a zero scalar from the two octet string branches; ReadInteger has already refused a
  // zero INTEGER.
  if (v.X.empty()) return std::nullopt;
  return v;
}

TBytes EncodeDLPrivateKey(std::int32_t algorithm, const TDLKeyValues& v) {
  using namespace asn1;
  TBytes key;
  if (algorithm == alg::EC) {
    // The scalar is written as wide as a coordinate, so its length doesn't depend on its value:
    // with a 65-byte point the width is 32, and a 31-byte scalar gets one zero in front. Without a
    // point the scalar keeps its own length.
    const std::size_t scalarSize = v.Y.size() > 1 ? (v.Y.size() - 1) / 2 : v.X.size();
    std::vector<TBytes> fields{EncodeASN1Unsigned(1), EncodeASN1OctetString(PaddedTo(v.X, scalarSize))};
    // 0xA1 is the constructed context tag [1], the one DecodeDLPrivateKey looks for. The [0] curve
    // is left out, as the algorithm identifier carries it.
    if (!v.Y.empty()) fields.push_back(EncodeASN1Element(0xA1, EncodeASN1BitString(v.Y)));
    key = EncodeASN1Sequence(fields);
  } else if (algorithm == alg::GOST3410_2001 || algorithm == alg::GOST3410_94) {
    // Writes the bare little-endian scalar that DecodeDLPrivateKey recognises by its 32 bytes,
    // again padded before it is reversed.
    key = Reversed(PaddedTo(v.X, GostCoordinateSize));
  } else {
    key = EncodeASN1IntegerBytes(v.X);
  }
  return EncodeASN1Sequence({EncodeASN1Unsigned(0), AlgorithmIdentifier(algorithm, v), EncodeASN1OctetString(key)});
}

TBytes EncodeSignaturePair(std::span<const std::uint8_t> r, std::span<const std::uint8_t> s) {
  return asn1::EncodeASN1Sequence({asn1::EncodeASN1IntegerBytes(r), asn1::EncodeASN1IntegerBytes(s)});
}

namespace {

// One DER element at `at` with the tag given: minimal length form, the
// content within the input. Answers the content's span and moves past it.
std::optional<std::span<const std::uint8_t>> DerElement(std::span<const std::uint8_t> der, std::size_t& at,
                                                        std::uint8_t tag) {
  // at moves only on success; after a refusal it still points to the element's start.
  if (at + 2 > der.size() || der[at] != tag) return std::nullopt;
  std::size_t length = der[at + 1];
  std::size_t pos = at + 2;
  if (length & 0x80) {
    const std::size_t count = length & 0x7F;
    // Long form only where the short one can't hold the length, with no
    // leading zero byte; no indefinite length.
    if (count == 0 || count > 3 || pos + count > der.size() || der[pos] == 0) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | der[pos++];
    // 81 80 is a length of 128, but 81 7F is refused because 127 fits the short form.
    if (length < 0x80) return std::nullopt;
  }
  // pos is never beyond the end here, so the subtraction can't wrap.
  if (length > der.size() - pos) return std::nullopt;
  at = pos + length;
  return der.subspan(pos, length);
}

// A DER INTEGER above zero, in its fewest bytes.
std::optional<TBytes> DerUnsigned(std::span<const std::uint8_t> der, std::size_t& at) {
  auto content = DerElement(der, at, 0x02);
  if (!content || content->empty() || ((*content)[0] & 0x80)) return std::nullopt;
  // A leading zero is allowed only as a sign byte: 00 80 passes, 00 7F is refused. ReadInteger,
  // used for keys, is less strict and strips any leading zeros.
  if (content->size() > 1 && (*content)[0] == 0 && !((*content)[1] & 0x80)) return std::nullopt;
  TBytes value = StripLeadingZeros(*content);
  // A single 00 passes the tests above and is refused here as zero.
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace

// A signature value is DER, SEQUENCE { r, s } and nothing after it: another
// encoding of the same pair is another signature value and is refused.
std::optional<std::pair<TBytes, TBytes>> DecodeSignaturePair(std::span<const std::uint8_t> der) {
  std::size_t at = 0;
  auto sequence = DerElement(der, at, 0x30);
  // at is now just past the SEQUENCE, so any byte after it makes the two differ.
  if (!sequence || at != der.size()) return std::nullopt;
  std::size_t inner = 0;
  auto r = DerUnsigned(*sequence, inner);
  if (!r) return std::nullopt;
  auto s = DerUnsigned(*sequence, inner);
  // inner counts within the SEQUENCE content, so a third element is refused as well. The range of
  // r and s against the group order isn't checked here.
  if (!s || inner != sequence->size()) return std::nullopt;
  return std::make_pair(std::move(*r), std::move(*s));
}

}  // namespace token::crypto
