#include "token/pki/certificate_extensions.h"

#include <algorithm>
#include <optional>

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

// The single element of an extension value, or nothing.
std::optional<TDerElement> Single(const TBytes& value) {
  try {
    TDerElement element = FirstDerElement(value);
    if (element.Whole.size() != value.size()) return std::nullopt;
    return element;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void ReadBasicConstraints(const TDerElement& value, TCertificateExtensions& out) {
  if (!value.Is(kTagSequence)) return;
  for (const TDerElement& part : value.Children()) {
    if (part.Is(kTagBoolean)) {
      out.CertificateAuthority = !part.Content.empty() && part.Content[0] == 0xFF;
    } else if (part.Is(kTagInteger)) {
      std::uint32_t length = 0;
      std::size_t from = part.Content.size() > 4 ? part.Content.size() - 4 : 0;
      for (std::size_t i = from; i < part.Content.size(); ++i) length = length << 8 | part.Content[i];
      out.PathLength = static_cast<std::int32_t>(length);
    }
  }
}

void ReadAuthorityKeyIdentifier(const TDerElement& value, TCertificateExtensions& out) {
  if (!value.Is(kTagSequence)) return;
  for (const TDerElement& part : value.Children()) {
    if (part.Is(0x80)) {
      out.AuthorityKeyIdentifier = part.ContentBytes();
    } else if (part.Is(0xA0)) {
      std::vector<TDerElement> inside = part.Children();
      if (!inside.empty() && inside[0].Is(kTagOctetString)) out.AuthorityKeyIdentifier = inside[0].ContentBytes();
    } else if (part.Is(0xA1)) {
      // The issuer may be written as a bare Name.
      ReadGeneralNames(part, out.AuthorityCertificateIssuer, true);
    } else if (part.Is(0x82)) {
      out.AuthorityCertificateSerial = part.ContentBytes();
    }
  }
}

void ReadKeyUsage(const TDerElement& value, TKeyUsage& usage) {
  if (!value.Is(kTagBitString) || value.Content.size() < 2) return;
  std::uint8_t first = value.Content[1];
  bool* flags[] = {&usage.DigitalSignature, &usage.NonRepudiation,     &usage.KeyEncipherment, &usage.DataEncipherment,
                   &usage.KeyAgreement,     &usage.CertificateSigning, &usage.CrlSigning,      &usage.EncipherOnly};
  for (int bit = 0; bit < 8; ++bit) *flags[bit] = (first & (0x80 >> bit)) != 0;
  usage.DecipherOnly = value.Content.size() > 2 && (value.Content[2] & 0x80) != 0;
}

void ReadExtendedKeyUsage(const TDerElement& value, TExtendedKeyUsage& usage) {
  if (!value.Is(kTagSequence)) return;
  for (const TDerElement& purpose : value.Children()) {
    if (!purpose.Is(kTagOid)) continue;
    TBytes oid = purpose.ContentBytes();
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

std::uint8_t NetscapeCertType(const TDerElement& value) {
  if (!value.Is(kTagBitString) || value.Content.size() < 2) return 0;
  std::uint8_t bits = value.Content[1];
  // Bit 0x08 of the byte is not one of the kept flags.
  const std::pair<std::uint8_t, std::uint8_t> map[] = {{0x80, 0x01}, {0x40, 0x02}, {0x20, 0x04}, {0x10, 0x08},
                                                       {0x04, 0x10}, {0x02, 0x20}, {0x01, 0x40}};
  std::uint8_t flags = 0;
  for (auto [bit, flag] : map)
    if (bits & bit) flags |= flag;
  return flags;
}

constexpr std::uint8_t kTagVisibleString = 0x1A;

// At most the last four content bytes, most significant first.
std::int32_t SmallInteger(const TDerElement& element) {
  std::uint32_t value = 0;
  std::size_t from = element.Content.size() > 4 ? element.Content.size() - 4 : 0;
  for (std::size_t i = from; i < element.Content.size(); ++i) value = value << 8 | element.Content[i];
  return static_cast<std::int32_t>(value);
}

std::string Text(const TDerElement& element) { return std::string(element.Content.begin(), element.Content.end()); }

std::string BmpText(const TDerElement& element) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < element.Content.size(); i += 2)
    text.push_back(static_cast<char16_t>(element.Content[i] << 8 | element.Content[i + 1]));
  return platform::Utf16ToUtf8(text);
}

void ReadPrivateKeyUsagePeriod(const TDerElement& value, TCertificateExtensions& out) {
  if (!value.Is(kTagSequence)) return;
  for (const TDerElement& part : value.Children()) {
    if (part.Is(0x80)) out.PrivateKeyNotBefore = DecodeAsn1Time(kTagGeneralizedTime, part.Content);
    if (part.Is(0x81)) out.PrivateKeyNotAfter = DecodeAsn1Time(kTagGeneralizedTime, part.Content);
  }
}

void ReadUserNotice(const TDerElement& notice, TUserNotice& out) {
  std::vector<TDerElement> parts = notice.Children();
  std::size_t at = 0;
  if (at < parts.size() && parts[at].Is(kTagSequence)) {
    std::vector<TDerElement> reference = parts[at++].Children();
    if (reference.size() == 2 &&
        (reference[0].Is(kTagUtf8String) || reference[0].Is(kTagIA5String) || reference[0].Is(kTagVisibleString)) &&
        reference[1].Is(kTagSequence)) {
      out.Organization = Text(reference[0]);
      for (const TDerElement& number : reference[1].Children())
        if (number.Is(kTagInteger)) out.NoticeNumbers.push_back(SmallInteger(number));
    }
  }
  if (at < parts.size()) {
    if (parts[at].Is(kTagUtf8String) || parts[at].Is(kTagVisibleString))
      out.ExplicitText = Text(parts[at]);
    else if (parts[at].Is(kTagBmpString))
      out.ExplicitText = BmpText(parts[at]);
  }
}

// False when some part is not as it must be; what was read stays.
bool ReadCertificatePolicies(const TDerElement& value, std::vector<TSinglePolicyInformation>& out) {
  if (!value.Is(kTagSequence)) return false;
  bool whole = true;
  for (const TDerElement& entry : value.Children()) {
    if (!entry.Is(kTagSequence)) {
      whole = false;
      continue;
    }
    std::vector<TDerElement> parts = entry.Children();
    if (parts.empty() || !parts[0].Is(kTagOid)) continue;
    TSinglePolicyInformation& policy = out.emplace_back();
    policy.PolicyOid = parts[0].ContentBytes();
    if (parts.size() < 2 || !parts[1].Is(kTagSequence)) continue;
    for (const TDerElement& qualifier : parts[1].Children()) {
      if (!qualifier.Is(kTagSequence)) continue;
      std::vector<TDerElement> q = qualifier.Children();
      if (q.size() < 2 || !q[0].Is(kTagOid)) continue;
      if (q[0].ContentBytes() == kOidQualifierCps && q[1].Is(kTagIA5String))
        policy.CpsUri = Text(q[1]);
      else if (q[0].ContentBytes() == kOidQualifierNotice && q[1].Is(kTagSequence))
        ReadUserNotice(q[1], policy.UserNotice);
    }
  }
  return whole;
}

bool ReadPolicyMappings(const TDerElement& value, std::vector<TPolicyMapping>& out) {
  if (!value.Is(kTagSequence)) return false;
  for (const TDerElement& entry : value.Children()) {
    std::vector<TDerElement> parts = entry.Is(kTagSequence) ? entry.Children() : std::vector<TDerElement>{};
    if (parts.size() != 2 || !parts[0].Is(kTagOid) || !parts[1].Is(kTagOid)) return false;
    out.push_back({parts[0].ContentBytes(), parts[1].ContentBytes()});
  }
  return true;
}

bool ReadPolicyConstraints(const TDerElement& value, TCertificateExtensions& out) {
  if (!value.Is(kTagSequence)) return false;
  for (const TDerElement& part : value.Children()) {
    if (part.Is(0x80)) out.RequireExplicitPolicy = SmallInteger(part);
    if (part.Is(0x81)) out.InhibitPolicyMapping = SmallInteger(part);
  }
  return true;
}

bool ReadSubtrees(const TDerElement& subtrees, std::vector<TNameConstraint>& out) {
  bool whole = true;
  for (const TDerElement& subtree : subtrees.Children()) {
    std::vector<TDerElement> parts = subtree.Is(kTagSequence) ? subtree.Children() : std::vector<TDerElement>{};
    if (parts.empty()) {
      whole = false;
      continue;
    }
    TNameConstraint& constraint = out.emplace_back();
    if (!ReadGeneralName(parts[0], constraint.Base)) whole = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      if (parts[i].Is(0x80)) constraint.Minimum = SmallInteger(parts[i]);
      if (parts[i].Is(0x81)) constraint.Maximum = SmallInteger(parts[i]);
    }
  }
  return whole;
}

bool ReadNameConstraints(const TDerElement& value, TCertificateExtensions& out) {
  if (!value.Is(kTagSequence)) return false;
  bool whole = true;
  for (const TDerElement& part : value.Children()) {
    if (part.Is(0xA0)) whole = ReadSubtrees(part, out.PermittedSubtrees) && whole;
    if (part.Is(0xA1)) whole = ReadSubtrees(part, out.ExcludedSubtrees) && whole;
  }
  return whole;
}

std::uint16_t ReasonFlags(const TDerElement& reasons) {
  if (reasons.Content.size() < 2) return 0;
  const std::uint8_t b1 = reasons.Content[1];
  const std::uint8_t b2 = reasons.Content.size() > 2 ? reasons.Content[2] : 0;
  auto set = static_cast<std::uint16_t>((b1 + 256 * b2) & 0x780);
  const std::pair<std::uint8_t, std::uint16_t> map[] = {{0x40, 0x02}, {0x20, 0x04}, {0x10, 0x08},
                                                        {0x08, 0x10}, {0x04, 0x20}, {0x02, 0x40}};
  for (auto [bit, flag] : map)
    if (b1 & bit) set |= flag;
  return set;
}

bool ReadDistributionPoints(const TDerElement& value, std::vector<TDistributionPoint>& out) {
  if (!value.Is(kTagSequence)) return false;
  bool whole = true;
  for (const TDerElement& entry : value.Children()) {
    if (!entry.Is(kTagSequence)) continue;
    TDistributionPoint& point = out.emplace_back();
    std::vector<TDerElement> parts = entry.Children();
    std::size_t at = 0;
    if (at < parts.size() && parts[at].Is(0xA0)) {
      std::vector<TDerElement> name = parts[at++].Children();
      if (name.size() == 1 && name[0].Is(0xA0)) {
        whole = ReadGeneralNames(name[0], point.Name) && whole;
      } else if (name.size() == 1 && name[0].Is(0xA1)) {
        // A relative name: one directory name of that single RDN.
        TBytes rdn = EncodeDerSequence({EncodeDer(kTagSet, name[0].Content)});
        TGeneralName& directory = point.Name.emplace_back();
        directory.Kind = TGeneralName::gnDirectoryName;
        directory.DirectoryName = ReadNameEntries(FirstDerElement(rdn));
      }
    }
    for (; at < parts.size(); ++at) {
      if (parts[at].Is(0x81)) point.Reasons = ReasonFlags(parts[at]);
      if (parts[at].Is(0xA2)) whole = ReadGeneralNames(parts[at], point.CrlIssuer) && whole;
    }
  }
  return whole;
}

bool ReadAuthorityInformationAccess(const TDerElement& value, std::vector<TAccessDescription>& out) {
  if (!value.Is(kTagSequence)) return false;
  bool whole = true;
  for (const TDerElement& entry : value.Children()) {
    std::vector<TDerElement> parts = entry.Is(kTagSequence) ? entry.Children() : std::vector<TDerElement>{};
    if (parts.size() != 2 || !parts[0].Is(kTagOid)) {
      whole = false;
      continue;
    }
    TAccessDescription& description = out.emplace_back();
    description.AccessMethod = parts[0].ContentBytes();
    if (!ReadGeneralName(parts[1], description.AccessLocation)) whole = false;
  }
  return whole;
}

bool ReadDirectoryAttributes(const TDerElement& value, std::vector<TDirectoryAttribute>& out) {
  if (!value.Is(kTagSequence)) return false;
  for (const TDerElement& entry : value.Children()) {
    std::vector<TDerElement> parts = entry.Is(kTagSequence) ? entry.Children() : std::vector<TDerElement>{};
    if (parts.size() != 2 || !parts[0].Is(kTagOid) || !parts[1].Is(kTagSet)) return false;
    TDirectoryAttribute& attribute = out.emplace_back();
    attribute.Type = parts[0].ContentBytes();
    for (const TDerElement& member : parts[1].Children()) attribute.Values.push_back(member.WholeBytes());
  }
  return true;
}

// The text of a text extension: one PrintableString, IA5String or
// VisibleString; any other single element gives none.
std::string ExtensionText(const std::optional<TDerElement>& value) {
  if (!value || value->Constructed()) return {};
  if (value->Is(kTagPrintableString) || value->Is(kTagIA5String) || value->Is(kTagVisibleString)) return Text(*value);
  return {};
}

}  // namespace

void TCertificateExtensions::Read(const TBytes& oid, bool critical, const TBytes& value) {
  std::optional<TDerElement> element = Single(value);
  try {
    if (oid == kOidBasicConstraints || oid == kOidBasicConstraintsOld) {
      Included |= ceBasicConstraints;
      CertificateAuthority = false;
      PathLength = -1;
      if (element) ReadBasicConstraints(*element, *this);
    } else if (oid == kOidAuthorityKeyIdentifier || oid == kOidAuthorityKeyIdentifierOld) {
      Included |= ceAuthorityKeyIdentifier;
      AuthorityKeyIdentifier.clear();
      AuthorityCertificateIssuer.clear();
      AuthorityCertificateSerial.clear();
      if (element) ReadAuthorityKeyIdentifier(*element, *this);
    } else if (oid == kOidSubjectKeyIdentifier) {
      Included |= ceSubjectKeyIdentifier;
      SubjectKeyIdentifierCritical = critical;
      SubjectKeyIdentifier.clear();
      if (element && element->Is(kTagOctetString)) SubjectKeyIdentifier = element->ContentBytes();
    } else if (oid == kOidKeyUsage) {
      Included |= ceKeyUsage;
      KeyUsage = {};
      if (element) ReadKeyUsage(*element, KeyUsage);
    } else if (oid == kOidSubjectAlternativeName || oid == kOidIssuerAlternativeName) {
      bool subject = oid == kOidSubjectAlternativeName;
      Included |= subject ? ceSubjectAlternativeName : ceIssuerAlternativeName;
      TGeneralNames& names = subject ? SubjectAlternativeNames : IssuerAlternativeNames;
      names.clear();
      if (element && element->Is(kTagSequence)) ReadGeneralNames(*element, names);
    } else if (oid == kOidExtendedKeyUsage) {
      Included |= ceExtendedKeyUsage;
      ExtendedKeyUsage = {};
      if (element) ReadExtendedKeyUsage(*element, ExtendedKeyUsage);
    } else if (oid == kOidNetscapeCertType) {
      Included |= ceNetscapeCertType;
      NetscapeCertType = element ? pki::NetscapeCertType(*element) : 0;
    } else if (oid == kOidPrivateKeyUsagePeriod) {
      Included |= cePrivateKeyUsagePeriod;
      PrivateKeyNotBefore = PrivateKeyNotAfter = 0;
      if (element) ReadPrivateKeyUsagePeriod(*element, *this);
    } else if (oid == kOidCertificatePolicies) {
      Included |= ceCertificatePolicies;
      Policies.clear();
      if (element) ReadCertificatePolicies(*element, Policies);
    } else if (oid == kOidPolicyMappings) {
      Included |= cePolicyMappings;
      PolicyMappings.clear();
      if (element) ReadPolicyMappings(*element, PolicyMappings);
    } else if (oid == kOidPolicyConstraints) {
      Included |= cePolicyConstraints;
      RequireExplicitPolicy = InhibitPolicyMapping = 0;
      if (element) ReadPolicyConstraints(*element, *this);
    } else if (oid == kOidNameConstraints) {
      Included |= ceNameConstraints;
      PermittedSubtrees.clear();
      ExcludedSubtrees.clear();
      if (element) ReadNameConstraints(*element, *this);
    } else if (oid == kOidCrlDistributionPoints) {
      Included |= ceCrlDistributionPoints;
      DistributionPoints.clear();
      if (element) ReadDistributionPoints(*element, DistributionPoints);
    } else if (oid == kOidAuthorityInformationAccess) {
      Included |= ceAuthorityInformationAccess;
      AuthorityInformationAccess.clear();
      if (element) ReadAuthorityInformationAccess(*element, AuthorityInformationAccess);
    } else if (oid == kOidSubjectDirectoryAttributes) {
      Included |= ceSubjectDirectoryAttributes;
      SubjectDirectoryAttributes.clear();
      if (element) ReadDirectoryAttributes(*element, SubjectDirectoryAttributes);
    } else if (oid == kOidCommonName) {
      Included |= ceCommonName;
      CommonName = ExtensionText(element);
    } else if (oid.size() == kOidNetscape.size() + 1 &&
               std::equal(kOidNetscape.begin(), kOidNetscape.end(), oid.begin())) {
      const std::pair<std::uint8_t, std::pair<std::uint32_t, std::string*>> texts[] = {
          {2, {ceNetscapeBaseUrl, &NetscapeBaseUrl}},         {3, {ceNetscapeRevokeUrl, &NetscapeRevokeUrl}},
          {4, {ceNetscapeCaRevokeUrl, &NetscapeCaRevokeUrl}}, {7, {ceNetscapeRenewalUrl, &NetscapeRenewalUrl}},
          {8, {ceNetscapeCaPolicy, &NetscapeCaPolicy}},       {12, {ceNetscapeServerName, &NetscapeServerName}},
          {13, {ceNetscapeComment, &NetscapeComment}}};
      for (const auto& [number, target] : texts)
        if (oid.back() == number) {
          Included |= target.first;
          *target.second = ExtensionText(element);
        }
    }
  } catch (const std::exception&) {
    // Read leniently: what was read stays.
  }
}

TBytes WriteExtension(const TBytes& oid, bool critical, const TBytes& value) {
  return EncodeDerSequence({EncodeDer(kTagOid, oid),
                            EncodeDer(kTagBoolean, TBytes{std::uint8_t(critical ? 0xFF : 0x00)}),
                            EncodeDer(kTagOctetString, value)});
}

TBytes WriteSubjectKeyIdentifier(const TCertificateExtensions& extensions) {
  if (!(extensions.Included & ceSubjectKeyIdentifier)) return {};
  return WriteExtension(kOidSubjectKeyIdentifier, extensions.SubjectKeyIdentifierCritical,
                        EncodeDer(kTagOctetString, extensions.SubjectKeyIdentifier));
}

}  // namespace token::pki
