#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "token/pki/der_element.h"
#include "token/pki/x509_certificate.h"

namespace token::pki {

// A key-transport recipient of an enveloped-data message.
struct TRecipient {
  enum class TKind { IssuerAndSerialNumber, SubjectKeyIdentifier };
  TKind Kind = TKind::IssuerAndSerialNumber;
  std::vector<TNameEntry> Issuer;
  TBytes Serial;  // the INTEGER content as it stands
  TBytes KeyIdentifier;
  TBytes KeyEncryptionAlgorithm;  // OID content
  TBytes EncryptedKey;
};

// What decryption needs of an EnvelopedData message. The encrypted content
// stays in the caller's buffer: its parts are views, in order.
struct TEnvelopedData {
  std::vector<TRecipient> Recipients;
  TBytes ContentType;
  TBytes ContentAlgorithm;                          // OID content
  std::span<const std::uint8_t> ContentParameters;  // DER of the parameters, empty when absent
  std::vector<std::span<const std::uint8_t>> ContentParts;
  // The originator information: the DER of each X.509 certificate and of
  // each revocation list it carries.
  std::vector<TBytes> OriginatorCertificates;
  std::vector<TBytes> OriginatorCrls;
  std::size_t ContentSize() const;
};

enum TMessageStatus : int {
  msOk = 0,
  msNotEnveloped = 0x2001,
  msUnreadable = 0x2006,
};

// The largest message read: 32 MiB, so that a message, its text and its
// plaintext fit a 32-bit process several times over.
inline constexpr std::size_t kMaxMessageSize = 0x2000000;

// Reads a ContentInfo (or, with bare, an EnvelopedData without it), DER or
// streamed BER. A message that is cut short or malformed is unreadable; one
// of another content type is not enveloped. Above kMaxMessageSize nothing is
// read: the message is unreadable.
int ReadEnvelopedData(std::span<const std::uint8_t> input, bool bare, TEnvelopedData& message);

}  // namespace token::pki
