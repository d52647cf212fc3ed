#include "token/pki/certificate_extensions.h"

#include <algorithm>
#include <functional>

#include "token/asn1/der_encoding.h"

#include "platform/code_page.h"
#include "token/pki/x509_certificate.h"

namespace token::pki {
namespace {

const TBytes kOidBasicConstraints = {0x55, 0x1D, 0x13};
const TBytes kOidBasicConstraintsOld = {0x55, 0x1D, 0x0A};
const TBytes kOidAuthorityKeyIdentifier = {0x55, 0x1D, 0x23};
const TBytes kOidAuthorityKeyIdentifierOld = {0x55, 0x1D, 0x01};
const TBytes kOidSubjectKeyIdentifier = {0x55, 0x1D, 0x0E};
const TBytes kOidKeyUsage = {0x55, 0x1D, 0x0F};
const TBytes kOidSubjectAlternativeName = {0x55, 0x1D, 0x11};
const TBytes kOidIssuerAlternativeName = {0x55, 0x1D, 0x12};
const TBytes kOidExtendedKeyUsage = {0x55, 0x1D, 0x25};
const TBytes kOidNetscapeCertType = {0x60, 0x86, 0x48, 0x01, 0x86, 0xF8, 0x42, 0x01, 0x01};
const TBytes kOidPrivateKeyUsagePeriod = {0x55, 0x1D, 0x10};
const TBytes kOidCertificatePolicies = {0x55, 0x1D, 0x20};
const TBytes kOidPolicyMappings = {0x55, 0x1D, 0x21};
const TBytes kOidPolicyConstraints = {0x55, 0x1D, 0x24};
const TBytes kOidNameConstraints = {0x55, 0x1D, 0x1E};
const TBytes kOidCrlDistributionPoints = {0x55, 0x1D, 0x1F};
const TBytes kOidSubjectDirectoryAttributes = {0x55, 0x1D, 0x09};
const TBytes kOidAuthorityInformationAccess = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x01, 0x01};
const TBytes kOidCommonName = {0x55, 0x04, 0x03};
// id-qt-cps and id-qt-unotice
const TBytes kOidQualifierCps = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x02, 0x01};
const TBytes kOidQualifierNotice = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x02, 0x02};
// The Netscape extensions: 2.16.840.1.113730.1.n
const TBytes kOidNetscape = {0x60, 0x86, 0x48, 0x01, 0x86, 0xF8, 0x42, 0x01};
// id-kp: 1.3.6.1.5.5.7.3.n
const TBytes kOidKeyPurpose = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03};

// A value that is not as its extension expects it.
class EMalformedExtension : public ECertificateError {
 public:
  EMalformedExtension() : ECertificateError("Unrecognized critical certificate extension") {}
};

[[noreturn]] void Malformed() { throw EMalformedExtension(); }

// At most the last four content bytes, most significant first.
std::int32_t SmallInteger(const TASN1SimpleTag& element) { return asn1::ReadASN1Integer(element); }

std::string BmpText(const TASN1SimpleTag& element) {
  const TBytes& content = element.GetContent();
  std::u16string text;
  for (std::size_t i = 0; i + 1 < content.size(); i += 2)
    text.push_back(static_cast<char16_t>(content[i] << 8 | content[i + 1]));
  return platform::Utf16ToUtf8(text);
}

// The one SEQUENCE an extension value must be.
const TASN1ConstrainedTag& Sequence(const TASN1ConstrainedTag& root) {
  const TASN1ConstrainedTag* sequence = ConstructedAt(root, 0, kTagSequence);
  if (!sequence) Malformed();
  return *sequence;
}

void ReadBasicConstraints(const TASN1ConstrainedTag& root, TCertificateExtensions& out) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t i = 0; i < value.GetCount(); ++i) {
    if (const TASN1SimpleTag* flag = SimpleAt(value, i, kTagBoolean))
      out.CertificateAuthority = !flag->GetContent().empty() && flag->GetContent()[0] == 0xFF;
    else if (const TASN1SimpleTag* length = SimpleAt(value, i, kTagInteger))
      out.PathLength = SmallInteger(*length);
  }
}

void ReadAuthorityKeyIdentifier(const TASN1ConstrainedTag& root, TCertificateExtensions& out) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t i = 0; i < value.GetCount(); ++i) {
    if (const TASN1SimpleTag* key = SimpleAt(value, i, 0x80)) {
      out.AuthorityKeyIdentifier = key->GetContent();
    } else if (const TASN1ConstrainedTag* wrapped = ConstructedAt(value, i, 0xA0)) {
      if (const TASN1SimpleTag* inner = SimpleAt(*wrapped, 0, kTagOctetString))
        out.AuthorityKeyIdentifier = inner->GetContent();
    } else if (const TASN1ConstrainedTag* issuer = ConstructedAt(value, i, 0xA1)) {
      // The issuer may be written as a bare Name.
      ReadGeneralNames(*issuer, out.AuthorityCertificateIssuer, true);
    } else if (const TASN1SimpleTag* serial = SimpleAt(value, i, 0x82)) {
      out.AuthorityCertificateSerial = serial->GetContent();
    }
  }
}

void ReadSubjectKeyIdentifier(const TASN1ConstrainedTag& root, TCertificateExtensions& out) {
  const TASN1SimpleTag* key = SimpleAt(root, 0, kTagOctetString);
  if (!key) Malformed();
  out.SubjectKeyIdentifier = key->GetContent();
}

// The content after the unused-bits byte of the one BIT STRING of a value.
const TBytes& BitString(const TASN1ConstrainedTag& root) {
  const TASN1SimpleTag* bits = SimpleAt(root, 0, kTagBitString);
  if (!bits) Malformed();
  return bits->GetContent();
}

void ReadKeyUsage(const TASN1ConstrainedTag& root, TKeyUsage& usage) {
  const TBytes& content = BitString(root);
  if (content.size() < 2) return;
  bool* flags[] = {&usage.DigitalSignature, &usage.NonRepudiation,     &usage.KeyEncipherment, &usage.DataEncipherment,
                   &usage.KeyAgreement,     &usage.CertificateSigning, &usage.CrlSigning,      &usage.EncipherOnly};
  for (int bit = 0; bit < 8; ++bit) *flags[bit] = (content[1] & (0x80 >> bit)) != 0;
  usage.DecipherOnly = content.size() > 2 && (content[2] & 0x80) != 0;
}

void ReadExtendedKeyUsage(const TASN1ConstrainedTag& root, TExtendedKeyUsage& usage) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t i = 0; i < value.GetCount(); ++i) {
    const TASN1SimpleTag* purpose = SimpleAt(value, i, kTagOid);
    if (!purpose) continue;
    TBytes oid = purpose->GetContent();
    bool standard = oid.size() == kOidKeyPurpose.size() + 1 &&
                    std::equal(kOidKeyPurpose.begin(), kOidKeyPurpose.end(), oid.begin());
    switch (standard ? oid.back() : 0) {
      case 1:
        usage.ServerAuthentication = true;
        break;
      case 2:
        usage.ClientAuthentication = true;
        break;
      case 3:
        usage.CodeSigning = true;
        break;
      case 4:
        usage.EmailProtection = true;
        break;
      case 8:
        usage.TimeStamping = true;
        break;
      case 9:
        usage.OcspSigning = true;
        break;
      default:
        usage.Others.push_back(std::move(oid));
        break;
    }
  }
}

std::uint8_t NetscapeCertType(const TASN1ConstrainedTag& root) {
  const TBytes& content = BitString(root);
  if (content.size() < 2) return 0;
  // Bit 0x08 of the byte is not one of the kept flags.
  const std::pair<std::uint8_t, std::uint8_t> map[] = {{0x80, 0x01}, {0x40, 0x02}, {0x20, 0x04}, {0x10, 0x08},
                                                       {0x04, 0x10}, {0x02, 0x20}, {0x01, 0x40}};
  std::uint8_t flags = 0;
  for (auto [bit, flag] : map)
    if (content[1] & bit) flags |= flag;
  return flags;
}

void ReadPrivateKeyUsagePeriod(const TASN1ConstrainedTag& root, TCertificateExtensions& out) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t i = 0; i < value.GetCount(); ++i) {
    if (const TASN1SimpleTag* from = SimpleAt(value, i, 0x80))
      out.PrivateKeyNotBefore = DecodeAsn1Time(kTagGeneralizedTime, from->GetContent());
    if (const TASN1SimpleTag* to = SimpleAt(value, i, 0x81))
      out.PrivateKeyNotAfter = DecodeAsn1Time(kTagGeneralizedTime, to->GetContent());
  }
}

void ReadUserNotice(const TASN1ConstrainedTag& notice, TUserNotice& out) {
  std::int32_t at = 0;
  if (const TASN1ConstrainedTag* reference = ConstructedAt(notice, at, kTagSequence)) {
    ++at;
    const TASN1SimpleTag* organization = reference->GetSimple(0);
    const TASN1ConstrainedTag* numbers = ConstructedAt(*reference, 1, kTagSequence);
    if (reference->GetCount() == 2 && organization && numbers &&
        (organization->TagByte == kTagUtf8String || organization->TagByte == kTagIA5String ||
         organization->TagByte == kTagVisibleString)) {
      out.Organization = Text(*organization);
      for (std::int32_t i = 0; i < numbers->GetCount(); ++i)
        if (const TASN1SimpleTag* number = SimpleAt(*numbers, i, kTagInteger))
          out.NoticeNumbers.push_back(SmallInteger(*number));
    }
  }
  if (const TASN1SimpleTag* text = notice.GetSimple(at)) {
    if (text->TagByte == kTagUtf8String || text->TagByte == kTagVisibleString)
      out.ExplicitText = Text(*text);
    else if (text->TagByte == kTagBmpString)
      out.ExplicitText = BmpText(*text);
  }
}

void ReadCertificatePolicies(const TASN1ConstrainedTag& root, std::vector<TSinglePolicyInformation>& out,
                             bool critical) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t e = 0; e < value.GetCount(); ++e) {
    const TASN1ConstrainedTag* entry = ConstructedAt(value, e, kTagSequence);
    if (!entry) {
      if (critical) Malformed();
      continue;
    }
    const TASN1SimpleTag* oid = SimpleAt(*entry, 0, kTagOid);
    if (!oid) continue;
    TSinglePolicyInformation& policy = out.emplace_back();
    policy.PolicyOid = oid->GetContent();
    const TASN1ConstrainedTag* qualifiers = ConstructedAt(*entry, 1, kTagSequence);
    if (!qualifiers) continue;
    for (std::int32_t q = 0; q < qualifiers->GetCount(); ++q) {
      const TASN1ConstrainedTag* qualifier = ConstructedAt(*qualifiers, q, kTagSequence);
      const TASN1SimpleTag* kind = qualifier ? SimpleAt(*qualifier, 0, kTagOid) : nullptr;
      if (!kind) continue;
      if (kind->GetContent() == kOidQualifierCps) {
        if (const TASN1SimpleTag* uri = SimpleAt(*qualifier, 1, kTagIA5String)) policy.CpsUri = Text(*uri);
      } else if (kind->GetContent() == kOidQualifierNotice) {
        if (const TASN1ConstrainedTag* notice = ConstructedAt(*qualifier, 1, kTagSequence))
          ReadUserNotice(*notice, policy.UserNotice);
      }
    }
  }
}

void ReadPolicyMappings(const TASN1ConstrainedTag& root, std::vector<TPolicyMapping>& out) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t e = 0; e < value.GetCount(); ++e) {
    const TASN1ConstrainedTag* entry = ConstructedAt(value, e, kTagSequence);
    const TASN1SimpleTag* issuer = entry && entry->GetCount() == 2 ? SimpleAt(*entry, 0, kTagOid) : nullptr;
    const TASN1SimpleTag* subject = issuer ? SimpleAt(*entry, 1, kTagOid) : nullptr;
    if (!subject) Malformed();
    out.push_back({issuer->GetContent(), subject->GetContent()});
  }
}

void ReadPolicyConstraints(const TASN1ConstrainedTag& root, TCertificateExtensions& out) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t i = 0; i < value.GetCount(); ++i) {
    if (const TASN1SimpleTag* require = SimpleAt(value, i, 0x80)) out.RequireExplicitPolicy = SmallInteger(*require);
    if (const TASN1SimpleTag* inhibit = SimpleAt(value, i, 0x81)) out.InhibitPolicyMapping = SmallInteger(*inhibit);
  }
}

void ReadSubtrees(const TASN1ConstrainedTag& subtrees, std::vector<TNameConstraint>& out) {
  for (std::int32_t s = 0; s < subtrees.GetCount(); ++s) {
    const TASN1ConstrainedTag* subtree = ConstructedAt(subtrees, s, kTagSequence);
    if (!subtree || subtree->GetCount() == 0) Malformed();
    TNameConstraint& constraint = out.emplace_back();
    if (!ReadGeneralName(*subtree->GetField(0), constraint.Base)) Malformed();
    for (std::int32_t i = 1; i < subtree->GetCount(); ++i) {
      if (const TASN1SimpleTag* minimum = SimpleAt(*subtree, i, 0x80)) constraint.Minimum = SmallInteger(*minimum);
      if (const TASN1SimpleTag* maximum = SimpleAt(*subtree, i, 0x81)) constraint.Maximum = SmallInteger(*maximum);
    }
  }
}

void ReadNameConstraints(const TASN1ConstrainedTag& root, TCertificateExtensions& out) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t i = 0; i < value.GetCount(); ++i) {
    if (const TASN1ConstrainedTag* permitted = ConstructedAt(value, i, 0xA0))
      ReadSubtrees(*permitted, out.PermittedSubtrees);
    if (const TASN1ConstrainedTag* excluded = ConstructedAt(value, i, 0xA1))
      ReadSubtrees(*excluded, out.ExcludedSubtrees);
  }
}

std::uint16_t ReasonFlags(const TASN1SimpleTag& reasons) {
  const TBytes& content = reasons.GetContent();
  if (content.size() < 2) return 0;
  const std::uint8_t b1 = content[1];
  const std::uint8_t b2 = content.size() > 2 ? content[2] : 0;
  auto set = static_cast<std::uint16_t>((b1 + 256 * b2) & 0x780);
  const std::pair<std::uint8_t, std::uint16_t> map[] = {{0x40, 0x02}, {0x20, 0x04}, {0x10, 0x08},
                                                        {0x08, 0x10}, {0x04, 0x20}, {0x02, 0x40}};
  for (auto [bit, flag] : map)
    if (b1 & bit) set |= flag;
  return set;
}

void ReadDistributionPoints(const TASN1ConstrainedTag& root, std::vector<TDistributionPoint>& out) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t e = 0; e < value.GetCount(); ++e) {
    const TASN1ConstrainedTag* entry = ConstructedAt(value, e, kTagSequence);
    if (!entry) continue;
    TDistributionPoint& point = out.emplace_back();
    std::int32_t at = 0;
    if (const TASN1ConstrainedTag* name = ConstructedAt(*entry, at, 0xA0)) {
      ++at;
      if (const TASN1ConstrainedTag* full = name->GetCount() == 1 ? ConstructedAt(*name, 0, 0xA0) : nullptr) {
        ReadGeneralNames(*full, point.Name);
      } else if (const TASN1ConstrainedTag* relative =
                     name->GetCount() == 1 ? ConstructedAt(*name, 0, 0xA1) : nullptr) {
        // A relative name: one directory name of that single RDN.
        TASN1ConstrainedTag rdn;
        TBytes der = asn1::EncodeASN1Sequence({asn1::EncodeASN1Set({JoinedChildren(*relative)})});
        TGeneralName& directory = point.Name.emplace_back();
        directory.Kind = TGeneralName::gnDirectoryName;
        if (LoadSingle(rdn, der)) ReadName(*rdn.GetConstrained(0), der, directory.DirectoryName);
      }
    }
    for (; at < entry->GetCount(); ++at) {
      if (const TASN1SimpleTag* reasons = SimpleAt(*entry, at, 0x81)) point.Reasons = ReasonFlags(*reasons);
      if (const TASN1ConstrainedTag* issuer = ConstructedAt(*entry, at, 0xA2))
        ReadGeneralNames(*issuer, point.CrlIssuer);
    }
  }
}

void ReadAuthorityInformationAccess(const TASN1ConstrainedTag& root, std::vector<TAccessDescription>& out) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t e = 0; e < value.GetCount(); ++e) {
    const TASN1ConstrainedTag* entry = ConstructedAt(value, e, kTagSequence);
    const TASN1SimpleTag* method = entry && entry->GetCount() == 2 ? SimpleAt(*entry, 0, kTagOid) : nullptr;
    if (!method) Malformed();
    TAccessDescription& description = out.emplace_back();
    description.AccessMethod = method->GetContent();
    if (!ReadGeneralName(*entry->GetField(1), description.AccessLocation)) Malformed();
  }
}

void ReadDirectoryAttributes(const TASN1ConstrainedTag& root, std::vector<TDirectoryAttribute>& out) {
  const TASN1ConstrainedTag& value = Sequence(root);
  for (std::int32_t e = 0; e < value.GetCount(); ++e) {
    const TASN1ConstrainedTag* entry = ConstructedAt(value, e, kTagSequence);
    const TASN1SimpleTag* type = entry && entry->GetCount() == 2 ? SimpleAt(*entry, 0, kTagOid) : nullptr;
    const TASN1ConstrainedTag* values = type ? ConstructedAt(*entry, 1, kTagSet) : nullptr;
    if (!values) Malformed();
    TDirectoryAttribute& attribute = out.emplace_back();
    attribute.Type = type->GetContent();
    for (std::int32_t v = 0; v < values->GetCount(); ++v) attribute.Values.push_back(values->GetField(v)->Encode());
  }
}

// The text of a text extension: one PrintableString, IA5String or
// VisibleString; any other single element gives none.
std::string ExtensionText(const TASN1ConstrainedTag& root) {
  const TASN1SimpleTag* text = root.GetSimple(0);
  if (text &&
      (text->TagByte == kTagPrintableString || text->TagByte == kTagIA5String || text->TagByte == kTagVisibleString))
    return Text(*text);
  return {};
}

bool IsNetscape(const TBytes& oid, std::uint8_t number) {
  return oid.size() == kOidNetscape.size() + 1 && std::equal(kOidNetscape.begin(), kOidNetscape.end(), oid.begin()) &&
         oid.back() == number;
}

}  // namespace

void TCertificateExtensions::Read(const TBytes& oid, bool critical, const TBytes& value, bool strict) {
  // The members in the order the OIDs are looked for; each empties its
  // fields first, so that reading an extension again replaces it.
  using TReader = std::function<void(const TASN1ConstrainedTag&)>;
  struct TMember {
    bool Matches;
    std::uint32_t Bit;
    bool MustNotBeCritical;
    std::function<void()> Clear;
    TReader Read;
  };
  const TMember members[] = {
      {oid == kOidBasicConstraints || oid == kOidBasicConstraintsOld, ceBasicConstraints, false,
       [&] { CertificateAuthority = false, PathLength = -1; }, [&](auto& v) { ReadBasicConstraints(v, *this); }},
      {oid == kOidAuthorityKeyIdentifier || oid == kOidAuthorityKeyIdentifierOld, ceAuthorityKeyIdentifier, true,
       [&] { AuthorityKeyIdentifier.clear(), AuthorityCertificateIssuer.clear(), AuthorityCertificateSerial.clear(); },
       [&](auto& v) { ReadAuthorityKeyIdentifier(v, *this); }},
      {oid == kOidSubjectKeyIdentifier, ceSubjectKeyIdentifier, true,
       [&] { SubjectKeyIdentifier.clear(), SubjectKeyIdentifierCritical = critical; },
       [&](auto& v) { ReadSubjectKeyIdentifier(v, *this); }},
      {oid == kOidKeyUsage, ceKeyUsage, false, [&] { KeyUsage = {}; }, [&](auto& v) { ReadKeyUsage(v, KeyUsage); }},
      {oid == kOidPrivateKeyUsagePeriod, cePrivateKeyUsagePeriod, false,
       [&] { PrivateKeyNotBefore = PrivateKeyNotAfter = 0; }, [&](auto& v) { ReadPrivateKeyUsagePeriod(v, *this); }},
      {oid == kOidCertificatePolicies, ceCertificatePolicies, false, [&] { Policies.clear(); },
       [&](auto& v) { ReadCertificatePolicies(v, Policies, critical); }},
      {oid == kOidPolicyMappings, cePolicyMappings, true, [&] { PolicyMappings.clear(); },
       [&](auto& v) { ReadPolicyMappings(v, PolicyMappings); }},
      {oid == kOidPolicyConstraints, cePolicyConstraints, false,
       [&] { RequireExplicitPolicy = InhibitPolicyMapping = 0; }, [&](auto& v) { ReadPolicyConstraints(v, *this); }},
      {oid == kOidExtendedKeyUsage, ceExtendedKeyUsage, false, [&] { ExtendedKeyUsage = {}; },
       [&](auto& v) { ReadExtendedKeyUsage(v, ExtendedKeyUsage); }},
      {oid == kOidAuthorityInformationAccess, ceAuthorityInformationAccess, true,
       [&] { AuthorityInformationAccess.clear(); },
       [&](auto& v) { ReadAuthorityInformationAccess(v, AuthorityInformationAccess); }},
      {oid == kOidNameConstraints, ceNameConstraints, false,
       [&] { PermittedSubtrees.clear(), ExcludedSubtrees.clear(); }, [&](auto& v) { ReadNameConstraints(v, *this); }},
      {oid == kOidCrlDistributionPoints, ceCrlDistributionPoints, false, [&] { DistributionPoints.clear(); },
       [&](auto& v) { ReadDistributionPoints(v, DistributionPoints); }},
      {oid == kOidIssuerAlternativeName, ceIssuerAlternativeName, false, [&] { IssuerAlternativeNames.clear(); },
       [&](auto& v) { ReadGeneralNames(Sequence(v), IssuerAlternativeNames); }},
      {oid == kOidSubjectAlternativeName, ceSubjectAlternativeName, false, [&] { SubjectAlternativeNames.clear(); },
       [&](auto& v) { ReadGeneralNames(Sequence(v), SubjectAlternativeNames); }},
      {oid == kOidNetscapeCertType, ceNetscapeCertType, false, [&] { NetscapeCertType = 0; },
       [&](auto& v) { NetscapeCertType = pki::NetscapeCertType(v); }},
      {IsNetscape(oid, 2), ceNetscapeBaseUrl, false, [&] { NetscapeBaseUrl.clear(); },
       [&](auto& v) { NetscapeBaseUrl = ExtensionText(v); }},
      {IsNetscape(oid, 3), ceNetscapeRevokeUrl, false, [&] { NetscapeRevokeUrl.clear(); },
       [&](auto& v) { NetscapeRevokeUrl = ExtensionText(v); }},
      {IsNetscape(oid, 4), ceNetscapeCaRevokeUrl, false, [&] { NetscapeCaRevokeUrl.clear(); },
       [&](auto& v) { NetscapeCaRevokeUrl = ExtensionText(v); }},
      {IsNetscape(oid, 7), ceNetscapeRenewalUrl, false, [&] { NetscapeRenewalUrl.clear(); },
       [&](auto& v) { NetscapeRenewalUrl = ExtensionText(v); }},
      {IsNetscape(oid, 8), ceNetscapeCaPolicy, false, [&] { NetscapeCaPolicy.clear(); },
       [&](auto& v) { NetscapeCaPolicy = ExtensionText(v); }},
      {IsNetscape(oid, 12), ceNetscapeServerName, false, [&] { NetscapeServerName.clear(); },
       [&](auto& v) { NetscapeServerName = ExtensionText(v); }},
      {IsNetscape(oid, 13), ceNetscapeComment, false, [&] { NetscapeComment.clear(); },
       [&](auto& v) { NetscapeComment = ExtensionText(v); }},
      {oid == kOidCommonName, ceCommonName, false, [&] { CommonName.clear(); },
       [&](auto& v) { CommonName = ExtensionText(v); }},
      {oid == kOidSubjectDirectoryAttributes, ceSubjectDirectoryAttributes, false,
       [&] { SubjectDirectoryAttributes.clear(); },
       [&](auto& v) { ReadDirectoryAttributes(v, SubjectDirectoryAttributes); }},
  };
  const TMember* member = nullptr;
  for (const TMember& candidate : members)
    if (candidate.Matches) {
      member = &candidate;
      break;
    }
  if (!member) {
    Others.push_back({oid, critical, value});
    return;
  }
  if (strict && critical && member->MustNotBeCritical)
    throw ECertificateError("Non-critical extension is marked as critical");
  Included |= member->Bit;
  member->Clear();
  try {
    TASN1ConstrainedTag root;
    if (!LoadSingle(root, value)) Malformed();
    member->Read(root);
  } catch (const EMalformedExtension&) {
    if (critical && strict) throw;
  } catch (const asn1::EBaseError&) {
    // A date or a name inside that cannot be read: kept as far as read.
    if (critical && strict) throw EMalformedExtension();
  }
}

TBytes WriteExtension(const TBytes& oid, bool critical, const TBytes& value) {
  return asn1::EncodeASN1Sequence(
      {asn1::EncodeASN1OID(oid), asn1::EncodeASN1Boolean(critical), asn1::EncodeASN1OctetString(value)});
}

TBytes WriteSubjectKeyIdentifier(const TCertificateExtensions& extensions) {
  if (!(extensions.Included & ceSubjectKeyIdentifier)) return {};
  return WriteExtension(kOidSubjectKeyIdentifier, extensions.SubjectKeyIdentifierCritical,
                        asn1::EncodeASN1OctetString(extensions.SubjectKeyIdentifier));
}

}  // namespace token::pki
