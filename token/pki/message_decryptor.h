#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>

#include "token/pki/cert_storage.h"
#include "token/pki/content_cipher.h"
#include "token/pki/pkcs7_message.h"
#include "token/pki/x509_certificate.h"

namespace token::crypto {
class TSymmetricKeyMaterial;
}

namespace token::pki {

enum TDecryptStatus : int {
  dsOk = 0,
  dsNotEnveloped = 0x2001,
  dsNoRecipient = 0x2002,
  dsKeyNotUnwrapped = 0x2003,
  dsBufferTooSmall = 0x2004,
  dsContentFailed = 0x2005,
  dsUnreadable = 0x2006,
};

class EMessageError : public asn1::EBaseError {
 public:
  using EBaseError::EBaseError;
};

// The decryption was stopped from the progress handler.
class EMessageUserCancelledError : public EMessageError {
 public:
  EMessageUserCancelledError() : EMessageError("Cancelled by user") {}
};

// A recipient identifier handed to OnCertIDs: a copy of the issuer name and
// the serial number of one recipient; the key identifier stays empty.
struct TPKCS7FakedIssuer : TPKCS7Issuer {};

// Bit numbers of TDecryptionOptions.
enum TDecryptionOption : std::uint8_t {
  doNoOuterContentInfo = 0,  // the input is a bare EnvelopedData, no ContentInfo around it
};

class TDecryptionOptions {
 public:
  constexpr TDecryptionOptions() = default;
  constexpr TDecryptionOptions(std::initializer_list<TDecryptionOption> options) {
    for (TDecryptionOption option : options) Include(option);
  }
  constexpr bool Contains(TDecryptionOption option) const { return (FBits >> option) & 1u; }
  constexpr void Include(TDecryptionOption option) { FBits |= 1u << option; }
  constexpr void Exclude(TDecryptionOption option) { FBits &= ~(1u << option); }

 private:
  std::uint32_t FBits = 0;
};

class TMessageProcessor;
// Plaintext bytes so far of the total content; setting cancel stops.
using TDecryptProgress =
    std::function<void(TMessageProcessor& sender, std::int64_t total, std::int64_t current, bool& cancel)>;
class TMessageDecryptor;
// The recipients of each message read, before any certificate is looked at.
using TCertIDsEvent = std::function<void(TMessageDecryptor& sender, const std::vector<TPKCS7FakedIssuer>& recipients)>;

// What every message processor shares: the provider manager its
// cryptography runs under, the progress event, and the two ways of
// unwrapping a recipient's content key with a certificate's key.
class TMessageProcessor {
 public:
  virtual ~TMessageProcessor() = default;
  // Where public-key cryptos and content ciphers come from; none is the
  // default manager.
  crypto::TCustomCryptoProviderManager* CryptoProviderManager = nullptr;
  TDecryptProgress OnProgress;

  // RSA PKCS#1 v1.5 or OAEP key transport, on the provider that holds the
  // key, or GOST R 34.10-2001 key transport (RFC 4490), with the
  // certificate's key material; nothing for any other algorithm, a malformed
  // transport structure or a key that does not unwrap. Errors of the GOST
  // unwrap itself (a MAC that does not match) are raised.
  virtual std::optional<TBytes> DecryptKeyByAlgorithm(const TX509Certificate& certificate,
                                                      const TPKCS7Recipient& recipient);
  // The public-key crypto that the factory makes for the recipient's
  // key-encryption algorithm unwraps the key straight into a key of the
  // message's content algorithm on the provider that holds the certificate's
  // key; none when there is no such crypto, the unwrap fails or the result
  // is not a symmetric key.
  std::unique_ptr<crypto::TSymmetricKeyMaterial> DecryptKeyByFactory(const TX509Certificate& certificate,
                                                                     const TPKCS7Recipient& recipient,
                                                                     const TPKCS7Message& message);

 private:
  std::optional<TBytes> DecryptRSAKey(const TX509Certificate& certificate, const TPKCS7Recipient& recipient);
  std::optional<TBytes> DecryptGostKey(const TX509Certificate& certificate, const TPKCS7Recipient& recipient);
};

// Decrypts enveloped data: finds the first recipient that a certificate with
// a private key names, has its key unwrapped and decrypts the content.
class TMessageDecryptor : public TMessageProcessor {
 public:
  static constexpr std::size_t kChunk = 0x8000;

  TBaseCertStorage* CertStorage = nullptr;
  TDecryptionOptions DecryptionOptions;
  TCertIDsEvent OnCertIDs;

  // With outSize below the input size (0 is the usual query) it answers
  // 0x2004 and the input size, which always suffices. Otherwise the output
  // gets the plaintext and outSize its length. Raises what the message
  // reader raises for a recipient's unknown key-encryption algorithm.
  int Decrypt(std::span<const std::uint8_t> input, std::uint8_t* output, std::size_t& outSize);

  int UsedCertificateIndex() const { return FUsedCertificateIndex; }
  // The recipients of the last message read, in message order.
  const std::vector<TPKCS7FakedIssuer>& CertIDs() const { return FCertIDs; }
  // The algorithm code and key length in bits of the last message that
  // reached content decryption; 0xFFFF and 0 before the first.
  std::int32_t ContentAlgorithm() const { return FContentAlgorithm; }
  std::int32_t ContentKeyBits() const { return FContentKeyBits; }
  // The last message's originator certificates (those that parse) and
  // revocation lists; they take no part in the recipient search.
  TMemoryCertStorage& OriginatorCertificates() { return FOriginatorCertificates; }
  const TMemoryCRLStorage& OriginatorCRLs() const { return FOriginatorCrls; }
  const asn1::TPKCS7Attributes& UnprotectedAttributes() const { return FUnprotectedAttributes; }

 private:
  // The first certificate from the position on, with a private key, that a
  // recipient names; recipients in message order come first.
  struct TCandidate {
    int Position = -1;
    const TPKCS7Recipient* Recipient = nullptr;
  };
  TCandidate FindCandidate(const TPKCS7EnvelopedData& enveloped, int position) const;
  void ReadRecipients(TPKCS7EnvelopedData& enveloped);
  bool DecryptContent(const TPKCS7EncryptedContent& content, std::unique_ptr<crypto::TSymmetricKeyMaterial> key,
                      std::uint8_t* output, std::size_t& outSize);

  int FUsedCertificateIndex = -1;
  std::int32_t FContentAlgorithm = 0xFFFF;
  std::int32_t FContentKeyBits = 0;
  TMemoryCertStorage FOriginatorCertificates;
  TMemoryCRLStorage FOriginatorCrls;
  asn1::TPKCS7Attributes FUnprotectedAttributes;
  std::vector<TPKCS7FakedIssuer> FCertIDs;
};

// Whether the certificate is the one a recipient names.
bool CertificateMatches(const TX509Certificate& certificate, const TPKCS7Issuer& recipient);

}  // namespace token::pki
