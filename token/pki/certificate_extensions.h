#pragma once

#include <cstdint>
#include <vector>

#include "token/pki/der_element.h"
#include "token/pki/general_names.h"

namespace token::pki {

// The bits of TCertificateExtensions::Included, one a known extension.
enum TExtensionBit : std::uint32_t {
  ceAuthorityKeyIdentifier = 0x1,
  ceSubjectKeyIdentifier = 0x2,
  ceKeyUsage = 0x4,
  ceSubjectAlternativeName = 0x40,
  ceIssuerAlternativeName = 0x80,
  ceBasicConstraints = 0x100,
  ceExtendedKeyUsage = 0x800,
  ceNetscapeCertType = 0x4000,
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

// The extensions of a certificate that this library reads. Those it does not
// read stay in the certificate's raw list. A value that does not parse is
// kept as far as it was read: certificates are read leniently.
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

  void Clear() { *this = {}; }
  // One extension of the certificate, in its order; a repeated one replaces
  // the first reading.
  void Read(const TBytes& oid, bool critical, const TBytes& value);
};

// SEQUENCE { OID, BOOLEAN critical (always written), OCTET STRING value }.
TBytes WriteExtension(const TBytes& oid, bool critical, const TBytes& value);
// The subject key identifier extension of the container, or nothing when the
// certificate has none.
TBytes WriteSubjectKeyIdentifier(const TCertificateExtensions& extensions);

}  // namespace token::pki
