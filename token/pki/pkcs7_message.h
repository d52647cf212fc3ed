#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "token/asn1/algorithm_identifier.h"
#include "token/asn1/distinguished_name.h"
#include "token/asn1/pkcs7_attributes.h"
#include "token/pki/cert_storage.h"
#include "token/pki/tree_nodes.h"

namespace token::pki {

// The content types a message can carry; the order is fixed.
enum class TPKCS7ContentKind : std::uint8_t {
  Data,
  SignedData,
  EnvelopedData,
  SignedAndEnvelopedData,
  DigestedData,
  EncryptedData,
  AuthenticatedData,
  CompressedData,
  TimestampedData,
  Other,
};

// The reader's answers: 0, or what was found wrong first.
enum TPKCS7Status : int {
  psOk = 0,
  psNotOneElement = 0x1E01,
  psNoElement = 0x1E02,
  psBadContentInfo = 0x1E03,
  psUnknownContentType = 0x1E04,
  psDataNotOctetString = 0x1E05,
  psBadEnvelopedData = 0x1E06,
  psEnvelopedDataVersion = 0x1E07,
  psBadEncryptedContentInfo = 0x1E08,
  psRecipientInfosNotSet = 0x1E09,
  psBadRecipientInfo = 0x1E0A,
  psRecipientInfoVersion = 0x1E0B,
  psEncryptedKeyNotOctetString = 0x1E0C,
  psBadIssuerAndSerialNumber = 0x1E0D,
  psBadAlgorithmIdentifier = 0x1E0E,
  psBadSignedData = 0x1E0F,
  psSignedDataVersion = 0x1E10,
  psSignerInfosNotConstructed = 0x1E11,
  psSignerInfoVersion = 0x1E12,
  psBadSignerInfo = 0x1E13,
  psBadAttributes = 0x1E15,
  psBadDigestedData = 0x1E16,
  psDigestedDataVersion = 0x1E17,
  psBadEncryptedData = 0x1E18,
  psEncryptedDataVersion = 0x1E19,
  psBadSignedAndEnvelopedData = 0x1E1A,
  psSignedAndEnvelopedDataVersion = 0x1E1B,
  psBadAuthenticatedData = 0x1E1C,
  psAuthenticatedDataVersion = 0x1E1D,
  psBadCompressedData = 0x1E1E,
  psBadCompressedPiece = 0x1E1F,
  psBadTimestampedData = 0x1E20,
  psTimestampedDataVersion = 0x1E21,
};

// A certificate's identifier: issuer and serial number, or a subject key
// identifier.
struct TPKCS7Issuer {
  enum TKind : std::uint8_t { IssuerAndSerialNumber = 0, SubjectKeyIdentifier = 1 };
  asn1::TRelativeDistinguishedName Issuer;
  TBytes SerialNumber;  // the INTEGER content as encoded, leading zero included
  TBytes KeyIdentifier;
  TKind Kind = IssuerAndSerialNumber;
};

// One key-transport recipient.
struct TPKCS7Recipient {
  TPKCS7Issuer RecipientIdentifier;
  TBytes KeyEncryptionAlgorithm;        // OID content
  TBytes KeyEncryptionAlgorithmParams;  // DER of the parameters, empty when absent
  std::shared_ptr<asn1::TAlgorithmIdentifier> KeyEncryptionAlgorithmIdentifier;
  TBytes EncryptedKey;
};

// An EncryptedContentInfo: its content is a list of pieces, in order.
class TPKCS7EncryptedContent {
 public:
  TBytes ContentType;
  TBytes ContentEncryptionAlgorithm;        // OID content
  TBytes ContentEncryptionAlgorithmParams;  // DER of the parameters, empty when absent

  std::int32_t GetCount() const { return static_cast<std::int32_t>(FPieces.size()); }
  // None when the index is outside 0..count-1.
  const asn1::TASN1DataSource* GetPart(std::int32_t index) const;
  void AddPart(const asn1::TASN1DataSource& source);
  TBytes GetData() const;
  std::int64_t GetSize() const;
  void Clear() { FPieces.clear(); }

 private:
  std::vector<asn1::TASN1DataSource> FPieces;
};

// Revocation lists as a message carries them, in order; they are kept, not
// read.
class TMemoryCRLStorage {
 public:
  void Clear() { FLists.clear(); }
  std::int32_t GetCount() const { return static_cast<std::int32_t>(FLists.size()); }
  const TBytes& GetCRL(std::int32_t index) const { return FLists.at(static_cast<std::size_t>(index)); }
  // A CertificateList is a SEQUENCE of three; anything else is refused.
  bool Add(std::span<const std::uint8_t> der);

 private:
  std::vector<TBytes> FLists;
};

struct TPKCS7EnvelopedData {
  std::vector<TPKCS7Recipient> Recipients;
  TPKCS7EncryptedContent EncryptedContent;
  TMemoryCertStorage OriginatorCertificates;
  TMemoryCRLStorage OriginatorCRLs;
  asn1::TPKCS7Attributes UnprotectedAttributes;
};

struct TPKCS7Signer {
  std::int32_t Version = 0;  // 1 or 3
  TPKCS7Issuer Identifier;
  TBytes DigestAlgorithm, DigestAlgorithmParams;
  asn1::TPKCS7Attributes AuthenticatedAttributes, UnauthenticatedAttributes;
  TBytes AuthenticatedAttributesDer;  // as read, its first byte set to 0x31 (what the digest covers)
  TBytes DigestEncryptionAlgorithm, DigestEncryptionAlgorithmParams;
  TBytes EncryptedDigest;
  TBytes SignerInfoDer;
  // Version, identifier, digest algorithm, authenticated attributes,
  // digest-encryption algorithm and encrypted digest, each as read.
  TBytes SignedPartsDer;
};

struct TPKCS7SignedData {
  std::int32_t Version = 0;
  TBytes ContentType;
  std::vector<asn1::TASN1DataSource> Content;
  // The encapsulated content's header bytes before its content bytes, and
  // the end-of-contents bytes after them.
  TBytes ContentPrefix, ContentSuffix;
  TMemoryCertStorage Certificates;
  TBytes CertificatesDer;
  TMemoryCRLStorage CRLs;
  TBytes CRLsDer;
  std::vector<TPKCS7Signer> Signers;
};

struct TPKCS7DigestedData {
  TBytes DigestAlgorithm, DigestAlgorithmParams;
  TBytes ContentType;
  TBytes Content;
  TBytes Digest;
};

struct TPKCS7EncryptedData {
  TPKCS7EncryptedContent EncryptedContent;
};

struct TPKCS7SignedAndEnvelopedData {
  std::vector<TPKCS7Recipient> Recipients;
  TPKCS7EncryptedContent EncryptedContent;
  TMemoryCertStorage Certificates;
  std::vector<TPKCS7Signer> Signers;
};

struct TPKCS7AuthenticatedData {
  std::vector<TPKCS7Recipient> Recipients;
  TBytes MacAlgorithm, MacAlgorithmParams;
  TBytes DigestAlgorithm, DigestAlgorithmParams;
  TBytes ContentType;
  std::vector<asn1::TASN1DataSource> Content;
  asn1::TPKCS7Attributes AuthenticatedAttributes, UnauthenticatedAttributes;
  TBytes Mac;
};

struct TPKCS7CompressedData {
  TBytes ContentType;
  std::vector<asn1::TASN1DataSource> CompressedContent;  // not decompressed
};

struct TPKCS7TimestampAndCRL {
  TBytes TimeStampTokenDer, CRLDer, Der;
};

struct TPKCS7TimestampedData {
  std::string DataUri;
  bool HasMetaData = false;
  bool HashProtected = false;
  std::string FileName, MediaType;
  std::vector<asn1::TASN1DataSource> Content;
  std::vector<TPKCS7TimestampAndCRL> Evidence;
};

// Reads a PKCS#7/CMS message, DER or BER, into one object per content type.
// Enveloped data is what the decryptor uses; the other types are read so
// that a message of another type is recognised.
class TPKCS7Message {
 public:
  TPKCS7Message();
  ~TPKCS7Message();
  TPKCS7Message(const TPKCS7Message&) = delete;
  TPKCS7Message& operator=(const TPKCS7Message&) = delete;

  // Preset by the caller when the input is the content itself, without the
  // ContentInfo around it.
  TPKCS7ContentKind ContentKind = TPKCS7ContentKind::Data;
  bool BareContent = false;
  // An unknown content type is read as Other instead of failing.
  bool AcceptUnknownTypes = true;

  // 0 or a TPKCS7Status. Reads only the first element of the buffer (at
  // most 32 MiB); a message cut short does not parse. Raises for a
  // recipient whose key-encryption algorithm is malformed or unknown.
  int LoadFromBuffer(std::span<const std::uint8_t> buffer);
  // Empties the data content and the other content type.
  void Reset();

  const TBytes& DataContent() const { return FData; }
  const TBytes& OtherContentType() const { return FOtherType; }

  TPKCS7EnvelopedData EnvelopedData;
  TPKCS7SignedData SignedData;
  TPKCS7DigestedData DigestedData;
  TPKCS7EncryptedData EncryptedData;
  TPKCS7SignedAndEnvelopedData SignedAndEnvelopedData;
  TPKCS7AuthenticatedData AuthenticatedData;
  TPKCS7CompressedData CompressedData;
  TPKCS7TimestampedData TimestampedData;

 private:
  class TReader;

  TASN1ConstrainedTag FTree;
  TBytes FData;
  TBytes FOtherType;
};

}  // namespace token::pki
