#include "token/asn1/algorithm_identifier.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/base_error.h"
#include "token/asn1/ec_algorithm_identifier.h"
#include "token/asn1/oid.h"
#include "token/asn1/tree_helpers.h"

namespace token::asn1 {
namespace {

using tree::AddNull;
using tree::AddOid;
using tree::AddSequence;
using tree::IsNull;
using tree::IsOid;

[[noreturn]] void InvalidIdentifier() { throw EAlgorithmIdentifierError("Invalid algorithm identifier"); }
[[noreturn]] void UnknownIdentifier() { throw EAlgorithmIdentifierError("Unknown algorithm identifier"); }

bool IsOneOf(std::span<const std::uint8_t> oid, std::initializer_list<std::string_view> dotted) {
  return std::any_of(dotted.begin(), dotted.end(), [&](std::string_view text) {
    const TBytes candidate = OidFromText(text);
    return std::equal(oid.begin(), oid.end(), candidate.begin(), candidate.end());
  });
}

const std::initializer_list<std::string_view> RsaOids = {"1.2.840.113549.1.1.1",
                                                         "1.3.36.3.3.1.2",
                                                         "1.2.840.113549.1.1.2",
                                                         "1.2.840.113549.1.1.4",
                                                         "1.2.840.113549.1.1.5",
                                                         "1.3.14.3.2.29",
                                                         "1.2.840.113549.1.1.14",
                                                         "1.2.840.113549.1.1.11",
                                                         "1.2.840.113549.1.1.12",
                                                         "1.2.840.113549.1.1.13",
                                                         "2.5.8.1.1",
                                                         "1.3.36.3.4.3.2.2",
                                                         "1.2.840.113549.2.5"};
const std::initializer_list<std::string_view> DsaOids = {"1.2.840.10040.4.1", "1.3.14.3.2.12", "1.2.840.10040.4.3",
                                                         "1.3.14.3.2.13"};
const std::initializer_list<std::string_view> EcdsaOids = {
    "1.2.840.10045.4.1",   "1.2.840.10045.4.3.1", "1.2.840.10045.4.3.2", "1.2.840.10045.4.3.3",
    "1.2.840.10045.4.3.4", "1.2.840.10045.4.2",   "1.2.840.10045.4.3"};
const std::initializer_list<std::string_view> Gost3410Oids = {"1.2.643.2.2.20", "1.2.643.2.2.19"};
const std::initializer_list<std::string_view> Gost3411Oids = {"1.2.643.2.2.4", "1.2.643.2.2.3"};

// SEQUENCE { hash OID [, NULL] } -> hash code.
std::int32_t ReadHashSequence(const TASN1CustomTag* node) {
  const TASN1ConstrainedTag* sequence = node ? node->AsConstrained() : nullptr;
  if (!sequence || sequence->TagByte != 0x30 || sequence->GetCount() < 1 || sequence->GetCount() > 2 ||
      !IsOid(sequence->GetField(0)) || (sequence->GetCount() == 2 && !IsNull(sequence->GetField(1))))
    tree::InvalidParameters();
  return HashAlgorithmByOID(sequence->GetSimple(0)->GetContent());
}

// [n] holding exactly one element: that element.
const TASN1CustomTag* Explicit(const TASN1ConstrainedTag& element) {
  if (element.GetCount() != 1) tree::InvalidParameters();
  return element.GetField(0);
}

// SEQUENCE { MGF1, SEQUENCE { hash, NULL } } -> mask hash.
std::int32_t ReadMaskGen(const TASN1CustomTag* node) {
  const TASN1ConstrainedTag* sequence = node ? node->AsConstrained() : nullptr;
  if (!sequence || sequence->TagByte != 0x30 || sequence->GetCount() != 2 || !IsOid(sequence->GetField(0)) ||
      !sequence->GetConstrained(1))
    tree::InvalidParameters();
  if (sequence->GetSimple(0)->GetContent() != oid::Mgf1)
    throw EAlgorithmIdentifierError("Unsupported algorithm parameters");
  return ReadHashSequence(sequence->GetField(1));
}

void WriteHashSequence(TASN1ConstrainedTag& parent, std::int32_t hash) {
  TASN1ConstrainedTag& sequence = AddSequence(parent);
  AddOid(sequence, OIDByHashAlgorithm(hash));
  AddNull(sequence);
}

TASN1ConstrainedTag& AddExplicit(TASN1ConstrainedTag& parent, std::uint8_t tag) {
  TASN1ConstrainedTag& element = *parent.GetConstrained(parent.AddField(true));
  element.TagByte = tag;
  return element;
}

void WriteMaskGen(TASN1ConstrainedTag& parent, std::int32_t maskHash) {
  TASN1ConstrainedTag& sequence = AddSequence(parent);
  AddOid(sequence, oid::Mgf1);
  WriteHashSequence(sequence, maskHash);
}

void AddInteger(TASN1ConstrainedTag& parent, std::span<const std::uint8_t> bytes) {
  TASN1SimpleTag& node = *parent.GetSimple(parent.AddField(false));
  node.TagByte = 0x02;
  WriteIntegerParameter(node, bytes);
}

void AddSmallInteger(TASN1ConstrainedTag& parent, std::int32_t value) {
  WriteASN1Integer(*parent.GetSimple(parent.AddField(false)), value);
}

template <typename T>
const T& SameClass(const TAlgorithmIdentifier* source) {
  const T* typed = dynamic_cast<const T*>(source);
  if (!typed) InvalidIdentifier();
  return *typed;
}

}  // namespace

namespace tree {

void InvalidParameters() { throw EAlgorithmIdentifierError("Invalid algorithm identifier parameters"); }

}  // namespace tree

// ---- base -----------------------------------------------------------------

void TAlgorithmIdentifier::LoadParameters(const TASN1ConstrainedTag& node) {
  if (node.GetCount() != 2 || !IsNull(node.GetField(1))) tree::InvalidParameters();
}

void TAlgorithmIdentifier::SaveParameters(TASN1ConstrainedTag& node) const { AddNull(node); }

void TAlgorithmIdentifier::SetAlgorithm(std::int32_t code) {
  TBytes oid = OIDByPublicKeyAlgorithm(code);
  if (oid.empty()) oid = OIDBySignatureAlgorithm(code);
  SetAlgorithmOID(oid);
}

void TAlgorithmIdentifier::SetAlgorithmOID(std::span<const std::uint8_t> oid) {
  if (!IsAlgorithmSupported(oid)) return;
  AlgorithmCode = PublicKeyAlgorithmByOID(oid);
  if (AlgorithmCode == alg::Unknown) AlgorithmCode = SignatureAlgorithmByOID(oid);
  OIDBytes.assign(oid.begin(), oid.end());
}

void TAlgorithmIdentifier::Assign(const TAlgorithmIdentifier* source) {
  if (!source) InvalidIdentifier();
  OIDBytes = source->OIDBytes;
  AlgorithmCode = source->AlgorithmCode;
}

std::unique_ptr<TAlgorithmIdentifier> TAlgorithmIdentifier::Clone() const {
  auto copy = NewFromOID(OIDBytes);
  copy->Assign(this);
  return copy;
}

bool TAlgorithmIdentifier::Equals(const TAlgorithmIdentifier& other) const {
  const TBytes mine = Save();
  return !mine.empty() && mine == other.Save();
}

bool TAlgorithmIdentifier::IsAlgorithmCodeSupported(std::int32_t code) const {
  return IsAlgorithmSupported(OIDByAlgorithm(code));
}

void TAlgorithmIdentifier::LoadFromBuffer(std::span<const std::uint8_t> buffer) {
  TASN1ConstrainedTag scratch;
  if (!scratch.LoadFromBuffer(buffer) || !scratch.GetConstrained(0)) InvalidIdentifier();
  LoadFromTag(*scratch.GetConstrained(0));
}

bool TAlgorithmIdentifier::SaveToBuffer(std::uint8_t* buffer, std::int32_t& size) const {
  TASN1ConstrainedTag scratch;
  SaveToTag(scratch);
  return scratch.SaveToBuffer(buffer, size);
}

TBytes TAlgorithmIdentifier::Save() const {
  TASN1ConstrainedTag scratch;
  SaveToTag(scratch);
  return scratch.Encode();
}

void TAlgorithmIdentifier::LoadFromTag(const TASN1ConstrainedTag& node) {
  if (node.GetCount() < 1 || node.GetCount() > 2 || !IsOid(node.GetField(0))) InvalidIdentifier();
  const TBytes& oid = node.GetSimple(0)->GetContent();
  if (!IsAlgorithmSupported(oid)) UnknownIdentifier();
  SetAlgorithmOID(oid);
  LoadParameters(node);
}

void TAlgorithmIdentifier::SaveToTag(TASN1ConstrainedTag& node) const {
  node.Clear();
  node.TagByte = 0x30;
  AddOid(node, OIDBytes);
  SaveParameters(node);
}

TBytes TAlgorithmIdentifier::GetParametersDER() const {
  TASN1ConstrainedTag scratch;
  SaveToTag(scratch);
  if (scratch.GetCount() < 2) return {};
  return scratch.GetField(1)->Encode();
}

std::unique_ptr<TAlgorithmIdentifier> TAlgorithmIdentifier::NewFromOID(std::span<const std::uint8_t> oid) {
  std::unique_ptr<TAlgorithmIdentifier> identifier;
  if (IsOneOf(oid, RsaOids))
    identifier = std::make_unique<TRSAAlgorithmIdentifier>();
  else if (IsOneOf(oid, {"1.2.840.113549.1.1.10"}))
    identifier = std::make_unique<TRSAPSSAlgorithmIdentifier>();
  else if (IsOneOf(oid, {"1.2.840.113549.1.1.7"}))
    identifier = std::make_unique<TRSAOAEPAlgorithmIdentifier>();
  else if (IsOneOf(oid, DsaOids))
    identifier = std::make_unique<TDSAAlgorithmIdentifier>();
  else if (IsOneOf(oid, {"1.2.840.10046.2.1"}))
    identifier = std::make_unique<TDHAlgorithmIdentifier>();
  else if (IsOneOf(oid, {"1.2.840.10045.2.1"}))
    identifier = std::make_unique<TECAlgorithmIdentifier>();
  else if (IsOneOf(oid, EcdsaOids))
    identifier = std::make_unique<TECDSAAlgorithmIdentifier>();
  else if (IsOneOf(oid, Gost3410Oids))
    identifier = std::make_unique<TGOST3410AlgorithmIdentifier>();
  else if (IsOneOf(oid, Gost3411Oids))
    identifier = std::make_unique<TGOST3411WithGOST3410AlgorithmIdentifier>();
  else
    UnknownIdentifier();
  identifier->SetAlgorithmOID(oid);
  return identifier;
}

std::unique_ptr<TAlgorithmIdentifier> TAlgorithmIdentifier::NewFromTag(const TASN1ConstrainedTag& node) {
  if (node.GetCount() < 1 || node.GetCount() > 2 || !IsOid(node.GetField(0))) InvalidIdentifier();
  auto identifier = NewFromOID(node.GetSimple(0)->GetContent());
  identifier->LoadFromTag(node);
  return identifier;
}

// ---- RSA ------------------------------------------------------------------

TRSAAlgorithmIdentifier::TRSAAlgorithmIdentifier() { TRSAAlgorithmIdentifier::SetAlgorithmOID(oid::RsaEncryption); }

bool TRSAAlgorithmIdentifier::IsAlgorithmSupported(std::span<const std::uint8_t> oid) const {
  return IsOneOf(
      oid, {"1.2.840.113549.1.1.1", "2.5.8.1.1", "1.2.840.113549.1.1.2", "1.2.840.113549.1.1.4", "1.2.840.113549.1.1.5",
            "1.3.14.3.2.29", "1.2.840.113549.1.1.14", "1.2.840.113549.1.1.11", "1.2.840.113549.1.1.12",
            "1.2.840.113549.1.1.13", "1.3.36.3.3.1.2", "1.3.36.3.4.3.2.2", "1.2.840.113549.2.5"});
}

void TRSAAlgorithmIdentifier::SetAlgorithmOID(std::span<const std::uint8_t> oid) {
  TAlgorithmIdentifier::SetAlgorithmOID(oid);
  switch (AlgorithmCode) {
    case 1:
      DigestAlgorithm = alg::MD2;
      break;
    case 2:
      DigestAlgorithm = alg::MD5;
      break;
    case 3:
      DigestAlgorithm = alg::SHA1;
      break;
    case 7:
      DigestAlgorithm = alg::SHA224;
      break;
    case 8:
      DigestAlgorithm = alg::SHA256;
      break;
    case 9:
      DigestAlgorithm = alg::SHA384;
      break;
    case 10:
      DigestAlgorithm = alg::SHA512;
      break;
    case 13:
      DigestAlgorithm = alg::RIPEMD160;
      break;
    default:
      DigestAlgorithm = alg::Unknown;
      break;
  }
}

void TRSAAlgorithmIdentifier::LoadParameters(const TASN1ConstrainedTag& node) {
  if (node.GetCount() < 2) return;
  const TASN1CustomTag* parameters = node.GetField(1);
  if (!IsNull(parameters) && !parameters->CheckType(0x02, false)) tree::InvalidParameters();
}

void TRSAAlgorithmIdentifier::Assign(const TAlgorithmIdentifier* source) {
  TAlgorithmIdentifier::Assign(source);
  DigestAlgorithm = SameClass<TRSAAlgorithmIdentifier>(source).DigestAlgorithm;
}

void TRSAAlgorithmIdentifier::SetHashAlgorithm(std::int32_t hash) {
  static const std::pair<std::int32_t, std::int32_t> signatures[] = {
      {alg::SHA1, 3},   {alg::MD5, 2},     {alg::MD2, 1},    {alg::SHA256, 8},
      {alg::SHA384, 9}, {alg::SHA512, 10}, {alg::SHA224, 7}, {alg::RIPEMD160, 13}};
  for (const auto& [digest, signature] : signatures)
    if (digest == hash) {
      DigestAlgorithm = hash;
      SetAlgorithm(signature);
      return;
    }
  DigestAlgorithm = alg::Unknown;
  SetAlgorithm(0);
}

// ---- RSA-PSS --------------------------------------------------------------

TRSAPSSAlgorithmIdentifier::TRSAPSSAlgorithmIdentifier() {
  ResetFields();
  SetAlgorithmOID(oid::RsassaPss);
}

void TRSAPSSAlgorithmIdentifier::ResetFields() {
  DigestAlgorithm = alg::SHA1;
  SaltLength = 20;
  TrailerValue = 1;
  MaskGenAlgorithm = alg::MGF1;
  MaskDigestAlgorithm = alg::SHA1;
}

bool TRSAPSSAlgorithmIdentifier::IsAlgorithmSupported(std::span<const std::uint8_t> oid) const {
  return IsOneOf(oid, {"1.2.840.113549.1.1.10"});
}

void TRSAPSSAlgorithmIdentifier::LoadParameters(const TASN1ConstrainedTag& node) {
  ResetFields();
  const TASN1CustomTag* parameters = node.GetField(1);
  if (IsNull(parameters)) return;
  const TASN1ConstrainedTag* sequence = parameters ? parameters->AsConstrained() : nullptr;
  if (!sequence || sequence->TagByte != 0x30 || sequence->GetCount() > 4) tree::InvalidParameters();
  int next = 0;  // the lowest context tag still allowed
  for (std::int32_t i = 0; i < sequence->GetCount(); ++i) {
    const TASN1ConstrainedTag* element = sequence->GetConstrained(i);
    if (!element || element->TagByte < 0xA0 || element->TagByte > 0xA3 || element->TagByte - 0xA0 < next)
      tree::InvalidParameters();
    const int tag = element->TagByte - 0xA0;
    next = tag + 1;
    const TASN1CustomTag* inner = Explicit(*element);
    switch (tag) {
      case 0:
        DigestAlgorithm = ReadHashSequence(inner);
        break;
      case 1:
        MaskDigestAlgorithm = ReadMaskGen(inner);
        break;
      case 2:
        if (!inner->CheckType(0x02, false)) tree::InvalidParameters();
        SaltLength = ReadASN1Integer(*inner->AsSimple());
        break;
      default:
        if (!inner->CheckType(0x02, false)) tree::InvalidParameters();
        TrailerValue = ReadASN1Integer(*inner->AsSimple());
        if (TrailerValue != 1) throw EAlgorithmIdentifierError("Unsupported algorithm parameters");
        break;
    }
  }
}

void TRSAPSSAlgorithmIdentifier::SaveParameters(TASN1ConstrainedTag& node) const {
  if (MaskGenAlgorithm != alg::MGF1) tree::InvalidParameters();
  if (DigestAlgorithm == alg::SHA1 && SaltLength == 20 && MaskDigestAlgorithm == alg::SHA1 && TrailerValue == 1) {
    AddNull(node);
    return;
  }
  TASN1ConstrainedTag& sequence = AddSequence(node);
  if (DigestAlgorithm != alg::SHA1) WriteHashSequence(AddExplicit(sequence, 0xA0), DigestAlgorithm);
  if (MaskDigestAlgorithm != alg::SHA1) WriteMaskGen(AddExplicit(sequence, 0xA1), MaskDigestAlgorithm);
  AddSmallInteger(AddExplicit(sequence, 0xA2), SaltLength);
  if (TrailerValue != 1) AddSmallInteger(AddExplicit(sequence, 0xA3), TrailerValue);
}

void TRSAPSSAlgorithmIdentifier::Assign(const TAlgorithmIdentifier* source) {
  TAlgorithmIdentifier::Assign(source);
  if (dynamic_cast<const TRSAAlgorithmIdentifier*>(source)) {
    ResetFields();
    return;
  }
  const auto& pss = SameClass<TRSAPSSAlgorithmIdentifier>(source);
  DigestAlgorithm = pss.DigestAlgorithm;
  SaltLength = pss.SaltLength;
  TrailerValue = pss.TrailerValue;
  MaskGenAlgorithm = pss.MaskGenAlgorithm;
  MaskDigestAlgorithm = pss.MaskDigestAlgorithm;
}

// ---- RSA-OAEP -------------------------------------------------------------

TRSAOAEPAlgorithmIdentifier::TRSAOAEPAlgorithmIdentifier() {
  ResetFields();
  OIDBytes = oid::RsaesOaep;
  AlgorithmCode = alg::CertRSAOAEP;
}

void TRSAOAEPAlgorithmIdentifier::ResetFields() {
  DigestAlgorithm = alg::SHA1;
  MaskGenAlgorithm = alg::MGF1;
  MaskDigestAlgorithm = alg::SHA1;
  LabelValue.clear();
}

bool TRSAOAEPAlgorithmIdentifier::IsAlgorithmSupported(std::span<const std::uint8_t> oid) const {
  return IsOneOf(oid, {"1.2.840.113549.1.1.7"});
}

void TRSAOAEPAlgorithmIdentifier::LoadParameters(const TASN1ConstrainedTag& node) {
  ResetFields();
  const TASN1CustomTag* parameters = node.GetField(1);
  if (IsNull(parameters)) return;
  const TASN1ConstrainedTag* sequence = parameters ? parameters->AsConstrained() : nullptr;
  if (!sequence || sequence->TagByte != 0x30 || sequence->GetCount() > 3) tree::InvalidParameters();
  int previous = -1;
  for (std::int32_t i = 0; i < sequence->GetCount(); ++i) {
    const TASN1ConstrainedTag* element = sequence->GetConstrained(i);
    if (!element || element->TagByte < 0xA0 || element->TagByte > 0xA2) tree::InvalidParameters();
    const int tag = element->TagByte - 0xA0;
    // [0] only first; [1] after [0], first, or after another [1]; [2] ends.
    if ((tag == 0 && previous != -1) || (tag == 1 && previous > 1)) tree::InvalidParameters();
    previous = tag;
    const TASN1CustomTag* inner = Explicit(*element);
    if (tag == 0) {
      DigestAlgorithm = ReadHashSequence(inner);
    } else if (tag == 1) {
      MaskDigestAlgorithm = ReadMaskGen(inner);
    } else {
      const TASN1ConstrainedTag* source = inner->AsConstrained();
      if (!source || source->TagByte != 0x30 || source->GetCount() != 2 || !IsOid(source->GetField(0)))
        tree::InvalidParameters();
      if (source->GetSimple(0)->GetContent() != oid::PSpecified)
        throw EAlgorithmIdentifierError("Unsupported algorithm parameters");
      if (!source->GetField(1)->CheckType(0x04, false)) tree::InvalidParameters();
      LabelValue = source->GetSimple(1)->GetContent();
      return;
    }
  }
}

void TRSAOAEPAlgorithmIdentifier::SaveParameters(TASN1ConstrainedTag& node) const {
  if (MaskGenAlgorithm != alg::MGF1) tree::InvalidParameters();
  if (DigestAlgorithm == alg::SHA1 && MaskDigestAlgorithm == alg::SHA1 && LabelValue.empty()) {
    AddNull(node);
    return;
  }
  TASN1ConstrainedTag& sequence = AddSequence(node);
  if (DigestAlgorithm != alg::SHA1) WriteHashSequence(AddExplicit(sequence, 0xA0), DigestAlgorithm);
  if (MaskDigestAlgorithm != alg::SHA1) WriteMaskGen(AddExplicit(sequence, 0xA1), MaskDigestAlgorithm);
  if (!LabelValue.empty()) {
    TASN1ConstrainedTag& source = AddSequence(AddExplicit(sequence, 0xA2));
    AddOid(source, oid::PSpecified);
    TASN1SimpleTag& label = *source.GetSimple(source.AddField(false));
    label.TagByte = 0x04;
    label.SetContent(LabelValue);
  }
}

void TRSAOAEPAlgorithmIdentifier::Assign(const TAlgorithmIdentifier* source) {
  TAlgorithmIdentifier::Assign(source);
  if (dynamic_cast<const TRSAAlgorithmIdentifier*>(source)) {
    ResetFields();
    return;
  }
  const auto& oaep = SameClass<TRSAOAEPAlgorithmIdentifier>(source);
  DigestAlgorithm = oaep.DigestAlgorithm;
  MaskGenAlgorithm = oaep.MaskGenAlgorithm;
  MaskDigestAlgorithm = oaep.MaskDigestAlgorithm;
  LabelValue = oaep.LabelValue;
}

// ---- DSA and DH -----------------------------------------------------------

TDSAAlgorithmIdentifier::TDSAAlgorithmIdentifier() { SetAlgorithmOID(oid::Dsa); }

bool TDSAAlgorithmIdentifier::IsAlgorithmSupported(std::span<const std::uint8_t> oid) const {
  return IsOneOf(oid, DsaOids);
}

void TDSAAlgorithmIdentifier::LoadParameters(const TASN1ConstrainedTag& node) {
  const TASN1CustomTag* parameters = node.GetField(1);
  if (IsOneOf(OIDBytes, {"1.2.840.10040.4.3", "1.3.14.3.2.13"})) {
    if (parameters && !IsNull(parameters)) tree::InvalidParameters();
    return;
  }
  if (AlgorithmCode != alg::CertDSA || !parameters) return;
  if (const TASN1ConstrainedTag* sequence = parameters->AsConstrained(); sequence && sequence->TagByte == 0x30) {
    if (sequence->GetCount() != 3) tree::InvalidParameters();
    for (std::int32_t i = 0; i < 3; ++i)
      if (!sequence->GetField(i)->CheckType(0x02, false)) tree::InvalidParameters();
    PrimeP = ReadIntegerParameter(*sequence->GetSimple(0));
    SubprimeQ = ReadIntegerParameter(*sequence->GetSimple(1));
    BaseG = ReadIntegerParameter(*sequence->GetSimple(2));
  } else if (!IsNull(parameters)) {
    tree::InvalidParameters();
  }
}

void TDSAAlgorithmIdentifier::SaveParameters(TASN1ConstrainedTag& node) const {
  if (AlgorithmCode != alg::CertDSA || PrimeP.empty() || SubprimeQ.empty() || BaseG.empty()) return;
  TASN1ConstrainedTag& sequence = AddSequence(node);
  AddInteger(sequence, PrimeP);
  AddInteger(sequence, SubprimeQ);
  AddInteger(sequence, BaseG);
}

void TDSAAlgorithmIdentifier::Assign(const TAlgorithmIdentifier* source) {
  TAlgorithmIdentifier::Assign(source);
  const auto& dsa = SameClass<TDSAAlgorithmIdentifier>(source);
  PrimeP = dsa.PrimeP, SubprimeQ = dsa.SubprimeQ, BaseG = dsa.BaseG;
}

TDHAlgorithmIdentifier::TDHAlgorithmIdentifier() { SetAlgorithmOID(oid::DhPublicNumber); }

bool TDHAlgorithmIdentifier::IsAlgorithmSupported(std::span<const std::uint8_t> oid) const {
  return IsOneOf(oid, {"1.2.840.10046.2.1"});
}

void TDHAlgorithmIdentifier::LoadParameters(const TASN1ConstrainedTag& node) {
  const TASN1ConstrainedTag* sequence = node.GetCount() == 2 ? node.GetConstrained(1) : nullptr;
  if (!sequence || sequence->TagByte != 0x30 || sequence->GetCount() < 3) tree::InvalidParameters();
  for (std::int32_t i = 0; i < 3; ++i)
    if (!sequence->GetField(i)->CheckType(0x02, false)) tree::InvalidParameters();
  PrimeP = ReadIntegerParameter(*sequence->GetSimple(0));
  BaseG = ReadIntegerParameter(*sequence->GetSimple(1));
  SubprimeQ = ReadIntegerParameter(*sequence->GetSimple(2));
}

void TDHAlgorithmIdentifier::SaveParameters(TASN1ConstrainedTag& node) const {
  TASN1ConstrainedTag& sequence = AddSequence(node);
  AddInteger(sequence, PrimeP);
  AddInteger(sequence, BaseG);
  AddInteger(sequence, SubprimeQ);
}

void TDHAlgorithmIdentifier::Assign(const TAlgorithmIdentifier* source) {
  TAlgorithmIdentifier::Assign(source);
  const auto& dh = SameClass<TDHAlgorithmIdentifier>(source);
  PrimeP = dh.PrimeP, SubprimeQ = dh.SubprimeQ, BaseG = dh.BaseG;
}

// ---- ECDSA ----------------------------------------------------------------

TECDSAAlgorithmIdentifier::TECDSAAlgorithmIdentifier() {
  TECDSAAlgorithmIdentifier::SetAlgorithmOID(oid::EcdsaWithSha1);
  DigestAlgorithm = alg::SHA1;
}

bool TECDSAAlgorithmIdentifier::IsAlgorithmSupported(std::span<const std::uint8_t> oid) const {
  return IsOneOf(oid, EcdsaOids);
}

void TECDSAAlgorithmIdentifier::SetAlgorithmOID(std::span<const std::uint8_t> oid) {
  TAlgorithmIdentifier::SetAlgorithmOID(oid);
  switch (AlgorithmCode) {
    case 15:
    case 22:
      DigestAlgorithm = alg::SHA1;
      break;
    case 17:
      DigestAlgorithm = alg::SHA224;
      break;
    case 18:
      DigestAlgorithm = alg::SHA256;
      break;
    case 19:
      DigestAlgorithm = alg::SHA384;
      break;
    case 20:
      DigestAlgorithm = alg::SHA512;
      break;
    default:
      DigestAlgorithm = alg::Unknown;
      break;
  }
}

void TECDSAAlgorithmIdentifier::LoadParameters(const TASN1ConstrainedTag& node) {
  const TASN1CustomTag* parameters = node.GetField(1);
  if (OIDBytes != oid::EcdsaWithSpecified) {
    if (parameters && !IsNull(parameters)) tree::InvalidParameters();
    return;
  }
  if (!parameters) tree::InvalidParameters();
  if (IsOid(parameters)) {
    DigestAlgorithm = HashAlgorithmByOID(parameters->AsSimple()->GetContent());
    return;
  }
  const TASN1ConstrainedTag* sequence = parameters->AsConstrained();
  if (!sequence || sequence->TagByte != 0x30 || sequence->GetCount() != 1 || !IsOid(sequence->GetField(0)))
    tree::InvalidParameters();
  DigestAlgorithm = HashAlgorithmByOID(sequence->GetSimple(0)->GetContent());
}

void TECDSAAlgorithmIdentifier::SaveParameters(TASN1ConstrainedTag& node) const {
  if (OIDBytes == oid::EcdsaWithSpecified)
    AddOid(node, OIDByHashAlgorithm(DigestAlgorithm));
  else
    AddNull(node);
}

void TECDSAAlgorithmIdentifier::Assign(const TAlgorithmIdentifier* source) {
  TAlgorithmIdentifier::Assign(source);
  DigestAlgorithm = SameClass<TECDSAAlgorithmIdentifier>(source).DigestAlgorithm;
}

void TECDSAAlgorithmIdentifier::SetHashAlgorithm(std::int32_t hash) {
  DigestAlgorithm = hash;
  if (AlgorithmCode == alg::CertECDSASpecified) return;
  static const std::pair<std::int32_t, std::int32_t> signatures[] = {
      {alg::SHA1, 15}, {alg::SHA224, 17}, {alg::SHA256, 18}, {alg::SHA384, 19}, {alg::SHA512, 20}};
  for (const auto& [digest, signature] : signatures)
    if (digest == hash) {
      SetAlgorithm(signature);
      return;
    }
  DigestAlgorithm = alg::SHA1;
  SetAlgorithmOID(oid::EcdsaWithSha1);
}

// ---- GOST -----------------------------------------------------------------

TGOST3410AlgorithmIdentifier::TGOST3410AlgorithmIdentifier()
    : KeyParametersOID(oid::GostR3410_94_CryptoProA),
      DigestParametersOID(oid::GostR3411_CryptoPro),
      CipherParametersOID(oid::Gost28147_CryptoProA) {
  OIDBytes = oid::Gost3410_94;
  AlgorithmCode = alg::GOST3410_94;
}

bool TGOST3410AlgorithmIdentifier::IsAlgorithmSupported(std::span<const std::uint8_t> oid) const {
  return IsOneOf(oid, Gost3410Oids);
}

void TGOST3410AlgorithmIdentifier::LoadParameters(const TASN1ConstrainedTag& node) {
  const TASN1CustomTag* parameters = node.GetField(1);
  if (!parameters || IsNull(parameters)) return;
  const TASN1ConstrainedTag* sequence = parameters->AsConstrained();
  if (!sequence || sequence->TagByte != 0x30 || sequence->GetCount() < 2 || sequence->GetCount() > 3)
    tree::InvalidParameters();
  for (std::int32_t i = 0; i < sequence->GetCount(); ++i)
    if (!IsOid(sequence->GetField(i))) tree::InvalidParameters();
  KeyParametersOID = sequence->GetSimple(0)->GetContent();
  DigestParametersOID = sequence->GetSimple(1)->GetContent();
  CipherParametersOID = sequence->GetCount() == 3 ? sequence->GetSimple(2)->GetContent() : oid::Gost28147_CryptoProA;
}

void TGOST3410AlgorithmIdentifier::SaveParameters(TASN1ConstrainedTag& node) const {
  if (KeyParametersOID.empty() || DigestParametersOID.empty()) return;
  TASN1ConstrainedTag& sequence = AddSequence(node);
  AddOid(sequence, KeyParametersOID);
  AddOid(sequence, DigestParametersOID);
  if (!CipherParametersOID.empty()) AddOid(sequence, CipherParametersOID);
}

void TGOST3410AlgorithmIdentifier::Assign(const TAlgorithmIdentifier* source) {
  TAlgorithmIdentifier::Assign(source);
  const auto& gost = SameClass<TGOST3410AlgorithmIdentifier>(source);
  KeyParametersOID = gost.KeyParametersOID;
  DigestParametersOID = gost.DigestParametersOID;
  CipherParametersOID = gost.CipherParametersOID;
}

TGOST3411WithGOST3410AlgorithmIdentifier::TGOST3411WithGOST3410AlgorithmIdentifier() {
  SetAlgorithmOID(oid::Gost3411WithGost3410_94);
}

bool TGOST3411WithGOST3410AlgorithmIdentifier::IsAlgorithmSupported(std::span<const std::uint8_t> oid) const {
  return IsOneOf(oid, Gost3411Oids);
}

void TGOST3411WithGOST3410AlgorithmIdentifier::LoadParameters(const TASN1ConstrainedTag& node) {
  const TASN1CustomTag* parameters = node.GetField(1);
  if (parameters && !IsNull(parameters)) tree::InvalidParameters();
}

void TGOST3411WithGOST3410AlgorithmIdentifier::SaveParameters(TASN1ConstrainedTag&) const {}

// ---- integer parameters ---------------------------------------------------

TBytes ReadIntegerParameter(const TASN1SimpleTag& node) {
  TBytes content = node.GetContent();
  if (node.TagByte == 0x02 && !content.empty() && content.front() == 0) content.erase(content.begin());
  return content;
}

void WriteIntegerParameter(TASN1SimpleTag& node, std::span<const std::uint8_t> bytes) {
  TBytes content;
  if (node.TagByte == 0x02 && !bytes.empty() && bytes.front() >= 0x80) content.push_back(0);
  content.insert(content.end(), bytes.begin(), bytes.end());
  node.SetContent(content);
}

}  // namespace token::asn1
