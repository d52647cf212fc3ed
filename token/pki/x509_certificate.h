#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "token/crypto/public_key_material.h"
#include "token/pki/certificate_extensions.h"
#include "token/asn1/algorithm_identifier.h"
#include "token/pki/name.h"
#include "token/pki/tree_nodes.h"

namespace token::crypto {
class TCustomCryptoProvider;
class TCustomCryptoProviderManager;
class TPublicKeyMaterial;
}  // namespace token::crypto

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

// A certificate's subject public key as it stood: the algorithm identifier,
// the BIT STRING's content with its unused-bits byte, and the whole
// SubjectPublicKeyInfo.
class TSubjectPublicKeyInfo {
 public:
  std::unique_ptr<asn1::TAlgorithmIdentifier> Algorithm;
  TBytes PublicKeyBits;
  TBytes Der;
  // The complete DER of the algorithm's parameters element, empty without one.
  TBytes Parameters;

  void Clear();
  // Reads the SEQUENCE { AlgorithmIdentifier, BIT STRING } of a certificate
  // whose DER is given; raises ECertificateError "Invalid certificate data"
  // for any fault, also an algorithm the identifiers do not know.
  void Read(const TASN1ConstrainedTag& info, std::span<const std::uint8_t> der);
  // The key algorithm code (0 RSA, 4 DSA, 6 DH, 11 RSA-PSS, 12 RSA-OAEP,
  // 21 EC, 23 and 24 GOST); 0x7FFF without an identifier.
  std::int32_t AlgorithmCode() const;
  // The public key: the BIT STRING's content after its unused-bits byte.
  std::span<const std::uint8_t> PublicKey() const;
};

// The to-be-signed part's own fields; the names and extensions are the
// certificate's.
struct TTBSCertificate {
  int Version = 3;
  TBytes SerialNumber;
  std::unique_ptr<asn1::TAlgorithmIdentifier> Signature;
  // Days since 1899-12-30 with the time as a fraction.
  double NotBefore = 0, NotAfter = 0;
  TSubjectPublicKeyInfo SubjectPublicKeyInfo;
  TBytes IssuerUniqueID, SubjectUniqueID;

  void Reset();
};

// One X.509 certificate: its DER and the fields of its to-be-signed part.
class TX509Certificate {
 public:
  static constexpr std::size_t kMaxSize = 0x8000;

  TX509Certificate();
  ~TX509Certificate();
  // Copies go through CloneTo, which decides about the private key.
  TX509Certificate(const TX509Certificate&) = delete;
  TX509Certificate& operator=(const TX509Certificate&) = delete;
  TX509Certificate(TX509Certificate&&) noexcept;
  TX509Certificate& operator=(TX509Certificate&&) noexcept;

  // Where the key material of the next load lives; none is the defaults.
  crypto::TCustomCryptoProvider* CryptoProvider = nullptr;
  crypto::TCustomCryptoProviderManager* CryptoProviderManager = nullptr;

  // DER, or its Base64 text in 8-bit or UTF-16 form. Raises EX509Error above
  // 32768 bytes of DER and ECertificateError for any structural fault.
  void LoadFromBuffer(std::span<const std::uint8_t> buffer);
  void Clear();
  // Loads this certificate into the destination; the key link and the
  // private part of the key material go along only with copyPrivateKey.
  void CloneTo(TX509Certificate& destination, bool copyPrivateKey) const;
  // Drops the key material's private part, then loads the buffer (DER, or
  // Base64 text in either width) as the new one; an empty buffer only drops
  // it. Nothing without key material.
  void LoadKeyFromBuffer(std::span<const std::uint8_t> buffer);
  // The public key of the subject public key info on the certificate's
  // provider (RSA, DSA, EC, DH and GOST R 34.10-2001 keys); none for other
  // algorithms or a key that the provider refuses.
  const std::shared_ptr<crypto::TPublicKeyMaterial>& KeyMaterial() const { return FKeyMaterial; }
  bool GetPrivateKeyExtractable() const;

  const TBytes& Der() const { return FDer; }
  // Copies the DER when size is at least its length; size becomes that
  // length either way (0 asks for it) and the answer is whether it copied.
  bool SaveToBuffer(std::uint8_t* buffer, std::size_t& size) const;
  void SaveToStream(std::ostream& stream) const;
  std::span<const std::uint8_t> TbsBytes() const;
  const TTBSCertificate& Tbs() const { return FTbs; }
  int Version() const { return FTbs.Version; }
  // As kept: with the zero byte put in front of a serial whose first byte is
  // 0x80 or above.
  const TBytes& GetSerialNumber() const { return FTbs.SerialNumber; }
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
  double NotBefore() const { return FTbs.NotBefore; }
  double NotAfter() const { return FTbs.NotAfter; }
  const TBytes& SignatureAlgorithmOid() const { return FSignatureAlgorithm; }
  const TBytes& SignatureValue() const { return FSignatureValue; }
  // The key algorithm code of the subject public key info (0 RSA, 4 DSA,
  // 6 DH, 11 RSA-PSS, 12 RSA-OAEP, 21 EC, 23 and 24 GOST) and the code of
  // the outer signature algorithm; 0x7FFF when absent.
  std::int32_t PublicKeyAlgorithm() const;
  std::int32_t SignatureAlgorithm() const;
  const TBytes& PublicKeyParameters() const { return FTbs.SubjectPublicKeyInfo.Parameters; }
  TBytes PublicKey() const {
    std::span<const std::uint8_t> key = FTbs.SubjectPublicKeyInfo.PublicKey();
    return TBytes(key.begin(), key.end());
  }
  const TBytes& SubjectPublicKeyInfo() const { return FTbs.SubjectPublicKeyInfo.Der; }
  const TBytes& IssuerUniqueId() const { return FTbs.IssuerUniqueID; }
  const TBytes& SubjectUniqueId() const { return FTbs.SubjectUniqueID; }
  // Every extension as it stood, and those this library reads, read.
  const std::vector<TExtension>& Extensions() const { return FExtensions; }
  const TCertificateExtensions& KnownExtensions() const { return FKnown; }
  // The DER of the subject key identifier extension alone, empty without one.
  TBytes EncodeExtensions() const { return TExtensionWriter(FKnown).WriteSubjectKeyIdentifier(); }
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
  // True when the certificate is linked to a private key on a token, or its
  // key material holds the private part.
  bool PrivateKeyExists() const;
  // Replaces the key material that the load built by the certificate's key
  // on the crypto provider that holds it, as the storage that links the key
  // sets it: operations with it run there, so a token's key stays on the
  // token. Copies of the certificate do not share it.
  void SetKeyMaterial(std::shared_ptr<crypto::TPublicKeyMaterial> material) { FKeyMaterial = std::move(material); }

  std::string StorageDescription;
  int KeyLocation = 0;

 private:
  void Parse();
  void ReadTbs(const TASN1ConstrainedTag& tbs);
  void ReadExtensions(const TASN1ConstrainedTag& wrapper);
  void BuildKeyMaterial();

  TBytes FDer;
  std::size_t FTbsOffset = 0, FTbsLength = 0;
  TTBSCertificate FTbs;
  bool FSerialPadded = false;
  asn1::TRelativeDistinguishedName FIssuer, FSubject;
  TNameFields FIssuerFields, FSubjectFields;
  std::vector<TExtension> FExtensions;
  TCertificateExtensions FKnown;
  TBytes FSignatureAlgorithm, FSignatureValue;
  std::unique_ptr<asn1::TAlgorithmIdentifier> FSignatureIdentifier;
  std::optional<TTokenKeyLink> FKeyLink;
  std::shared_ptr<crypto::TPublicKeyMaterial> FKeyMaterial;
};

// The text of a certificate's input form: UTF-16 or 8-bit Base64 is decoded,
// anything else is taken as DER.
TBytes DecodeCertificateInput(std::span<const std::uint8_t> buffer);
// UTCTime or GeneralizedTime text as days since 1899-12-30.
double DecodeAsn1Time(std::uint8_t tag, std::span<const std::uint8_t> text);

}  // namespace token::pki
