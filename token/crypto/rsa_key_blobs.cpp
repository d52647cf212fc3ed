/*
 * Converts RSA keys between DER and plain byte values. The decoders parse into a tag tree, check
 * its shape through shared helpers and answer nullopt when it does not fit. Integers lose their
 * leading zeros on the way, so zero becomes an empty value; the decoders rely on this to recognise
 * version 0 and to refuse zero key values. A private key has either three fields or nine, and the
 * encoder picks the form by which values are filled.
 */
#include "token/crypto/rsa_key_blobs.h"

#include "token/asn1/der_encoding.h"
#include "token/asn1/oid.h"
#include "token/asn1/tag_tree.h"

namespace token::crypto {
namespace {

using asn1::TASN1ConstrainedTag;

// The result points into root, so root has to outlive it.
const TASN1ConstrainedTag* OnlySequence(const TASN1ConstrainedTag& root) {
  if (root.GetCount() != 1 || !root.IsComplete()) return nullptr;
  const TASN1ConstrainedTag* sequence = root.GetConstrained(0);
  return sequence && sequence->TagByte == 0x30 ? sequence : nullptr;
}

// Nullopt means the element is no INTEGER, while an empty value means the INTEGER 0. Content 00 C3
// comes back as C3.
std::optional<TBytes> Integer(const TASN1ConstrainedTag& sequence, std::int32_t index) {
  const asn1::TASN1SimpleTag* node = sequence.GetSimple(index);
  if (!node || node->TagByte != 0x02) return std::nullopt;
  return StripLeadingZeros(node->GetContent());
}

// A key value: an INTEGER other than 0.
std::optional<TBytes> KeyValue(const TASN1ConstrainedTag& sequence, std::int32_t index) {
  auto value = Integer(sequence, index);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace

TBytes StripLeadingZeros(std::span<const std::uint8_t> bytes) {
  std::size_t first = 0;
  while (first < bytes.size() && bytes[first] == 0) ++first;
  return TBytes(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end());
}

std::optional<std::pair<TBytes, TBytes>> DecodeRSAPublicKey(std::span<const std::uint8_t> der, bool raw) {
  TASN1ConstrainedTag root;
  if (!root.LoadFromBuffer(der)) return std::nullopt;
  const TASN1ConstrainedTag* sequence = OnlySequence(root);
  if (!sequence) return std::nullopt;
  // Declared outside the block because sequence points into it once the wrapper has been opened.
  TASN1ConstrainedTag inner;
  if (!raw) {
    const TASN1ConstrainedTag* algorithm = sequence->GetConstrained(0);
    const asn1::TASN1SimpleTag* bits = sequence->GetSimple(1);
    // The wrapper is an algorithm identifier that starts with the RSA OID, then a BIT STRING. The
    // first content byte of a BIT STRING counts its unused bits, which has to be 0 for whole bytes
    // of DER.
    if (sequence->GetCount() != 2 || !algorithm || !algorithm->GetSimple(0) ||
        algorithm->GetSimple(0)->GetContent() != asn1::oid::RsaEncryption || !bits || bits->TagByte != 0x03 ||
        bits->GetContent().empty() || bits->GetContent()[0] != 0)
      return std::nullopt;
    // Past the unused-bits byte lies the same two-integer sequence that the raw form has at the
    // top.
    if (!inner.LoadFromBuffer(std::span(bits->GetContent()).subspan(1))) return std::nullopt;
    sequence = OnlySequence(inner);
    if (!sequence) return std::nullopt;
  }
  if (sequence->GetCount() != 2) return std::nullopt;
  auto modulus = KeyValue(*sequence, 0), exponent = KeyValue(*sequence, 1);
  if (!modulus || !exponent) return std::nullopt;
  return std::make_pair(*modulus, *exponent);
}

TBytes EncodeRSAPublicKey(std::span<const std::uint8_t> modulus, std::span<const std::uint8_t> exponent, bool raw) {
  TBytes pkcs1 =
      asn1::EncodeASN1Sequence({asn1::EncodeASN1IntegerBytes(modulus), asn1::EncodeASN1IntegerBytes(exponent)});
  if (raw) return pkcs1;
  return asn1::EncodeASN1Sequence(
      {asn1::EncodeASN1Sequence({asn1::EncodeASN1OID(asn1::oid::RsaEncryption), asn1::GetEncodedNull()}),
       asn1::EncodeASN1BitString(pkcs1)});
}

std::optional<TRSAPrivateValues> DecodeRSAPrivateKey(std::span<const std::uint8_t> der) {
  TASN1ConstrainedTag root;
  if (!root.LoadFromBuffer(der)) return std::nullopt;
  const TASN1ConstrainedTag* sequence = OnlySequence(root);
  if (!sequence) return std::nullopt;
  TRSAPrivateValues values;
  // Three elements are the short form N, E, D, with no version and no primes.
  const bool short3 = sequence->GetCount() == 3;
  // Version 0 is a two-prime key. A key of more primes (version 1, with
  // otherPrimeInfos) is refused rather than taken for its first two primes,
  // with which no operation would come out right.
  if (!short3) {
    const std::optional<TBytes> version = Integer(*sequence, 0);
    // Version 0 is empty here because its zero byte was stripped. The nine elements are the
    // version and eight key values.
    if (sequence->GetCount() != 9 || !version || !version->empty()) return std::nullopt;
  }
  // Every value of a key is above 0: a zero exponent or prime is no key.
  TBytes* slots[8] = {&values.N, &values.E, &values.D, &values.P, &values.Q, &values.DP, &values.DQ, &values.QInv};
  // The full form is read one element further on, past the version: E is element 1 in the short
  // form and element 2 in the full one. After a short form the values from P on stay empty.
  for (std::int32_t i = 0; i < (short3 ? 3 : 8); ++i) {
    auto value = KeyValue(*sequence, short3 ? i : i + 1);
    if (!value) return std::nullopt;
    *slots[i] = std::move(*value);
  }
  return values;
}

TBytes EncodeRSAPrivateKey(const TRSAPrivateValues& values) {
  // This is how a key read from the short form is written back in it. A single filled value among
  // the five selects the full form.
  if (values.P.empty() && values.Q.empty() && values.DP.empty() && values.DQ.empty() && values.QInv.empty())
    return asn1::EncodeASN1Sequence({asn1::EncodeASN1IntegerBytes(values.N), asn1::EncodeASN1IntegerBytes(values.E),
                                     asn1::EncodeASN1IntegerBytes(values.D)});
  // The version goes first, then the values in the order DecodeRSAPrivateKey reads them.
  std::vector<TBytes> fields{asn1::EncodeASN1Unsigned(0)};
  for (const TBytes* value :
       {&values.N, &values.E, &values.D, &values.P, &values.Q, &values.DP, &values.DQ, &values.QInv})
    fields.push_back(asn1::EncodeASN1IntegerBytes(*value));
  return asn1::EncodeASN1Sequence(fields);
}

}  // namespace token::crypto
