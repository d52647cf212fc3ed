/*
 * Decrypts an enveloped-data message with a private key from the certificate storage. Decrypt
 * parses the message, reports the recipients, then walks certificates that match a recipient until
 * one yields the content key. For each it tries DecryptKeyByAlgorithm, which has its own GOST and
 * RSA paths, and then DecryptKeyByFactory. The key goes to DecryptContent, which streams the
 * content through a cipher into the caller's buffer. Status codes tell the stages apart: standard
 * exceptions in the key and content steps are turned into them.
 */
#include "token/pki/message_decryptor.h"

#include <algorithm>
#include <cstring>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/algorithm_identifier.h"
#include "token/crypto/dl_public_key_crypto.h"
#include "token/crypto/public_key_crypto.h"
#include "token/crypto/symmetric_crypto.h"
#include "token/pki/content_cipher.h"
#include "token/pki/tree_nodes.h"

namespace token::pki {

bool CertificateMatches(const TX509Certificate& certificate, const TPKCS7Issuer& recipient) {
  switch (recipient.Kind) {
    case TPKCS7Issuer::IssuerAndSerialNumber:
      return asn1::RDNEquals(certificate.IssuerName(), recipient.Issuer) &&
             certificate.SerialNumberEquals(recipient.SerialNumber);
    case TPKCS7Issuer::SubjectKeyIdentifier: {
      const TBytes& identifier = certificate.KnownExtensions().SubjectKeyIdentifier.KeyIdentifier;
      // Without the emptiness test, a certificate lacking the extension would match a recipient
      // whose identifier is empty.
      return !identifier.empty() && identifier == recipient.KeyIdentifier;
    }
  }
  return false;
}

void TMessageDecryptor::ReadRecipients(TPKCS7EnvelopedData& enveloped) {
  FCertIDs.clear();
  for (const TPKCS7Recipient& recipient : enveloped.Recipients) {
    TPKCS7FakedIssuer& id = FCertIDs.emplace_back();
    id.Issuer.Assign(&recipient.RecipientIdentifier.Issuer);
    id.SerialNumber = recipient.RecipientIdentifier.SerialNumber;
  }
  // The handler gets the full list of recipients, but runs before the originator data is copied.
  // Decrypt looks at CertStorage only afterwards, so it may still be set in the handler.
  if (OnCertIDs) OnCertIDs(*this, FCertIDs);
  TMemoryCertStorage& originators = enveloped.OriginatorCertificates;
  for (int i = 0; i < originators.GetCount(); ++i) FOriginatorCertificates.Add(originators.GetCertificate(i), true);
  for (std::int32_t i = 0; i < enveloped.OriginatorCRLs.GetCount(); ++i)
    FOriginatorCrls.Add(enveloped.OriginatorCRLs.GetCRL(i));
  enveloped.UnprotectedAttributes.CopyTo(&FUnprotectedAttributes);
}

// Returns the first pair of recipient and certificate at or after position; the outer loop makes
// recipient order win. With recipients R1, R2 and a storage where certificate 0 fits R2 and 1 fits
// R1, position 0 gives certificate 1 with R1. The pointer refers into enveloped, which must
// outlive the result. A null Recipient means no match.
TMessageDecryptor::TCandidate TMessageDecryptor::FindCandidate(const TPKCS7EnvelopedData& enveloped,
                                                               int position) const {
  for (const TPKCS7Recipient& recipient : enveloped.Recipients) {
    for (int i = position; i < CertStorage->GetCount(); ++i) {
      TX509Certificate& certificate = CertStorage->GetCertificate(i);
      if (certificate.PrivateKeyExists() && CertificateMatches(certificate, recipient.RecipientIdentifier))
        return {i, &recipient};
    }
  }
  return {};
}

int TMessageDecryptor::Decrypt(std::span<const std::uint8_t> input, std::uint8_t* output, std::size_t& outSize) {
  // The index stays -1 unless the whole decryption succeeds.
  FUsedCertificateIndex = -1;
  FOriginatorCertificates.Clear();
  FOriginatorCrls.Clear();
  FUnprotectedAttributes.SetCount(0);
  TPKCS7Message message;
  if (DecryptionOptions.Contains(doNoOuterContentInfo)) {
    // A bare message has no outer OID to tell its type, so the kind is set before loading.
    message.BareContent = true;
    message.ContentKind = TPKCS7ContentKind::EnvelopedData;
  }
  if (message.LoadFromBuffer(input) != psOk) return dsUnreadable;
  if (message.ContentKind != TPKCS7ContentKind::EnvelopedData) return dsNotEnveloped;
  // A null output or a buffer smaller than the whole input only asks for the size: with 1000 input
  // bytes and room for 900, outSize becomes 1000. The input size is an upper bound for the
  // plaintext. This comes before ReadRecipients, so OnCertIDs does not fire for a size query.
  if (outSize < input.size() || !output) {
    outSize = input.size();
    return dsBufferTooSmall;
  }
  TPKCS7EnvelopedData& enveloped = message.EnvelopedData;
  ReadRecipients(enveloped);
  if (!CertStorage) return dsNoRecipient;

  // Each round takes one certificate; position moves past the one that failed, so the loop ends at
  // the latest after the last certificate.
  for (int position = 0;;) {
    const TCandidate candidate = FindCandidate(enveloped, position);
    if (!candidate.Recipient) return dsNoRecipient;
    const TX509Certificate& certificate = CertStorage->GetCertificate(candidate.Position);
    std::unique_ptr<crypto::TSymmetricKeyMaterial> key;
    try {
      // When this way gives nothing, the factory's is tried.
      std::optional<TBytes> bytes = DecryptKeyByAlgorithm(certificate, *candidate.Recipient);
      if (bytes) {
        key = std::make_unique<crypto::TSymmetricKeyMaterial>();
        key->SetKey(*bytes);
        // Overwrites the local copy of the content key now that key has been set from it.
        std::ranges::fill(*bytes, 0);
      }
    } catch (const std::exception&) {
      // SetKey may have raised after key was created; a half-set key would keep the factory from
      // being tried.
      key.reset();
    }
    if (!key) key = DecryptKeyByFactory(certificate, *candidate.Recipient, message);
    if (!key) {
      position = candidate.Position + 1;
      if (position < CertStorage->GetCount()) continue;
      return dsKeyNotUnwrapped;
    }
    // A failure here is final: a key was obtained, so no further certificate is tried.
    if (!DecryptContent(enveloped.EncryptedContent, std::move(key), output, outSize)) return dsContentFailed;
    FUsedCertificateIndex = candidate.Position;
    return dsOk;
  }
}

namespace {

// The values of a GostR3410-KeyTransport (RFC 4490) that the unwrap needs.
struct TGostKeyTransport {
  TBytes EncryptedKey, MAC, EphemeralKey, UKM;
};

// Reads the recipient's encrypted key as a GOST key transport whose
// ephemeral key has the parameter sets of the recipient's algorithm; nothing
// when any part of the structure differs.
std::optional<TGostKeyTransport> ReadGostKeyTransport(const TPKCS7Recipient& recipient) {
  const auto* expected =
      dynamic_cast<const asn1::TGOST3410AlgorithmIdentifier*>(recipient.KeyEncryptionAlgorithmIdentifier.get());
  if (!expected) return std::nullopt;
  asn1::TASN1ConstrainedTag root;
  if (recipient.EncryptedKey.empty() || !root.LoadFromBuffer(recipient.EncryptedKey) || !root.IsComplete() ||
      root.GetCount() != 1)
    return std::nullopt;
  // Expected shape: a SEQUENCE of the session key (encrypted key, MAC, optional third element that
  // is not read) and a [0] with an OID, a [0] holding the ephemeral public key, and the UKM.
  const asn1::TASN1ConstrainedTag* transport = ConstructedAt(root, 0, kTagSequence);
  if (!transport || transport->GetCount() != 2) return std::nullopt;
  const asn1::TASN1ConstrainedTag* sessionKey = ConstructedAt(*transport, 0, kTagSequence);
  const asn1::TASN1ConstrainedTag* parameters = ConstructedAt(*transport, 1, 0xA0);
  if (!sessionKey || !parameters || sessionKey->GetCount() < 2 || sessionKey->GetCount() > 3 ||
      parameters->GetCount() != 3)
    return std::nullopt;
  const asn1::TASN1SimpleTag* encryptedKey = SimpleAt(*sessionKey, 0, kTagOctetString);
  const asn1::TASN1SimpleTag* mac = SimpleAt(*sessionKey, 1, kTagOctetString);
  const asn1::TASN1ConstrainedTag* ephemeral = ConstructedAt(*parameters, 1, 0xA0);
  const asn1::TASN1SimpleTag* ukm = SimpleAt(*parameters, 2, kTagOctetString);
  if (!encryptedKey || !mac || !SimpleAt(*parameters, 0, kTagOid) || !ephemeral || !ukm || ephemeral->GetCount() != 2)
    return std::nullopt;
  const asn1::TASN1ConstrainedTag* ephemeralAlgorithm = ConstructedAt(*ephemeral, 0, kTagSequence);
  const asn1::TASN1SimpleTag* bits = SimpleAt(*ephemeral, 1, kTagBitString);
  if (!ephemeralAlgorithm || !bits) return std::nullopt;
  const std::unique_ptr<asn1::TAlgorithmIdentifier> identifier =
      asn1::TAlgorithmIdentifier::NewFromTag(*ephemeralAlgorithm);
  const auto* gost = dynamic_cast<const asn1::TGOST3410AlgorithmIdentifier*>(identifier.get());
  if (!gost || gost->KeyParametersOID != expected->KeyParametersOID ||
      gost->DigestParametersOID != expected->DigestParametersOID ||
      gost->CipherParametersOID != expected->CipherParametersOID)
    return std::nullopt;
  // The BIT STRING holds the OCTET STRING of the point behind its count of
  // unused bits, which is zero.
  std::span<const std::uint8_t> point(bits->GetContent());
  while (!point.empty() && point.front() == 0) point = point.subspan(1);
  asn1::TASN1ConstrainedTag pointRoot;
  if (point.empty() || !pointRoot.LoadFromBuffer(point) || !pointRoot.IsComplete() || pointRoot.GetCount() != 1)
    return std::nullopt;
  const asn1::TASN1SimpleTag* key = pointRoot.GetSimple(0);
  if (!key || key->GetIsConstrained() || key->GetContent().size() != 64) return std::nullopt;
  return TGostKeyTransport{encryptedKey->GetContent(), mac->GetContent(), key->GetContent(), ukm->GetContent()};
}

// The size query, then the unwrap into a buffer of that size; nothing when
// no key bytes come out.
std::optional<TBytes> UnwrapWith(crypto::TPublicKeyCrypto& crypto, const TBytes& wrapped) {
  std::int32_t size = 0;
  crypto.Decrypt(wrapped.data(), static_cast<std::int32_t>(wrapped.size()), nullptr, size);
  // At least one byte, so that key.data() is a real buffer and the second call is not taken for
  // another size query.
  TBytes key(static_cast<std::size_t>(std::max(size, 1)));
  size = static_cast<std::int32_t>(key.size());
  crypto.Decrypt(wrapped.data(), static_cast<std::int32_t>(wrapped.size()), key.data(), size);
  // The query may report more than the key needs: a report of 256 and then of 32 leaves a 32-byte
  // key.
  key.resize(static_cast<std::size_t>(std::max(size, 0)));
  if (key.empty()) return std::nullopt;
  return key;
}

}  // namespace

// Handles GOST and RSA key transport itself; other schemes also go to DecryptRSAKey, which refuses
// them with nullopt, and Decrypt then turns to the factory.
std::optional<TBytes> TMessageProcessor::DecryptKeyByAlgorithm(const TX509Certificate& certificate,
                                                               const TPKCS7Recipient& recipient) {
  const std::int32_t scheme = asn1::PublicKeyAlgorithmByOID(recipient.KeyEncryptionAlgorithm);
  if (!certificate.KeyMaterial()) return std::nullopt;
  if (scheme == asn1::alg::CertGOST3410_2001) return DecryptGostKey(certificate, recipient);
  return DecryptRSAKey(certificate, recipient);
}

// Only the parsing is guarded here. Exceptions from the crypto calls pass to Decrypt, which
// catches them and tries the factory as it does for nullopt.
std::optional<TBytes> TMessageProcessor::DecryptGostKey(const TX509Certificate& certificate,
                                                        const TPKCS7Recipient& recipient) {
  std::optional<TGostKeyTransport> transport;
  try {
    transport = ReadGostKeyTransport(recipient);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!transport) return std::nullopt;
  // The key agreement and the unwrap's MAC check happen here; a wrong key
  // or an altered transport value raises from the crypto.
  crypto::TGOST2001PublicKeyCrypto gost;
  gost.SetKeyMaterial(certificate.KeyMaterial().get());
  gost.SetEphemeralKey(transport->EphemeralKey);
  gost.SetUKM(transport->UKM);
  gost.SetCEKMAC(transport->MAC);
  return UnwrapWith(gost, transport->EncryptedKey);
}

std::optional<TBytes> TMessageProcessor::DecryptRSAKey(const TX509Certificate& certificate,
                                                       const TPKCS7Recipient& recipient) {
  // The RSA crypto has the provider that holds the key decrypt it (through a
  // clone of the key on that provider), so a token key stays on the token.
  // Only RSA key transport is taken; OAEP reaches the provider as OAEP, with
  // the crypto's default hash and mask function.
  const std::int32_t scheme = asn1::PublicKeyAlgorithmByOID(recipient.KeyEncryptionAlgorithm);
  if (scheme != asn1::alg::CertRSA && scheme != asn1::alg::CertRSAOAEP) return std::nullopt;
  try {
    crypto::TRSAKeyMaterial material(CryptoProviderManager, nullptr);
    material.Assign(*certificate.KeyMaterial());
    crypto::TRSAPublicKeyCrypto rsa(CryptoProviderManager, nullptr);
    if (scheme == asn1::alg::CertRSAOAEP) rsa.SetCryptoType(1);
    rsa.SetKeyMaterial(&material);
    return UnwrapWith(rsa, recipient.EncryptedKey);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The fallback when DecryptKeyByAlgorithm gave no key. DecryptKey returns finished key material
// rather than bytes, which is why the content algorithm and its parameters are passed along. Null
// means no key: no crypto for the OID, no key material in the certificate, or a call that raised.
std::unique_ptr<crypto::TSymmetricKeyMaterial> TMessageProcessor::DecryptKeyByFactory(
    const TX509Certificate& certificate, const TPKCS7Recipient& recipient, const TPKCS7Message& message) {
  try {
    std::unique_ptr<crypto::TPublicKeyCrypto> crypto = crypto::TPublicKeyCryptoFactory(nullptr, CryptoProviderManager)
                                                           .CreateInstance(recipient.KeyEncryptionAlgorithm);
    if (!crypto || !certificate.KeyMaterial()) return nullptr;
    crypto->SetKeyMaterial(certificate.KeyMaterial().get());
    const TPKCS7EncryptedContent& content = message.EnvelopedData.EncryptedContent;
    return crypto->DecryptKey(recipient.EncryptedKey, content.ContentEncryptionAlgorithm,
                              content.ContentEncryptionAlgorithmParams);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Takes outSize as the room in output and sets it to the plaintext length on success alone. After
// a failure output may already hold the plaintext of earlier chunks, so callers must go by the
// return value. The key must not be null.
bool TMessageDecryptor::DecryptContent(const TPKCS7EncryptedContent& content,
                                       std::unique_ptr<crypto::TSymmetricKeyMaterial> key, std::uint8_t* output,
                                       std::size_t& outSize) {
  FContentAlgorithm = asn1::AlgorithmByOID(content.ContentEncryptionAlgorithm);
  // Read before the key is moved into the cipher below.
  FContentKeyBits = key->GetBits();
  try {
    std::unique_ptr<TContentCipher> cipher =
        MakeContentCipher(content.ContentEncryptionAlgorithm, std::move(key), content.ContentEncryptionAlgorithmParams,
                          CryptoProviderManager);
    if (!cipher) return false;
    // The host's handler hears the cipher's own reports (its update and final
    // steps make none; only its one-shot calls do) and one after every chunk,
    // always with this decryptor as the sender.
    auto report = [this](std::int64_t all, std::int64_t current) {
      // A handler that leaves cancel alone, or no handler, lets the work go on; returning false
      // tells the cipher or the loop below to stop.
      bool cancel = false;
      if (OnProgress) OnProgress(*this, all, current, cancel);
      return !cancel;
    };
    cipher->SetProgress(report);
    const std::size_t room = outSize;
    std::size_t written = 0;
    const std::int64_t total = content.GetSize();
    TBytes chunk(kChunk);
    TBytes work;
    work.reserve(kChunk + 64);
    auto append = [&] {
      // The plaintext is never longer than the ciphertext, which lies inside
      // the input; the check keeps a broken cipher from overrunning.
      if (work.size() > room - written) throw std::runtime_error("Output buffer is too small");
      if (!work.empty()) std::memcpy(output + written, work.data(), work.size());
      written += work.size();
      work.clear();
    };
    // All parts run through one cipher without a reset, so a cipher block may straddle two parts.
    for (std::int32_t p = 0; p < content.GetCount(); ++p) {
      const asn1::TASN1DataSource& part = *content.GetPart(p);
      for (std::int64_t at = 0; at < part.GetSize();) {
        const std::int32_t read = part.Read(chunk.data(), static_cast<std::int32_t>(kChunk), at);
        at += read;
        cipher->Update(std::span<const std::uint8_t>(chunk).first(static_cast<std::size_t>(read)), work);
        append();
        // Cancelling leaves by exception, which skips Final and leaves outSize as it was.
        if (!report(total, static_cast<std::int64_t>(written))) throw EMessageUserCancelledError();
      }
    }
    // Final may bring out bytes the cipher held back, so they are appended before outSize is set.
    cipher->Final(work);
    append();
    outSize = written;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace token::pki
