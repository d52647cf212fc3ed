#pragma once

#include <string>

#include "token/asn1/algorithm_identifier.h"

namespace token::asn1 {

// Field kinds of an explicitly given curve.
constexpr std::int32_t FieldNone = 0x6000;
constexpr std::int32_t FieldPrime = 0x6001;
constexpr std::int32_t FieldCharacteristicTwo = 0x6002;

// The identifier of an elliptic-curve public key: a named curve, an
// inherited curve (NULL) or a curve given in full. Binary curves are parsed
// and written but no operation runs on them.
class TECAlgorithmIdentifier : public TAlgorithmIdentifier {
 public:
  TECAlgorithmIdentifier();

  std::int32_t ParametersVersion = 1;
  TBytes CurveOID;
  std::int32_t FieldKind = FieldNone;
  std::int32_t FieldDegree = 0, BasisK1 = 0, BasisK2 = 0, BasisK3 = 0;
  std::int32_t CurveDigestAlgorithm = 0x7101;
  bool ExplicitCurve = false, InheritedCurve = false;
  TBytes CurveSeed, FieldPrimeBytes, CurveOrder, CoefficientA, CoefficientB, BasePoint;
  std::int32_t Cofactor = 0;
  // Left to the key code; copied by Assign, not encoded.
  std::string KeyText1, KeyText2;
  bool KeyFlag1 = false, KeyFlag2 = false;
  TBytes PointX, PointY;

  void LoadParameters(const TASN1ConstrainedTag& node) override;
  void SaveParameters(TASN1ConstrainedTag& node) const override;
  bool IsAlgorithmSupported(std::span<const std::uint8_t> oid) const override;
  bool GetIsPublicKeyAlgorithm() const override { return true; }
  void Assign(const TAlgorithmIdentifier* source) override;

 private:
  void LoadSpecifiedCurve(const TASN1ConstrainedTag& curve);
  void LoadFieldId(const TASN1ConstrainedTag& field);
};

}  // namespace token::asn1
