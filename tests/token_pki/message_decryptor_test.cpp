#include "token/pki/message_decryptor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/hex.h"
#include "tests/support/test_data.h"
#include "tests/token_pki/test_decryptor.h"
#include "token/asn1/algorithm_codes.h"
#include "token/crypto/symmetric_crypto.h"
#include "token/pki/cert_storage.h"

namespace token::pki {
namespace {

// sealed_aes128.der is addressed to token_cert.der; its content key, as
// openssl pkeyutl -decrypt unwraps it with token_key.pem.
TBytes ContentKey() { return base::HexToBytes("56EC1CC810D186C137B1CD30EBD7344F"); }

class MessageDecryptor : public ::testing::Test {
 protected:
  void SetUp() override {
    TX509Certificate certificate;
    certificate.LoadFromBuffer(test_support::ReadTestData("token_cert.der"));
    certificate.SetKeyLink(TTokenKeyLink{1, 2, true});
    Storage.Add(certificate, true);
    Decryptor.CertStorage = &Storage;
    Decryptor.Unwrap = [this](const TX509Certificate&, const TPKCS7Recipient&) { return Key; };
  }

  int Decrypt() {
    Output.assign(Message.size(), 0);
    std::size_t size = Output.size();
    int result = Decryptor.Decrypt(Message, Output.data(), size);
    Output.resize(result == dsOk ? size : Output.size());
    return result;
  }

  TMemoryCertStorage Storage;
  test::TTestDecryptor Decryptor;
  std::optional<TBytes> Key = ContentKey();
  TBytes Message = test_support::ReadTestData("token_pki/sealed_aes128.der");
  TBytes Output;
};

TEST_F(MessageDecryptor, ReportsTheMessageItDecrypted) {
  EXPECT_EQ(Decryptor.ContentAlgorithm(), 0xFFFF);
  int idsSeen = 0, progressCalls = 0;
  std::int64_t lastCurrent = -1, total = 0;
  Decryptor.OnCertIDs = [&](TMessageDecryptor&, const std::vector<TPKCS7FakedIssuer>& recipients) {
    ++idsSeen;
    EXPECT_EQ(recipients.size(), 1u);
  };
  Decryptor.OnProgress = [&](TMessageProcessor&, std::int64_t all, std::int64_t current, bool&) {
    ++progressCalls;
    total = all;
    lastCurrent = current;
  };
  std::size_t size = 0;
  EXPECT_EQ(Decryptor.Decrypt(Message, nullptr, size), dsBufferTooSmall);
  EXPECT_EQ(size, Message.size());
  EXPECT_EQ(idsSeen, 0);  // a size query reads no further

  ASSERT_EQ(Decrypt(), dsOk);
  EXPECT_EQ(Output, test_support::ReadTestData("token_pki/plain.txt"));
  EXPECT_EQ(Decryptor.UsedCertificateIndex(), 0);
  EXPECT_EQ(Decryptor.ContentAlgorithm(), asn1::alg::AES128);
  EXPECT_EQ(Decryptor.ContentKeyBits(), 128);
  EXPECT_EQ(idsSeen, 1);
  EXPECT_EQ(progressCalls, 1);
  EXPECT_EQ(total % 16, 0);
  EXPECT_GT(total, 0);
  EXPECT_EQ(lastCurrent, total - 16);  // the padded last block comes at the end
}

// sealed_aes128.der with originator information added: the chain's leaf and
// CA (openssl cms -decrypt reads it alike).
TEST_F(MessageDecryptor, KeepsTheOriginatorCertificatesApart) {
  Message = test_support::ReadTestData("token_pki/sealed_aes128_originator.der");
  ASSERT_EQ(Decrypt(), dsOk);
  EXPECT_EQ(Output, test_support::ReadTestData("token_pki/plain.txt"));
  TMemoryCertStorage& originators = Decryptor.OriginatorCertificates();
  ASSERT_EQ(originators.GetCount(), 2);
  EXPECT_EQ(originators.GetCertificate(0).SubjectFields().CommonName, "Chain Leaf");
  EXPECT_EQ(originators.GetCertificate(1).SubjectFields().CommonName, "Chain CA");
  EXPECT_EQ(Decryptor.OriginatorCRLs().GetCount(), 0);

  Message = test_support::ReadTestData("token_pki/sealed_aes128.der");
  ASSERT_EQ(Decrypt(), dsOk);
  EXPECT_EQ(originators.GetCount(), 0);
}

// sealed_aes128.der with an unstructuredName attribute of two values
// added, as openssl cms -cmsout -print shows it.
TEST_F(MessageDecryptor, KeepsTheUnprotectedAttributes) {
  Message = test_support::ReadTestData("token_pki/sealed_aes128_attributes.der");
  ASSERT_EQ(Decrypt(), dsOk);
  EXPECT_EQ(Output, test_support::ReadTestData("token_pki/plain.txt"));
  const asn1::TPKCS7Attributes& attributes = Decryptor.UnprotectedAttributes();
  ASSERT_EQ(attributes.GetCount(), 1);
  EXPECT_EQ(base::BytesToHex(attributes.GetAttributeOID(0)), "2A864886F70D010902");
  EXPECT_EQ(*attributes.GetValues(0),
            (std::vector<TBytes>{base::HexToBytes("0C046E6F7465"), base::HexToBytes("0C046D6F7265")}));
  EXPECT_EQ(attributes.GetRawSequence(0).size(), 27u);

  // A value list that is not a SET makes the message unreadable.
  TBytes broken = Message;
  const TBytes set = base::HexToBytes("310C0C046E6F7465");
  auto at = std::search(broken.begin(), broken.end(), set.begin(), set.end());
  ASSERT_NE(at, broken.end());
  *at = 0x30;
  Message = broken;
  EXPECT_EQ(Decrypt(), dsUnreadable);
  EXPECT_EQ(Decryptor.UnprotectedAttributes().GetCount(), 0);
}

// Every content cipher and both key transports of openssl cms -encrypt, the
// content key unwrapped with the certificate's own software key.
// The EnvelopedData alone, as openssl asn1parse places it in the message:
// a 4-byte SEQUENCE header and the OID, then the [0] wrapper's 4-byte header.
TEST_F(MessageDecryptor, BareEnvelopedDataNeedsTheOption) {
  const TBytes wrapped = Message;
  Message.assign(wrapped.begin() + 19, wrapped.end());
  ASSERT_EQ(Message[0], 0x30);
  EXPECT_NE(Decrypt(), dsOk);
  Decryptor.DecryptionOptions.Include(doNoOuterContentInfo);
  ASSERT_EQ(Decrypt(), dsOk);
  EXPECT_EQ(Output, test_support::ReadTestData("token_pki/plain.txt"));
  Message = wrapped;  // the option makes the wrapped form unreadable as EnvelopedData
  EXPECT_NE(Decrypt(), dsOk);
  Decryptor.DecryptionOptions.Exclude(doNoOuterContentInfo);
  EXPECT_EQ(Decrypt(), dsOk);
}

TEST_F(MessageDecryptor, OpensEveryCipherOpenSslSealed) {
  TX509Certificate certificate;
  certificate.LoadFromBuffer(test_support::ReadTestData("token_cert.der"));
  EXPECT_FALSE(certificate.PrivateKeyExists());
  certificate.LoadKeyFromBuffer(test_support::ReadTestData("token_key.pem"));
  ASSERT_TRUE(certificate.PrivateKeyExists());
  Storage.Clear();
  Storage.Add(certificate, false);
  EXPECT_FALSE(Storage.GetCertificate(0).PrivateKeyExists());  // the copy has no private part
  Storage.Clear();
  Storage.Add(certificate, true);
  Decryptor.Unwrap = nullptr;
  namespace alg = asn1::alg;
  const std::pair<const char*, std::int32_t> ciphers[] = {
      {"des", alg::DES},     {"des3", alg::TripleDES}, {"rc2-40", alg::RC2}, {"rc2-128", alg::RC2},
      {"rc4", alg::RC4},     {"aes192", alg::AES192},  {"seed", alg::SEED},  {"camellia128", alg::Camellia128},
      {"oaep", alg::AES128}, {"cast5", alg::CAST128}};
  for (const auto& [cipher, code] : ciphers) {
    Message = test_support::ReadTestData(std::string("token_pki/sealed_") + cipher + ".der");
    ASSERT_EQ(Decrypt(), dsOk) << cipher;
    EXPECT_EQ(Output, test_support::ReadTestData("token_pki/plain.txt")) << cipher;
    EXPECT_EQ(Decryptor.ContentAlgorithm(), code) << cipher;
  }
}

// The second unwrap path: the recipient's RSA crypto unwraps the key straight
// into a key of the content algorithm, which then opens the content.
TEST_F(MessageDecryptor, FactoryUnwrapsIntoAContentKey) {
  TX509Certificate certificate;
  certificate.LoadFromBuffer(test_support::ReadTestData("token_cert.der"));
  TPKCS7Message message;
  ASSERT_EQ(message.LoadFromBuffer(Message), psOk);
  const TPKCS7Recipient& recipient = message.EnvelopedData.Recipients.at(0);
  EXPECT_EQ(Decryptor.DecryptKeyByFactory(certificate, recipient, message), nullptr);  // no private part
  certificate.LoadKeyFromBuffer(test_support::ReadTestData("token_key.pem"));
  std::unique_ptr<crypto::TSymmetricKeyMaterial> key = Decryptor.DecryptKeyByFactory(certificate, recipient, message);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetBits(), 128);
  const TPKCS7EncryptedContent& content = message.EnvelopedData.EncryptedContent;
  std::unique_ptr<TContentCipher> cipher =
      MakeContentCipher(content.ContentEncryptionAlgorithm, std::move(key), content.ContentEncryptionAlgorithmParams);
  ASSERT_NE(cipher, nullptr);
  TBytes plain;
  cipher->Update(content.GetData(), plain);
  cipher->Final(plain);
  EXPECT_EQ(plain, test_support::ReadTestData("token_pki/plain.txt"));

  // A recipient whose algorithm no public-key crypto class takes.
  TPKCS7Recipient gost = recipient;
  gost.KeyEncryptionAlgorithm = base::HexToBytes("2A850302021303");
  EXPECT_EQ(Decryptor.DecryptKeyByFactory(certificate, gost, message), nullptr);
}

TEST_F(MessageDecryptor, FailuresHaveTheirCodes) {
  Decryptor.OnProgress = [](TMessageProcessor&, std::int64_t, std::int64_t, bool& cancel) { cancel = true; };
  EXPECT_EQ(Decrypt(), dsContentFailed);
  EXPECT_EQ(Decryptor.UsedCertificateIndex(), -1);
  Decryptor.OnProgress = nullptr;

  Key = TBytes(16, 0);  // a wrong key fails on the padding
  EXPECT_EQ(Decrypt(), dsContentFailed);
  Key.reset();
  EXPECT_EQ(Decrypt(), dsKeyNotUnwrapped);

  Key = ContentKey();
  Storage.Clear();
  EXPECT_EQ(Decrypt(), dsNoRecipient);
  TX509Certificate keyless;
  keyless.LoadFromBuffer(test_support::ReadTestData("token_cert.der"));
  Storage.Add(keyless, true);
  EXPECT_EQ(Decrypt(), dsNoRecipient);

  Message = test_support::ReadTestData("token_pki/signed.der");
  EXPECT_EQ(Decrypt(), dsNotEnveloped);
  Message.resize(10);
  EXPECT_EQ(Decrypt(), dsUnreadable);
}

// sealed_gost89.der comes from openssl's gost engine, addressed to
// gost_cert.der (GOST R 34.10-2001, CryptoPro A) with GOST 28147-89 content.
class GostMessage : public MessageDecryptor {
 protected:
  void SetUp() override {
    TX509Certificate certificate;
    certificate.LoadFromBuffer(test_support::ReadTestData("token_pki/gost_cert.der"));
    certificate.LoadKeyFromBuffer(test_support::ReadTestData("token_pki/gost_key.pem"));
    ASSERT_TRUE(certificate.PrivateKeyExists());
    Storage.Add(certificate, true);
    Decryptor.CertStorage = &Storage;
    Message = test_support::ReadTestData("token_pki/sealed_gost89.der");
  }
  // Where the recipient's encrypted key (the GostR3410-KeyTransport DER)
  // starts in the message.
  static constexpr std::size_t kTransport = 120;
};

TEST_F(GostMessage, OpensWhatOpenSslSealed) {
  ASSERT_EQ(Decrypt(), dsOk);
  EXPECT_EQ(Output, test_support::ReadTestData("token_pki/gost_plain.txt"));
  EXPECT_EQ(Decryptor.ContentAlgorithm(), asn1::alg::GOST28147);
  EXPECT_EQ(Decryptor.ContentKeyBits(), 256);
  EXPECT_EQ(Decryptor.UsedCertificateIndex(), 0);
}

TEST_F(GostMessage, AlteredTransportDoesNotUnwrap) {
  const TBytes sealed = Message;
  ASSERT_EQ(sealed.size(), 353u);
  // Offsets inside the transport structure and the bits flipped there.
  const struct {
    const char* what;
    std::size_t at;
    std::uint8_t flip;
  } cases[] = {
      {"a MAC bit", 41, 0x01},                          // the unwrap's MAC check fails
      {"a wrapped key bit", 7, 0x80},                   // likewise
      {"a UKM bit", 160, 0x10},                         // the agreed key differs
      {"the MAC's tag", 39, 0x01},                      // no OCTET STRING
      {"the parameter set's tag", 47, 0x03},            // no OID
      {"the ephemeral key's parameter set", 78, 0x03},  // CryptoPro B, not the recipient's
      {"the unused-bits count", 90, 0x01},              // the point no longer parses
      {"the point's length", 92, 0x7F},                 // 63 bytes and one left over
      {"the UKM's tag", 157, 0x01},
  };
  for (const auto& c : cases) {
    Message = sealed;
    Message[kTransport + c.at] ^= c.flip;
    const TBytes untouched(Message.size(), 0);
    EXPECT_EQ(Decrypt(), dsKeyNotUnwrapped) << c.what;
    EXPECT_EQ(Output, untouched) << c.what;
  }
  Message = sealed;
  EXPECT_EQ(Decrypt(), dsOk);
}

}  // namespace
}  // namespace token::pki
