#pragma once

#include <cstdint>
#include <span>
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

// One extension as a certificate carries it: OID, critical flag and the
// value (the content of its extnValue OCTET STRING). An extension of an OID
// that nothing here reads is kept as one of these.
class TCustomExtension {
 public:
  virtual ~TCustomExtension() = default;

  bool Critical = false;

  // Empties the OID and the value; the critical flag stays.
  virtual void Clear();
  virtual TBytes GetOID() const { return FOID; }
  virtual void SetOID(std::span<const std::uint8_t> oid) { StoreOID(oid); }
  // Clears, then keeps the value.
  virtual void SetValue(std::span<const std::uint8_t> value);
  virtual TBytes GetValue() const { return FValue; }
  // SEQUENCE { OID, BOOLEAN critical (always written), OCTET STRING value }.
  TBytes SaveToTag() const;

 protected:
  // A value that cannot be read: "Unrecognized critical certificate
  // extension" for a critical extension; a non-critical one stays as far as
  // it was read.
  void RaiseIfCritical() const;
  void StoreOID(std::span<const std::uint8_t> oid) { FOID.assign(oid.begin(), oid.end()); }

  TBytes FOID, FValue;
};

// An extension whose value this library reads into fields of its own.
// Setting the value reads it; a value of the wrong structure goes through
// RaiseIfCritical.
class TKnownExtension : public TCustomExtension {
 public:
  void SetValue(std::span<const std::uint8_t> value) override;
  // Fixed-OID extensions keep their own OID.
  void SetOID(std::span<const std::uint8_t>) override {}

 protected:
  // Parses the value (exactly one DER element) and reads it.
  void ReadFrom(std::span<const std::uint8_t> value);
  // Reads the parsed value; throws the malformed-value error of the
  // implementation for a structure it does not expect.
  virtual void ReadValue(const TASN1ConstrainedTag& root) = 0;
};

class TAuthorityKeyIdentifierExtension : public TKnownExtension {
 public:
  TBytes KeyIdentifier;
  TGeneralNames AuthorityCertIssuer;
  TBytes AuthorityCertSerialNumber;

  void Clear() override;
  TBytes GetOID() const override;
  // The value as read, or, without one, Encode().
  TBytes GetValue() const override;
  // SEQUENCE { [0] key identifier (written also when empty), [1] issuer names
  // when there are any, [2] serial number when not empty }.
  TBytes Encode() const;

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;
};

class TSubjectKeyIdentifierExtension : public TKnownExtension {
 public:
  TBytes KeyIdentifier;

  void Clear() override;
  TBytes GetOID() const override;

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;
};

class TKeyUsageExtension : public TKnownExtension {
 public:
  bool DigitalSignature = false, NonRepudiation = false, KeyEncipherment = false, DataEncipherment = false,
       KeyAgreement = false, CertificateSigning = false, CrlSigning = false, EncipherOnly = false, DecipherOnly = false;

  void Clear() override;
  TBytes GetOID() const override;

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;
};

class TPrivateKeyUsagePeriodExtension : public TKnownExtension {
 public:
  // Days since 1899-12-30, 0 when absent.
  double NotBefore = 0, NotAfter = 0;

  void Clear() override;
  TBytes GetOID() const override;

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;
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

class TCertificatePoliciesExtension : public TKnownExtension {
 public:
  std::vector<TSinglePolicyInformation> Policies;

  void Clear() override;
  TBytes GetOID() const override;

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;

 private:
  void ReadPolicy(const TASN1ConstrainedTag& entry);
};

struct TPolicyMapping {
  TBytes IssuerDomainPolicy, SubjectDomainPolicy;
};

class TPolicyMappingsExtension : public TKnownExtension {
 public:
  std::vector<TPolicyMapping> Mappings;

  void Clear() override;
  TBytes GetOID() const override;

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;
};

// The subject's or the issuer's alternative names.
class TAlternativeNameExtension : public TKnownExtension {
 public:
  explicit TAlternativeNameExtension(bool issuer) : FIssuer(issuer) {}

  TGeneralNames Names;

  void Clear() override;
  // The OID set, or that of the subject's or the issuer's names.
  TBytes GetOID() const override;
  // Takes only the two alternative-name OIDs.
  void SetOID(std::span<const std::uint8_t> oid) override;
  // The value as read, or, without one, Encode().
  TBytes GetValue() const override;
  // The names as a GeneralNames SEQUENCE.
  TBytes Encode() const;

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;

 private:
  bool FIssuer;
};

class TBasicConstraintsExtension : public TKnownExtension {
 public:
  bool CA = false;
  std::int32_t PathLenConstraint = -1;  // -1 when absent

  void Clear() override;
  TBytes GetOID() const override;

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;
};

struct TNameConstraint {
  TGeneralName Base;
  std::int32_t Minimum = 0, Maximum = 0;
};

class TNameConstraintsExtension : public TKnownExtension {
 public:
  std::vector<TNameConstraint> PermittedSubtrees, ExcludedSubtrees;

  void Clear() override;
  TBytes GetOID() const override;

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;
};

class TPolicyConstraintsExtension : public TKnownExtension {
 public:
  std::int32_t RequireExplicitPolicy = 0, InhibitPolicyMapping = 0;

  void Clear() override;
  TBytes GetOID() const override;

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;
};

class TExtendedKeyUsageExtension : public TKnownExtension {
 public:
  bool ServerAuthentication = false, ClientAuthentication = false, CodeSigning = false, EmailProtection = false,
       TimeStamping = false, OcspSigning = false;
  std::vector<TBytes> Others;  // OID contents of the other purposes

  void Clear() override;
  TBytes GetOID() const override;

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;
};

struct TDistributionPoint {
  TGeneralNames Name;
  std::uint16_t Reasons = 0x77F;
  TGeneralNames CrlIssuer;
};

class TCRLDistributionPointsExtension : public TKnownExtension {
 public:
  std::vector<TDistributionPoint> DistributionPoints;

  void Clear() override;
  TBytes GetOID() const override;

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;

 private:
  void ReadPoint(const TASN1ConstrainedTag& entry);
};

struct TAccessDescription {
  TBytes AccessMethod;
  TGeneralName AccessLocation;
};

class TAuthorityInformationAccessExtension : public TKnownExtension {
 public:
  std::vector<TAccessDescription> Descriptions;

  void Clear() override;
  TBytes GetOID() const override;

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;
};

class TNetscapeCertTypeExtension : public TKnownExtension {
 public:
  std::uint8_t Flags = 0;

  void Clear() override;
  TBytes GetOID() const override;
  void SetOID(std::span<const std::uint8_t> oid) override { StoreOID(oid); }

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;
};

// An extension whose value is one text: a PrintableString, IA5String or
// VisibleString; any other single element gives none. The value itself is
// not kept.
class TNetscapeString : public TKnownExtension {
 public:
  std::string Text;

  void Clear() override;
  TBytes GetOID() const override { return FFixedOID; }
  void SetOID(std::span<const std::uint8_t> oid) override { StoreOID(oid); }
  void SetValue(std::span<const std::uint8_t> value) override;

 protected:
  explicit TNetscapeString(TBytes oid) : FFixedOID(std::move(oid)) {}
  void ReadValue(const TASN1ConstrainedTag& root) override;

 private:
  TBytes FFixedOID;
};

// The Netscape text extensions, 2.16.840.1.113730.1.n, and the common name
// as an extension.
class TNetscapeBaseURL : public TNetscapeString {
 public:
  TNetscapeBaseURL();
};
class TNetscapeRevokeURL : public TNetscapeString {
 public:
  TNetscapeRevokeURL();
};
class TNetscapeCARevokeURL : public TNetscapeString {
 public:
  TNetscapeCARevokeURL();
};
class TNetscapeRenewalURL : public TNetscapeString {
 public:
  TNetscapeRenewalURL();
};
class TNetscapeCAPolicy : public TNetscapeString {
 public:
  TNetscapeCAPolicy();
};
class TNetscapeServerName : public TNetscapeString {
 public:
  TNetscapeServerName();
};
class TNetscapeComment : public TNetscapeString {
 public:
  TNetscapeComment();
};
class TCommonName : public TNetscapeString {
 public:
  TCommonName();
};

// One subject directory attribute: its type and the DER of each value.
struct TDirectoryAttribute {
  TBytes Type;
  std::vector<TBytes> Values;
};

class TSubjectDirectoryAttributesExtension : public TKnownExtension {
 public:
  std::vector<TDirectoryAttribute> Attributes;

  void Clear() override;
  TBytes GetOID() const override;

 protected:
  void ReadValue(const TASN1ConstrainedTag& root) override;
};

// An extension as it stood in a certificate, in certificate order.
struct TExtension {
  TBytes Oid;
  bool Critical = false;
  TBytes Value;  // the OCTET STRING's content
};

// The extensions of a certificate: one member for each extension this
// library reads, and those it does not read, kept whole.
class TCertificateExtensions {
 public:
  std::uint32_t Included = 0;
  TAuthorityKeyIdentifierExtension AuthorityKeyIdentifier;
  TSubjectKeyIdentifierExtension SubjectKeyIdentifier;
  TKeyUsageExtension KeyUsage;
  TPrivateKeyUsagePeriodExtension PrivateKeyUsagePeriod;
  TCertificatePoliciesExtension CertificatePolicies;
  TPolicyMappingsExtension PolicyMappings;
  TAlternativeNameExtension SubjectAlternativeName{false};
  TAlternativeNameExtension IssuerAlternativeName{true};
  TBasicConstraintsExtension BasicConstraints;
  TNameConstraintsExtension NameConstraints;
  TPolicyConstraintsExtension PolicyConstraints;
  TExtendedKeyUsageExtension ExtendedKeyUsage;
  TCRLDistributionPointsExtension CRLDistributionPoints;
  TAuthorityInformationAccessExtension AuthorityInformationAccess;
  TNetscapeCertTypeExtension NetscapeCertType;
  TNetscapeBaseURL NetscapeBaseURL;
  TNetscapeRevokeURL NetscapeRevokeURL;
  TNetscapeCARevokeURL NetscapeCARevokeURL;
  TNetscapeRenewalURL NetscapeRenewalURL;
  TNetscapeCAPolicy NetscapeCAPolicy;
  TNetscapeServerName NetscapeServerName;
  TNetscapeComment NetscapeComment;
  TCommonName CommonName;
  TSubjectDirectoryAttributesExtension SubjectDirectoryAttributes;
  // The extensions of OIDs not read here, in certificate order.
  std::vector<TCustomExtension> Others;

  // Clears every member, drops the other extensions and empties Included.
  void Clear();
};

// Hands each extension of one certificate to the member of the container
// that knows its OID.
class TExtensionReader {
 public:
  TExtensionReader(TCertificateExtensions& extensions, bool strict) : FExtensions(extensions), FStrict(strict) {}
  // One extension, in certificate order; a repeated one replaces the first
  // reading. A critical extension whose value cannot be read is
  // "Unrecognized critical certificate extension", and a strict reader
  // refuses the key identifiers, policy mappings and authority information
  // access marked critical ("Non-critical extension is marked as critical");
  // a lenient reader swallows the first and allows the second.
  void ReadExtension(std::span<const std::uint8_t> oid, bool critical, std::span<const std::uint8_t> value);

 private:
  TCertificateExtensions& FExtensions;
  bool FStrict;
};

// Writes extensions of a container back as DER.
class TExtensionWriter {
 public:
  explicit TExtensionWriter(const TCertificateExtensions& extensions) : FExtensions(extensions) {}
  // SEQUENCE { OID, BOOLEAN critical (always written), OCTET STRING value }.
  static TBytes WriteExtension(std::span<const std::uint8_t> oid, bool critical, std::span<const std::uint8_t> value);
  // The subject key identifier extension of the container, or nothing when
  // the certificate has none.
  TBytes WriteSubjectKeyIdentifier() const;

 private:
  const TCertificateExtensions& FExtensions;
};

}  // namespace token::pki
