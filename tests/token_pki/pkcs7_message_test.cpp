/*
 * Checks that TPKCS7Message turns CMS bytes into the right content kind and fields, and a broken
 * structure into the right result code. Input is either a stored message or one put together here
 * from small DER helpers, which lets a test change a single part. Several expected values are
 * worked out a second way, by a digest, a decryption or a signature check. LoadFromBuffer answers
 * psOk or a fault code, but an unknown key-encryption algorithm leaves it as an exception. The
 * options BareContent and AcceptUnknownTypes are set before the load they are to affect.
 */
#include "token/pki/pkcs7_message.h"

#include <gtest/gtest.h>

#include "base/hex.h"
#include "crypto/sha1.h"
#include "tests/support/test_data.h"
#include "token/asn1/der_encoding.h"
#include "token/asn1/oid.h"
#include "token/crypto/public_key_crypto.h"
#include "token/pki/content_cipher.h"

namespace token::pki {
namespace {

using asn1::EncodeASN1Element;
using asn1::EncodeASN1OID;
using asn1::EncodeASN1Sequence;
using asn1::EncodeASN1Set;
using asn1::OidFromText;

// What make-content-types.sh sealed in every message of another type.
constexpr const char* kText = "Content of another type.\r\n";

TBytes Fixture(const std::string& name) { return test_support::ReadTestData("token_pki/" + name); }
TBytes Bytes(const std::string& text) { return TBytes(text.begin(), text.end()); }
// Content is held as a list of pieces, since a streamed message may split it over several OCTET
// STRINGs. Comparing it with one text needs the pieces put together in order; an empty list gives
// empty bytes.
TBytes Joined(const std::vector<asn1::TASN1DataSource>& pieces) {
  TBytes joined;
  for (const auto& piece : pieces) joined.insert(joined.end(), piece.GetData().begin(), piece.GetData().end());
  return joined;
}
// One content byte, so values up to 127 come out as meant; from 128 on, DER would read the byte as
// negative.
TBytes Integer(std::uint8_t value) { return EncodeASN1Element(0x02, TBytes{value}); }
// SEQUENCE { type OID, [0] content }. The [0] tag is explicit, so content has to be a complete
// encoded element with its own tag and length.
TBytes ContentInfo(const char* type, const TBytes& content) {
  return EncodeASN1Sequence({EncodeASN1OID(OidFromText(type)), EncodeASN1Element(0xA0, content)});
}
// The whole element with tag and length, for building messages. The reader's fields hold the bare
// OID bytes, so they are compared with OidFromText instead.
TBytes Oid(const char* dotted) { return EncodeASN1OID(OidFromText(dotted)); }

const char* const kSigned = "1.2.840.113549.1.7.2";
const char* const kEnveloped = "1.2.840.113549.1.7.3";
const char* const kDigested = "1.2.840.113549.1.7.5";
const char* const kAuthenticated = "1.2.840.113549.1.9.16.1.2";
const char* const kTimestamped = "1.2.840.113549.1.9.16.1.31";

TEST(PKCS7Message, ReadsWhatOpenSslWrote) {
  TPKCS7Message data;
  ASSERT_EQ(data.LoadFromBuffer(Fixture("type_data.der")), psOk);
  EXPECT_EQ(data.ContentKind, TPKCS7ContentKind::Data);
  EXPECT_EQ(data.DataContent(), Bytes(kText));

  TPKCS7Message digested;
  ASSERT_EQ(digested.LoadFromBuffer(Fixture("type_digested.der")), psOk);
  EXPECT_EQ(digested.ContentKind, TPKCS7ContentKind::DigestedData);
  EXPECT_EQ(digested.DigestedData.Content, Bytes(kText));
  // The leading :: is needed: inside token::pki a plain crypto means token::crypto, which is used
  // further down. The digest covers the text alone, not the tag and length of its OCTET STRING.
  const auto digest = ::crypto::Sha1(Bytes(kText));
  EXPECT_EQ(digested.DigestedData.Digest, TBytes(digest.begin(), digest.end()));
  EXPECT_EQ(digested.DigestedData.DigestAlgorithm, asn1::oid::Sha1);

  // The encrypted content opens with the secret key openssl was given.
  TPKCS7Message encrypted;
  ASSERT_EQ(encrypted.LoadFromBuffer(Fixture("type_encrypted.der")), psOk);
  EXPECT_EQ(encrypted.ContentKind, TPKCS7ContentKind::EncryptedData);
  const TPKCS7EncryptedContent& content = encrypted.EncryptedData.EncryptedContent;
  EXPECT_EQ(content.ContentEncryptionAlgorithm, asn1::oid::Aes128Cbc);
  // The secret key comes from here, the CBC initialisation vector from the algorithm parameters in
  // the message.
  auto cipher =
      MakeContentCipher(content.ContentEncryptionAlgorithm, base::HexToBytes("000102030405060708090A0B0C0D0E0F"),
                        content.ContentEncryptionAlgorithmParams);
  ASSERT_TRUE(cipher);
  TBytes plain;
  cipher->Update(content.GetData(), plain);
  // The text is 26 bytes, one 16-byte block and 10 bytes of the next, so it was sealed with 6
  // bytes of padding. Final has to deal with that last block before the comparison can hold.
  cipher->Final(plain);
  EXPECT_EQ(plain, Bytes(kText));

  // Compressed data is kept compressed (a zlib stream).
  TPKCS7Message compressed;
  ASSERT_EQ(compressed.LoadFromBuffer(Fixture("type_compressed.der")), psOk);
  EXPECT_EQ(compressed.ContentKind, TPKCS7ContentKind::CompressedData);
  EXPECT_EQ(compressed.CompressedData.ContentType, asn1::oid::Data);
  TBytes stream = Joined(compressed.CompressedData.CompressedContent);
  ASSERT_GT(stream.size(), 2u);
  // A zlib stream begins with 78 for deflate with a 32 KB window; plain text here would begin with
  // 43, the letter C.
  EXPECT_EQ(stream[0], 0x78);
}

// The signer's authenticated attributes, as read and with the SET tag, are
// what its signature covers: the token certificate's key verifies them.
TEST(PKCS7Message, ReadsSignedDataWholeAndStreamed) {
  TX509Certificate signer;
  signer.LoadFromBuffer(test_support::ReadTestData("token_cert.der"));
  for (const char* name : {"type_signed_keyid.der", "type_signed_stream.der"}) {
    SCOPED_TRACE(name);
    TPKCS7Message message;
    ASSERT_EQ(message.LoadFromBuffer(Fixture(name)), psOk);
    ASSERT_EQ(message.ContentKind, TPKCS7ContentKind::SignedData);
    TPKCS7SignedData& signedData = message.SignedData;
    EXPECT_EQ(signedData.ContentType, asn1::oid::Data);
    EXPECT_EQ(Joined(signedData.Content), Bytes(kText));
    ASSERT_EQ(signedData.Certificates.GetCount(), 1);
    EXPECT_TRUE(signedData.Certificates.GetCertificate(0).Equals(signer));
    ASSERT_EQ(signedData.Signers.size(), 1u);
    const TPKCS7Signer& info = signedData.Signers[0];
    EXPECT_EQ(info.DigestAlgorithm, asn1::oid::Sha256);
    ASSERT_FALSE(info.AuthenticatedAttributesDer.empty());
    // Inside the signer info these attributes carry the implicit tag [0], byte A0. The signature
    // is made over them with the SET tag 31 in its place, so the check below would fail on the
    // bytes as they lie in the message.
    EXPECT_EQ(info.AuthenticatedAttributesDer[0], 0x31);
    EXPECT_EQ(info.SignerInfoDer.size() > info.SignedPartsDer.size(), true);

    crypto::TRSAKeyMaterial key;
    key.LoadPublic(signer.SubjectPublicKeyInfo());
    // The OID is SHA-256 with RSA, so the verifier gets the attributes themselves and not their
    // hash. It is given a pointer to key, which is declared first and so outlives it.
    crypto::TRSAPublicKeyCrypto verifier(OidFromText("1.2.840.113549.1.1.11"), nullptr, nullptr);
    verifier.SetKeyMaterial(&key);
    // Verify answers 0 when the signature matches, so its result must not be used as a truth
    // value.
    EXPECT_EQ(verifier.Verify(info.AuthenticatedAttributesDer, info.EncryptedDigest), 0);
  }
  TPKCS7Message byKey, streamed;
  byKey.LoadFromBuffer(Fixture("type_signed_keyid.der"));
  streamed.LoadFromBuffer(Fixture("type_signed_stream.der"));
  // The two files differ in how they name the signer: by key identifier, which calls for version
  // 3, or by issuer and serial number, which goes with version 1.
  EXPECT_EQ(byKey.SignedData.Version, 3);
  EXPECT_EQ(byKey.SignedData.Signers[0].Identifier.Kind, TPKCS7Issuer::SubjectKeyIdentifier);
  EXPECT_EQ(byKey.SignedData.Signers[0].Identifier.KeyIdentifier,
            signer.KnownExtensions().SubjectKeyIdentifier.KeyIdentifier);
  // The headers ahead of the text: [0] with length 1C (28), then OCTET STRING with length 1A (26,
  // the text). With both lengths known in advance nothing follows the text, and the suffix is
  // empty.
  EXPECT_EQ(byKey.SignedData.ContentPrefix, base::HexToBytes("A01C041A"));
  EXPECT_TRUE(byKey.SignedData.ContentSuffix.empty());
  EXPECT_EQ(streamed.SignedData.Version, 1);
  EXPECT_TRUE(signer.SerialNumberEquals(streamed.SignedData.Signers[0].Identifier.SerialNumber));
  // Length 80 means indefinite, both for the [0] and for the constructed OCTET STRING 24. Each is
  // closed by its own 00 00, which makes the four bytes of the suffix.
  EXPECT_EQ(streamed.SignedData.ContentPrefix, base::HexToBytes("A0802480"));
  EXPECT_EQ(streamed.SignedData.ContentSuffix, base::HexToBytes("00000000"));

  // A stream cut short is no message, not a shorter one.
  TBytes cut = Fixture("type_signed_stream.der");
  cut.resize(cut.size() - 4);
  EXPECT_EQ(TPKCS7Message().LoadFromBuffer(cut), psNotOneElement);
}

TEST(PKCS7Message, ReadsTheTypesOpenSslDoesNotWrite) {
  const TBytes recipient = Fixture("sealed_aes128.der");
  TPKCS7Message enveloped;
  ASSERT_EQ(enveloped.LoadFromBuffer(recipient), psOk);

  // AuthenticatedData { version, recipients, MAC algorithm, [1] digest
  // algorithm, content, [2] attributes, MAC }.
  const TBytes attributes = EncodeASN1Element(
      0xA2, EncodeASN1Sequence({Oid("1.2.840.113549.1.9.3"), EncodeASN1Set({Oid("1.2.840.113549.1.7.1")})}));
  // The tags A1 and A2 are implicit: A1 replaces the SEQUENCE tag of the digest algorithm, so the
  // OID lies directly inside it. The recipient set is empty and the MAC is 20 filler bytes;
  // reading looks at the structure and does not check the MAC.
  auto authenticated = [&](std::uint8_t version) {
    return ContentInfo(
        kAuthenticated,
        EncodeASN1Sequence({Integer(version), EncodeASN1Set({}), EncodeASN1Sequence({Oid("1.3.6.1.5.5.8.1.2")}),
                            EncodeASN1Element(0xA1, Oid("2.16.840.1.101.3.4.2.1")),
                            EncodeASN1Sequence({Oid("1.2.840.113549.1.7.1"),
                                                EncodeASN1Element(0xA0, EncodeASN1Element(0x04, Bytes("hi")))}),
                            attributes, EncodeASN1Element(0x04, TBytes(20, 0xAB))}));
  };
  TPKCS7Message message;
  ASSERT_EQ(message.LoadFromBuffer(authenticated(0)), psOk);
  EXPECT_EQ(message.ContentKind, TPKCS7ContentKind::AuthenticatedData);
  EXPECT_EQ(message.AuthenticatedData.Mac, TBytes(20, 0xAB));
  EXPECT_EQ(message.AuthenticatedData.DigestAlgorithm, asn1::oid::Sha256);
  EXPECT_EQ(Joined(message.AuthenticatedData.Content), Bytes("hi"));
  EXPECT_EQ(message.AuthenticatedData.AuthenticatedAttributes.GetCount(), 1);
  // This input differs from the accepted one in the version byte alone, so the code must come from
  // the version check.
  EXPECT_EQ(TPKCS7Message().LoadFromBuffer(authenticated(1)), psAuthenticatedDataVersion);

  // TimeStampedData { version 1, dataUri, metaData, content, evidence }.
  auto timestamped = [&](std::uint8_t version, std::size_t pairs) {
    // Makes pairs equal entries. Each holds just an INTEGER where a time-stamp would be, which is
    // enough because reading counts the entries without looking for a real token.
    std::vector<TBytes> evidence(pairs, EncodeASN1Sequence({EncodeASN1Sequence({Integer(7)})}));
    return ContentInfo(
        kTimestamped, EncodeASN1Sequence(
                          {Integer(version), EncodeASN1Element(0x16, Bytes("http://x")),
                           EncodeASN1Sequence({asn1::EncodeASN1Boolean(true), EncodeASN1Element(0x0C, Bytes("a.txt"))}),
                           EncodeASN1Element(0x04, Bytes("data")), asn1::EncodeASN1List(0xA0, evidence)}));
  };
  // The object still holds the authenticated message; a second load has to replace its content
  // kind.
  ASSERT_EQ(message.LoadFromBuffer(timestamped(1, 2)), psOk);
  EXPECT_EQ(message.ContentKind, TPKCS7ContentKind::TimestampedData);
  EXPECT_EQ(message.TimestampedData.DataUri, "http://x");
  EXPECT_TRUE(message.TimestampedData.HashProtected);
  EXPECT_EQ(message.TimestampedData.FileName, "a.txt");
  EXPECT_EQ(Joined(message.TimestampedData.Content), Bytes("data"));
  EXPECT_EQ(message.TimestampedData.Evidence.size(), 2u);
  EXPECT_EQ(TPKCS7Message().LoadFromBuffer(timestamped(2, 1)), psTimestampedDataVersion);
}

// Signed-and-enveloped data, put together from what openssl wrote: the
// recipients and encrypted content read as an enveloped message's, the
// certificate and signer as a signed message's.
TEST(PKCS7Message, ReadsSignedAndEnvelopedData) {
  TPKCS7Message message, enveloped, signed_;
  ASSERT_EQ(message.LoadFromBuffer(Fixture("type_signed_and_enveloped.der")), psOk);
  ASSERT_EQ(enveloped.LoadFromBuffer(Fixture("sealed_aes128.der")), psOk);
  ASSERT_EQ(signed_.LoadFromBuffer(Fixture("signed.der")), psOk);
  ASSERT_EQ(message.ContentKind, TPKCS7ContentKind::SignedAndEnvelopedData);
  TPKCS7SignedAndEnvelopedData& both = message.SignedAndEnvelopedData;
  ASSERT_EQ(both.Recipients.size(), 1u);
  EXPECT_EQ(both.Recipients[0].EncryptedKey, enveloped.EnvelopedData.Recipients[0].EncryptedKey);
  EXPECT_EQ(both.Recipients[0].RecipientIdentifier.SerialNumber,
            enveloped.EnvelopedData.Recipients[0].RecipientIdentifier.SerialNumber);
  EXPECT_EQ(both.EncryptedContent.ContentEncryptionAlgorithm,
            enveloped.EnvelopedData.EncryptedContent.ContentEncryptionAlgorithm);
  EXPECT_EQ(both.EncryptedContent.GetData(), enveloped.EnvelopedData.EncryptedContent.GetData());
  ASSERT_EQ(both.Certificates.GetCount(), 1);
  EXPECT_EQ(both.Certificates.GetCertificate(0).Der(), test_support::ReadTestData("token_cert.der"));
  ASSERT_EQ(both.Signers.size(), 1u);
  // Equal bytes show that the signer was read from the right place; the signature itself is not
  // verified here.
  EXPECT_EQ(both.Signers[0].EncryptedDigest, signed_.SignedData.Signers[0].EncryptedDigest);
  // Version 1 only.
  TBytes other = Fixture("type_signed_and_enveloped.der");
  // Offset 23 is the version INTEGER: a 4-byte SEQUENCE header, 11 bytes of OID, 4 of the [0]
  // header and 4 of the inner SEQUENCE. Its tag is at 23, its length at 24, its value at 25. The
  // assertion stops the test if the file's layout changes, before the wrong byte is altered.
  ASSERT_EQ(other[23], 0x02);
  other[25] = 2;
  EXPECT_EQ(TPKCS7Message().LoadFromBuffer(other), psSignedAndEnvelopedDataVersion);
}

// Each structural fault answers its own code, also in a wrapper that the
// reader otherwise accepts.
TEST(PKCS7Message, FaultsHaveTheirCodes) {
  const TBytes sealed = Fixture("sealed_aes128.der");
  TPKCS7Message reference;
  ASSERT_EQ(reference.LoadFromBuffer(sealed), psOk);
  // The algorithm is borrowed from a real message because an unknown one would throw, and the
  // cases below could not reach their codes.
  const TPKCS7Recipient& recipient = reference.EnvelopedData.Recipients[0];
  const TBytes keyAlgorithm =
      EncodeASN1Sequence({EncodeASN1OID(recipient.KeyEncryptionAlgorithm), EncodeASN1Element(0x05, {})});
  // Issuer and serial number, with an empty name and serial 1. The reader takes it, as the
  // reference case shows.
  const TBytes issuer = EncodeASN1Sequence({EncodeASN1Sequence({}), Integer(1)});
  auto recipientInfo = [&](std::uint8_t version) {
    return EncodeASN1Sequence({Integer(version), issuer, keyAlgorithm, EncodeASN1Element(0x04, TBytes(8))});
  };
  // Encrypted content info, not the ContentInfo wrapper above: content type, AES-128-CBC with a
  // 16-byte initialisation vector, then the [0] element passed in as pieces.
  auto contentInfo = [&](const TBytes& pieces) {
    return EncodeASN1Sequence({Oid("1.2.840.113549.1.7.1"),
                               EncodeASN1Sequence({Oid("2.16.840.1.101.3.4.1.2"), EncodeASN1Element(0x04, TBytes(16))}),
                               pieces});
  };
  const TBytes goodPieces = EncodeASN1Element(0xA0, EncodeASN1Element(0x04, TBytes(16)));
  auto enveloped = [&](std::uint8_t version, const TBytes& info, const TBytes& pieces) {
    return ContentInfo(kEnveloped, EncodeASN1Sequence({Integer(version), EncodeASN1Set({info}), contentInfo(pieces)}));
  };
  // goodPieces is A0 12 04 10 and 16 zero bytes. This one puts a constructed OCTET STRING between,
  // A0 14 24 12 04 10 and the zeros; pieces inside the [0] have to be primitive.
  const TBytes nested = EncodeASN1Element(0xA0, EncodeASN1Element(0x24, EncodeASN1Element(0x04, TBytes(16))));
  struct TCase {
    const char* What;
    TBytes Input;
    int Code;
  };
  // The reference row proves that the builders give a readable message, so the rows that change
  // one argument of it fail for that change. In the second row the header claims 5 bytes and 3
  // follow.
  const TCase cases[] = {
      {"nothing", {}, psNoElement},
      {"a length beyond the input", base::HexToBytes("3005020101"), psNotOneElement},
      {"no content type", base::HexToBytes("3000"), psBadContentInfo},
      {"a signed type without content", EncodeASN1Sequence({Oid(kSigned)}), psBadContentInfo},
      {"data that is an INTEGER", ContentInfo("1.2.840.113549.1.7.1", Integer(1)), psDataNotOctetString},
      {"the reference message", enveloped(0, recipientInfo(0), goodPieces), psOk},
      {"enveloped data of version 3", enveloped(3, recipientInfo(0), goodPieces), psEnvelopedDataVersion},
      {"a recipient of version 2", enveloped(0, recipientInfo(2), goodPieces), psRecipientInfoVersion},
      {"a constructed piece inside the content", enveloped(0, recipientInfo(0), nested), psBadEncryptedContentInfo},
      {"recipients not in a SET",
       ContentInfo(kEnveloped, EncodeASN1Sequence({Integer(0), EncodeASN1Sequence({}), contentInfo(goodPieces)})),
       psRecipientInfosNotSet},
      {"digested data of version 1",
       ContentInfo(kDigested, EncodeASN1Sequence({Integer(1), EncodeASN1Sequence({Oid("2.16.840.1.101.3.4.2.1")}),
                                                  EncodeASN1Sequence({Oid("1.2.840.113549.1.7.1")}),
                                                  EncodeASN1Element(0x04, TBytes(32))})),
       psDigestedDataVersion},
      {"a signer of version 2",
       ContentInfo(kSigned, EncodeASN1Sequence(
                                {Integer(1), EncodeASN1Set({}), EncodeASN1Sequence({Oid("1.2.840.113549.1.7.1")}),
                                 EncodeASN1Set({EncodeASN1Sequence({Integer(2), issuer, keyAlgorithm, keyAlgorithm,
                                                                    EncodeASN1Element(0x04, {})})})})),
       psSignerInfoVersion},
  };
  for (const TCase& c : cases) {
    // A fresh object for each case keeps one result from depending on the case before.
    TPKCS7Message message;
    EXPECT_EQ(message.LoadFromBuffer(c.Input), c.Code) << c.What;
  }

  // Unknown types are read as another type unless they are refused.
  const TBytes other = ContentInfo("1.2.3.4", Integer(5));
  TPKCS7Message message;
  ASSERT_EQ(message.LoadFromBuffer(other), psOk);
  EXPECT_EQ(message.ContentKind, TPKCS7ContentKind::Other);
  EXPECT_EQ(message.OtherContentType(), OidFromText("1.2.3.4"));
  // For another type the content is kept without its header: the INTEGER 02 01 05 leaves the
  // single byte 05.
  EXPECT_EQ(message.DataContent(), TBytes{5});
  TPKCS7Message strict;
  strict.AcceptUnknownTypes = false;
  EXPECT_EQ(strict.LoadFromBuffer(other), psUnknownContentType);

  // A recipient whose key-encryption algorithm is unknown is an error of
  // the algorithm tables, not a code.
  const TBytes unknownKey = EncodeASN1Sequence(
      {Integer(0), issuer, EncodeASN1Sequence({Oid("1.2.3.4.5")}), EncodeASN1Element(0x04, TBytes(8))});
  // A caller therefore has to check the returned code and also catch EBaseError.
  EXPECT_THROW(TPKCS7Message().LoadFromBuffer(enveloped(0, unknownKey, goodPieces)), asn1::EBaseError);
}

// The bare form: the content without its ContentInfo, of a preset kind.
TEST(PKCS7Message, ReadsBareEnvelopedData) {
  const TBytes sealed = Fixture("sealed_aes128.der");
  TPKCS7Message wrapped;
  ASSERT_EQ(wrapped.LoadFromBuffer(sealed), psOk);
  asn1::TASN1ConstrainedTag root;
  ASSERT_TRUE(LoadSingle(root, sealed));
  // Child 0 of the outer SEQUENCE is the type OID and child 1 the [0] wrapper; the wrapper's one
  // field is the EnvelopedData, encoded again with its own header.
  const TBytes bare = root.GetConstrained(0)->GetConstrained(1)->GetField(0)->Encode();

  TPKCS7Message message;
  message.BareContent = true;
  // Bare content has no type OID to tell the reader what it is, so the kind has to be set before
  // loading.
  message.ContentKind = TPKCS7ContentKind::EnvelopedData;
  ASSERT_EQ(message.LoadFromBuffer(bare), psOk);
  EXPECT_EQ(message.EnvelopedData.EncryptedContent.GetData(), wrapped.EnvelopedData.EncryptedContent.GetData());
  EXPECT_EQ(message.EnvelopedData.Recipients[0].EncryptedKey, wrapped.EnvelopedData.Recipients[0].EncryptedKey);
  // The wrapped form read as bare content is no EnvelopedData.
  TPKCS7Message mistaken;
  mistaken.BareContent = true;
  mistaken.ContentKind = TPKCS7ContentKind::EnvelopedData;
  // The outer SEQUENCE begins with an OID where EnvelopedData has its version INTEGER, so the
  // fault is one of structure and not of version.
  EXPECT_EQ(mistaken.LoadFromBuffer(sealed), psBadEnvelopedData);
}

}  // namespace
}  // namespace token::pki
