#include "token/crypto/rsa_key_blobs.h"

#include "token/asn1/der_encoding.h"
#include "token/asn1/oid.h"
#include "token/asn1/tag_tree.h"

namespace token::crypto {
namespace {

using asn1::TASN1ConstrainedTag;

const TASN1ConstrainedTag* OnlySequence(const TASN1ConstrainedTag& root) {
  if (root.GetCount() != 1 || !root.IsComplete()) return nullptr;
  const TASN1ConstrainedTag* sequence = root.GetConstrained(0);
  return sequence && sequence->TagByte == 0x30 ? sequence : nullptr;
}

std::optional<TBytes> Integer(const TASN1ConstrainedTag& sequence, std::int32_t index) {
  const asn1::TASN1SimpleTag* node = sequence.GetSimple(index);
  if (!node || node->TagByte != 0x02) return std::nullopt;
  return StripLeadingZeros(node->GetContent());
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
  TASN1ConstrainedTag inner;
  if (!raw) {
    const TASN1ConstrainedTag* algorithm = sequence->GetConstrained(0);
    const asn1::TASN1SimpleTag* bits = sequence->GetSimple(1);
    if (sequence->GetCount() != 2 || !algorithm || !algorithm->GetSimple(0) ||
        algorithm->GetSimple(0)->GetContent() != asn1::oid::RsaEncryption || !bits || bits->TagByte != 0x03 ||
        bits->GetContent().empty() || bits->GetContent()[0] != 0)
      return std::nullopt;
    if (!inner.LoadFromBuffer(std::span(bits->GetContent()).subspan(1))) return std::nullopt;
    sequence = OnlySequence(inner);
    if (!sequence) return std::nullopt;
  }
  if (sequence->GetCount() != 2) return std::nullopt;
  auto modulus = Integer(*sequence, 0), exponent = Integer(*sequence, 1);
  if (!modulus || !exponent || modulus->empty() || exponent->empty()) return std::nullopt;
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
  if (sequence->GetCount() == 3) {
    auto n = Integer(*sequence, 0), e = Integer(*sequence, 1), d = Integer(*sequence, 2);
    if (!n || !e || !d || n->empty()) return std::nullopt;
    values.N = *n, values.E = *e, values.D = *d;
    return values;
  }
  if (sequence->GetCount() < 9) return std::nullopt;
  TBytes* slots[8] = {&values.N, &values.E, &values.D, &values.P, &values.Q, &values.DP, &values.DQ, &values.QInv};
  for (std::int32_t i = 0; i < 8; ++i) {
    auto value = Integer(*sequence, i + 1);
    if (!value) return std::nullopt;
    *slots[i] = *value;
  }
  if (!Integer(*sequence, 0) || values.N.empty()) return std::nullopt;
  return values;
}

TBytes EncodeRSAPrivateKey(const TRSAPrivateValues& values) {
  if (values.P.empty())
    return asn1::EncodeASN1Sequence({asn1::EncodeASN1IntegerBytes(values.N), asn1::EncodeASN1IntegerBytes(values.E),
                                     asn1::EncodeASN1IntegerBytes(values.D)});
  std::vector<TBytes> fields{asn1::EncodeASN1Unsigned(0)};
  for (const TBytes* value :
       {&values.N, &values.E, &values.D, &values.P, &values.Q, &values.DP, &values.DQ, &values.QInv})
    fields.push_back(asn1::EncodeASN1IntegerBytes(*value));
  return asn1::EncodeASN1Sequence(fields);
}

}  // namespace token::crypto
