#include "token/asn1/ec_algorithm_identifier.h"

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/base_error.h"
#include "token/asn1/oid.h"
#include "token/asn1/tree_helpers.h"

namespace token::asn1 {
namespace {

using tree::AddNull;
using tree::AddOid;
using tree::AddPrimitive;
using tree::AddSequence;
using tree::InvalidParameters;
using tree::IsNull;
using tree::IsOid;

bool IsInteger(const TASN1CustomTag* node) { return node && node->CheckType(0x02, false); }
bool IsOctetString(const TASN1CustomTag* node) { return node && node->CheckType(0x04, false); }

const TASN1ConstrainedTag* Sequence(const TASN1CustomTag* node) {
  const TASN1ConstrainedTag* sequence = node ? node->AsConstrained() : nullptr;
  return sequence && sequence->TagByte == 0x30 ? sequence : nullptr;
}

TBytes WithoutLeadingZeros(TBytes bytes) {
  std::size_t first = 0;
  while (first < bytes.size() && bytes[first] == 0) ++first;
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(first));
  return bytes;
}

void AddUnsigned(TASN1ConstrainedTag& parent, const TBytes& bytes) {
  WriteASN1UnsignedBytes(AddPrimitive(parent, 0x02, {}), bytes);
}

void AddSmall(TASN1ConstrainedTag& parent, std::int32_t value) {
  WriteASN1Integer(AddPrimitive(parent, 0x02, {}), value);
}

}  // namespace

TECAlgorithmIdentifier::TECAlgorithmIdentifier() { SetAlgorithmOID(oid::EcPublicKey); }

bool TECAlgorithmIdentifier::IsAlgorithmSupported(std::span<const std::uint8_t> oid) const {
  return std::equal(oid.begin(), oid.end(), oid::EcPublicKey.begin(), oid::EcPublicKey.end());
}

void TECAlgorithmIdentifier::LoadParameters(const TASN1ConstrainedTag& node) {
  if (node.GetCount() < 2) InvalidParameters();
  const TASN1CustomTag* parameters = node.GetField(1);
  if (IsOid(parameters)) {
    CurveOID = parameters->AsSimple()->GetContent();
    ExplicitCurve = InheritedCurve = false;
    return;
  }
  if (IsNull(parameters)) {
    InheritedCurve = true;
    ExplicitCurve = false;
    return;
  }
  const TASN1ConstrainedTag* curve = Sequence(parameters);
  if (!curve || curve->GetCount() <= 4) InvalidParameters();
  ExplicitCurve = true;
  InheritedCurve = false;
  LoadSpecifiedCurve(*curve);
}

void TECAlgorithmIdentifier::LoadFieldId(const TASN1ConstrainedTag& field) {
  if (field.GetCount() != 2 || !IsOid(field.GetField(0))) InvalidParameters();
  const TBytes& type = field.GetSimple(0)->GetContent();
  if (type == oid::PrimeField) {
    if (!IsInteger(field.GetField(1))) InvalidParameters();
    FieldPrimeBytes = WithoutLeadingZeros(field.GetSimple(1)->GetContent());
    FieldKind = FieldPrime;
    return;
  }
  if (type != oid::CharacteristicTwoField) InvalidParameters();
  const TASN1ConstrainedTag* characteristic = Sequence(field.GetField(1));
  if (!characteristic || characteristic->GetCount() != 3 || !IsInteger(characteristic->GetField(0)) ||
      !IsOid(characteristic->GetField(1)))
    InvalidParameters();
  FieldDegree = ReadASN1Integer(*characteristic->GetSimple(0));
  const TBytes& basis = characteristic->GetSimple(1)->GetContent();
  if (basis == oid::GnBasis) throw EAlgorithmIdentifierError("Unsupported algorithm parameters");
  if (basis == oid::TpBasis) {
    if (!IsInteger(characteristic->GetField(2))) InvalidParameters();
    BasisK1 = ReadASN1Integer(*characteristic->GetSimple(2));
    BasisK2 = BasisK3 = 0;
  } else if (basis == oid::PpBasis) {
    const TASN1ConstrainedTag* pentanomial = Sequence(characteristic->GetField(2));
    if (!pentanomial || pentanomial->GetCount() < 3) InvalidParameters();
    for (std::int32_t i = 0; i < 3; ++i)
      if (!IsInteger(pentanomial->GetField(i))) InvalidParameters();
    const std::int32_t k1 = ReadASN1Integer(*pentanomial->GetSimple(0));
    const std::int32_t k2 = ReadASN1Integer(*pentanomial->GetSimple(1));
    const std::int32_t k3 = ReadASN1Integer(*pentanomial->GetSimple(2));
    if (!(0 < k1 && k1 < k2 && k2 < k3)) InvalidParameters();
    BasisK1 = k1, BasisK2 = k2, BasisK3 = k3;
  } else {
    InvalidParameters();
  }
  FieldPrimeBytes.clear();
  FieldKind = FieldCharacteristicTwo;
}

void TECAlgorithmIdentifier::LoadSpecifiedCurve(const TASN1ConstrainedTag& curve) {
  if (!IsInteger(curve.GetField(0))) InvalidParameters();
  ParametersVersion = ReadASN1Integer(*curve.GetSimple(0));
  if (ParametersVersion < 1 || ParametersVersion > 3) InvalidParameters();
  const TASN1ConstrainedTag* field = Sequence(curve.GetField(1));
  if (!field) InvalidParameters();
  LoadFieldId(*field);

  const TASN1ConstrainedTag* coefficients = Sequence(curve.GetField(2));
  if (!coefficients || coefficients->GetCount() < 2 || coefficients->GetCount() > 3 ||
      !IsOctetString(coefficients->GetField(0)) || !IsOctetString(coefficients->GetField(1)))
    InvalidParameters();
  const TASN1CustomTag* seed = coefficients->GetField(2);
  if (seed && !seed->CheckType(0x03, false)) InvalidParameters();
  if (ParametersVersion >= 2 && !seed) InvalidParameters();
  CoefficientA = coefficients->GetSimple(0)->GetContent();
  CoefficientB = coefficients->GetSimple(1)->GetContent();
  CurveSeed = seed ? seed->AsSimple()->GetContent() : TBytes{};

  if (!IsOctetString(curve.GetField(3)) || !IsInteger(curve.GetField(4))) InvalidParameters();
  BasePoint = curve.GetSimple(3)->GetContent();
  CurveOrder = WithoutLeadingZeros(curve.GetSimple(4)->GetContent());

  for (std::int32_t i = 5; i < curve.GetCount(); ++i) {
    const TASN1CustomTag* element = curve.GetField(i);
    if (IsInteger(element)) {
      Cofactor = ReadASN1Integer(*element->AsSimple());
    } else if (const TASN1ConstrainedTag* sequence = Sequence(element)) {
      if (IsOid(sequence->GetField(0))) CurveDigestAlgorithm = HashAlgorithmByOID(sequence->GetSimple(0)->GetContent());
    } else {
      InvalidParameters();
    }
  }
}

void TECAlgorithmIdentifier::SaveParameters(TASN1ConstrainedTag& node) const {
  if (InheritedCurve) {
    AddNull(node);
    return;
  }
  if (!ExplicitCurve && !CurveOID.empty()) {
    AddOid(node, CurveOID);
    return;
  }
  TASN1ConstrainedTag& curve = AddSequence(node);
  AddSmall(curve, 1);
  TASN1ConstrainedTag& field = AddSequence(curve);
  if (FieldKind == FieldPrime) {
    AddOid(field, oid::PrimeField);
    AddUnsigned(field, FieldPrimeBytes);
  } else if (FieldKind == FieldCharacteristicTwo) {
    AddOid(field, oid::CharacteristicTwoField);
    TASN1ConstrainedTag& characteristic = AddSequence(field);
    AddSmall(characteristic, FieldDegree);
    if (BasisK2 != 0 && BasisK3 != 0) {
      AddOid(characteristic, oid::PpBasis);
      TASN1ConstrainedTag& pentanomial = AddSequence(characteristic);
      AddSmall(pentanomial, BasisK1);
      AddSmall(pentanomial, BasisK2);
      AddSmall(pentanomial, BasisK3);
    } else {
      AddOid(characteristic, oid::TpBasis);
      AddSmall(characteristic, BasisK1);
    }
  } else {
    AddOid(field, {});
    return;
  }
  TASN1ConstrainedTag& coefficients = AddSequence(curve);
  AddPrimitive(coefficients, 0x04, CoefficientA);
  AddPrimitive(coefficients, 0x04, CoefficientB);
  if (!CurveSeed.empty()) AddPrimitive(coefficients, 0x03, CurveSeed);
  AddPrimitive(curve, 0x04, BasePoint);
  AddUnsigned(curve, CurveOrder);
  if (Cofactor > 0) AddSmall(curve, Cofactor);
  if (CurveDigestAlgorithm != alg::Unknown) {
    TASN1ConstrainedTag& digest = AddSequence(curve);
    AddOid(digest, OIDByHashAlgorithm(CurveDigestAlgorithm));
    AddNull(digest);
  }
}

void TECAlgorithmIdentifier::Assign(const TAlgorithmIdentifier* source) {
  TAlgorithmIdentifier::Assign(source);
  const auto* ec = dynamic_cast<const TECAlgorithmIdentifier*>(source);
  if (!ec) throw EAlgorithmIdentifierError("Invalid algorithm identifier");
  const TBytes oid = OIDBytes;
  const std::int32_t code = AlgorithmCode;
  *this = *ec;
  OIDBytes = oid;
  AlgorithmCode = code;
}

}  // namespace token::asn1
