#include "token/pki/certificate_extensions.h"

#include <algorithm>
#include <optional>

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
