#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "token/pki/general_names.h"
#include "token/pki/tree_nodes.h"

namespace token::pki {

// The bits of TCertificateExtensions::Included, one a known extension.
enum TExtensionBit : std::uint32_t {
  ceAuthorityKeyIdentifier = 0x1,
  ceSubjectKeyIdentifier = 0x2,
  ceKeyUsage = 0x4,
  cePrivateKeyUsagePeriod = 0x8,
  ceCertificatePolicies = 0x10,
  cePolicyMappings = 0x20,
  ceSubjectAlternativeName = 0x40,
  ceIssuerAlternativeName = 0x80,
  ceBasicConstraints = 0x100,
  ceNameConstraints = 0x200,
  cePolicyConstraints = 0x400,
  ceExtendedKeyUsage = 0x800,
  ceCrlDistributionPoints = 0x1000,
  ceAuthorityInformationAccess = 0x2000,
  ceNetscapeCertType = 0x4000,
  ceNetscapeBaseUrl = 0x8000,
  ceNetscapeRevokeUrl = 0x10000,
  ceNetscapeCaRevokeUrl = 0x20000,
  ceNetscapeRenewalUrl = 0x40000,
  ceNetscapeCaPolicy = 0x80000,
  ceNetscapeServerName = 0x100000,
  ceNetscapeComment = 0x200000,
  ceCommonName = 0x400000,
  ceSubjectDirectoryAttributes = 0x800000,
};

struct TKeyUsage {
  bool DigitalSignature = false, NonRepudiation = false, KeyEncipherment = false, DataEncipherment = false,
       KeyAgreement = false, CertificateSigning = false, CrlSigning = false, EncipherOnly = false, DecipherOnly = false;
};

struct TExtendedKeyUsage {
  bool ServerAuthentication = false, ClientAuthentication = false, CodeSigning = false, EmailProtection = false,
       TimeStamping = false, OcspSigning = false;
  std::vector<TBytes> Others;  // OID contents of the other purposes
};

struct TUserNotice {
  std::string Organization;  // UTF-8
  std::vector<std::int32_t> NoticeNumbers;
  std::string ExplicitText;  // UTF-8
};

struct TSinglePolicyInformation {
  TBytes PolicyOid;
  std::string CpsUri;
  TUserNotice UserNotice;
};

struct TPolicyMapping {
  TBytes IssuerDomainPolicy, SubjectDomainPolicy;
};

struct TNameConstraint {
  TGeneralName Base;
  std::int32_t Minimum = 0, Maximum = 0;
};

struct TDistributionPoint {
  TGeneralNames Name;
  std::uint16_t Reasons = 0x77F;
  TGeneralNames CrlIssuer;
};

struct TAccessDescription {
  TBytes AccessMethod;
  TGeneralName AccessLocation;
};

// One subject directory attribute: its type and the DER of each value.
struct TDirectoryAttribute {
  TBytes Type;
  std::vector<TBytes> Values;
};

struct TExtension {
  TBytes Oid;
  bool Critical = false;
  TBytes Value;  // the OCTET STRING's content
};

// The extensions of a certificate that this library reads, and those it does
// not read, kept whole. A value that does not parse is kept as far as it was
// read.
struct TCertificateExtensions {
  std::uint32_t Included = 0;
  TBytes AuthorityKeyIdentifier;
  TGeneralNames AuthorityCertificateIssuer;
  TBytes AuthorityCertificateSerial;
  TBytes SubjectKeyIdentifier;
  bool SubjectKeyIdentifierCritical = false;
  TKeyUsage KeyUsage;
  TGeneralNames SubjectAlternativeNames;
  TGeneralNames IssuerAlternativeNames;
  bool CertificateAuthority = false;
  std::int32_t PathLength = -1;
  TExtendedKeyUsage ExtendedKeyUsage;
  std::uint8_t NetscapeCertType = 0;
  double PrivateKeyNotBefore = 0, PrivateKeyNotAfter = 0;  // days since 1899-12-30, 0 when absent
  std::vector<TSinglePolicyInformation> Policies;
  std::vector<TPolicyMapping> PolicyMappings;
  std::int32_t RequireExplicitPolicy = 0, InhibitPolicyMapping = 0;
  std::vector<TNameConstraint> PermittedSubtrees, ExcludedSubtrees;
  std::vector<TDistributionPoint> DistributionPoints;
  std::vector<TAccessDescription> AuthorityInformationAccess;
  // The text extensions, by their included bit.
  std::string NetscapeBaseUrl, NetscapeRevokeUrl, NetscapeCaRevokeUrl, NetscapeRenewalUrl, NetscapeCaPolicy,
      NetscapeServerName, NetscapeComment, CommonName;
  std::vector<TDirectoryAttribute> SubjectDirectoryAttributes;
  // The extensions of OIDs not read here, in certificate order.
  std::vector<TExtension> Others;

  void Clear() { *this = {}; }
  // One extension of the certificate, in its order; a repeated one replaces
  // the first reading. A critical extension whose value cannot be read is
  // "Unrecognized critical certificate extension", and a strict reader
  // refuses the key identifiers, policy mappings and authority information
  // access marked critical ("Non-critical extension is marked as critical");
  // a lenient reader swallows the first and allows the second.
  void Read(const TBytes& oid, bool critical, const TBytes& value, bool strict = false);
};

// SEQUENCE { OID, BOOLEAN critical (always written), OCTET STRING value }.
TBytes WriteExtension(const TBytes& oid, bool critical, const TBytes& value);
// The subject key identifier extension of the container, or nothing when the
// certificate has none.
TBytes WriteSubjectKeyIdentifier(const TCertificateExtensions& extensions);

}  // namespace token::pki
