#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "token/pki/certificate_extensions.h"
#include "token/asn1/algorithm_identifier.h"
#include "token/pki/name.h"
#include "token/pki/tree_nodes.h"

namespace token::pki {

// The seven named attributes of a Name as text; a BMPString becomes UTF-8,
// every other value is kept as its bytes. The last attribute of an OID wins.
struct TNameFields {
  std::string Country, StateOrProvince, Locality, Organization, OrganizationUnit, CommonName, EMail;
};

// Where the certificate's private key lives when it is on a token: the
// session and the key object, as the token storage links them.
struct TTokenKeyLink {
  std::uint32_t SessionHandle = 0;
  std::uint32_t KeyHandle = 0;
  bool IsPrivate = false;
};

// One X.509 certificate: its DER and the fields of its to-be-signed part.
class TX509Certificate {
 public:
  static constexpr std::size_t kMaxSize = 0x8000;

  // DER, or its Base64 text in 8-bit or UTF-16 form. Raises EX509Error above
  // 32768 bytes of DER and ECertificateError for any structural fault.
  void LoadFromBuffer(std::span<const std::uint8_t> buffer);
  void Clear();
  // Loads this certificate into the destination; the key link goes along
  // only with copyPrivateKey.
  void CloneTo(TX509Certificate& destination, bool copyPrivateKey) const;

  const TBytes& Der() const { return FDer; }
  // Copies the DER when size is at least its length; size becomes that
  // length either way (0 asks for it) and the answer is whether it copied.
  bool SaveToBuffer(std::uint8_t* buffer, std::size_t& size) const;
  void SaveToStream(std::ostream& stream) const;
  std::span<const std::uint8_t> TbsBytes() const;
  int Version() const { return FVersion; }
  // As kept: with the zero byte put in front of a serial whose first byte is
  // 0x80 or above.
  const TBytes& GetSerialNumber() const { return FSerial; }
  // Compares with the INTEGER content as it stood in the DER.
  bool SerialNumberEquals(std::span<const std::uint8_t> bytes) const;
  TBytes EncodeSerialNumber() const;
  TBytes WriteIssuerName() const;
  TBytes WriteSubjectName() const;

  const asn1::TRelativeDistinguishedName& IssuerName() const { return FIssuer; }
  const asn1::TRelativeDistinguishedName& SubjectName() const { return FSubject; }
  const TNameFields& IssuerFields() const { return FIssuerFields; }
  const TNameFields& SubjectFields() const { return FSubjectFields; }
  // Days since 1899-12-30 with the time as a fraction.
  double NotBefore() const { return FNotBefore; }
  double NotAfter() const { return FNotAfter; }
  const TBytes& SignatureAlgorithmOid() const { return FSignatureAlgorithm; }
  const TBytes& SignatureValue() const { return FSignatureValue; }
  const TBytes& PublicKeyAlgorithmOid() const { return FPublicKeyAlgorithm; }
  // The key algorithm code of the subject public key info (0 RSA, 4 DSA,
  // 6 DH, 11 RSA-PSS, 12 RSA-OAEP, 21 EC, 23 and 24 GOST) and the code of
  // the outer signature algorithm; 0x7FFF when absent.
  std::int32_t PublicKeyAlgorithm() const;
  std::int32_t SignatureAlgorithm() const;
  const TBytes& PublicKeyParameters() const { return FPublicKeyParameters; }
  const TBytes& PublicKey() const { return FPublicKey; }
  const TBytes& SubjectPublicKeyInfo() const { return FSubjectPublicKeyInfo; }
  const TBytes& IssuerUniqueId() const { return FIssuerUniqueId; }
  const TBytes& SubjectUniqueId() const { return FSubjectUniqueId; }
  // Every extension as it stood, and those this library reads, read.
  const std::vector<TExtension>& Extensions() const { return FExtensions; }
  const TCertificateExtensions& KnownExtensions() const { return FKnown; }
  // The DER of the subject key identifier extension alone, empty without one.
  TBytes EncodeExtensions() const { return WriteSubjectKeyIdentifier(FKnown); }
  TBytes GetHashSHA1() const;
  TBytes GetHashMD5() const;
  // Same DER size, serial, validity, SHA-1 of the DER, issuer and subject.
  bool Equals(const TX509Certificate& other) const;
  // Issuer equals subject (and the key identifiers agree where both exist).
  bool IsSelfSigned() const;
  bool IsRsaKey() const;
  // Whether the signature over the to-be-signed part verifies with the CA's
  // public key: RSA (PKCS#1 v1.5 and PSS), DSA, ECDSA and GOST R 34.10-2001
  // signatures by keys of the matching algorithm; false on any fault.
  bool VerifySignatureWith(const TX509Certificate& ca) const;
  // Self-signed, and the signature verifies with the certificate's own key.
  bool VerifySelfSignature() const { return IsSelfSigned() && VerifySignatureWith(*this); }

  void SetKeyLink(std::optional<TTokenKeyLink> link) { FKeyLink = link; }
  const std::optional<TTokenKeyLink>& KeyLink() const { return FKeyLink; }
  // True when the certificate is linked to a private key on a token.
  bool PrivateKeyExists() const { return FKeyLink && FKeyLink->IsPrivate; }

  std::string StorageDescription;
  int KeyLocation = 0;

 private:
  void Parse();
  void ReadTbs(const TASN1ConstrainedTag& tbs);
  void ReadExtensions(const TASN1ConstrainedTag& wrapper);
  void ReadPublicKeyInfo(const TASN1ConstrainedTag& info);

  TBytes FDer;
  std::size_t FTbsOffset = 0, FTbsLength = 0;
  int FVersion = 3;
  TBytes FSerial;
  bool FSerialPadded = false;
  TBytes FInnerSignatureAlgorithm;
  asn1::TRelativeDistinguishedName FIssuer, FSubject;
  TNameFields FIssuerFields, FSubjectFields;
  double FNotBefore = 0, FNotAfter = 0;
  TBytes FPublicKeyAlgorithm, FPublicKeyParameters, FPublicKey, FSubjectPublicKeyInfo;
  TBytes FIssuerUniqueId, FSubjectUniqueId;
  std::vector<TExtension> FExtensions;
  TCertificateExtensions FKnown;
  TBytes FSignatureAlgorithm, FSignatureValue;
  std::unique_ptr<asn1::TAlgorithmIdentifier> FSignatureIdentifier, FPublicKeyIdentifier;
  std::optional<TTokenKeyLink> FKeyLink;
};

// The text of a certificate's input form: UTF-16 or 8-bit Base64 is decoded,
// anything else is taken as DER.
TBytes DecodeCertificateInput(std::span<const std::uint8_t> buffer);
// UTCTime or GeneralizedTime text as days since 1899-12-30.
double DecodeAsn1Time(std::uint8_t tag, std::span<const std::uint8_t> text);

}  // namespace token::pki
