/*
 * Exercises a PKCS#11 crypto provider through a loaded module and checks results against reference
 * files, the software provider and the module's own call trace. Tests that work with keys call
 * Open first, then take an existing key with PrivateKey or PublicKey, or make one with CreateKey.
 * Output mostly follows one pattern: a null buffer asks for a size, the caller allocates it, and
 * the second call writes the data and the real length. Provider options are switched in the middle
 * of tests, so an assertion holds only for the options set above it. The trace keeps growing
 * within a test, so call counts are totals up to that point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/test_data.h"
#include "tests/token_pkcs11/harrowkey_fixture.h"
#include "tests/token_pkcs11/token_provider_fixture.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_provider_manager.h"
#include "token/crypto/public_key_crypto.h"
#include "token/crypto/symmetric_crypto.h"
#include "token/pkcs11/cert_storage.h"
#include "token/pkcs11/crypto_context.h"
#include "token/pkcs11/crypto_key.h"
#include "token/pkcs11/crypto_provider.h"
#include "token/pkcs11/ec_curves.h"
#include "token/pkcs11/module_list.h"
#include "token/pkcs11/token_properties.h"
#include "tests/token_pki/test_decryptor.h"
#include "token/pki/message_decryptor.h"

namespace token::pkcs11 {
namespace {

namespace alg = asn1::alg;
namespace op = crypto::op;
using harrowkey_test::ModulePath;
using harrowkey_test::TTokenSettings;

using testing_support::Count;
using testing_support::Message;
using testing_support::TokenProvider;

// The private key answers questions about size and public part, but its secret can only be used
// through the provider. A clone is checked the same way, to show that it works on its own and not
// through the first key.
TEST_F(TokenProvider, ReadsTheKeyFromTheTokenAndNeverExportsIt) {
  Open();
  TPKCS11CryptoKey& key = PrivateKey();
  EXPECT_EQ(key.GetBits(), 2048);
  EXPECT_TRUE(key.GetIsSecret());
  EXPECT_TRUE(key.GetIsPublic());
  EXPECT_FALSE(key.GetIsExportable());
  // The size starts at 100 so that the later 0 must have been written by ExportSecret. A refused
  // export reports zero bytes and does not throw.
  std::int32_t size = 100;
  key.ExportSecret(nullptr, size, nullptr);
  EXPECT_EQ(size, 0);
  // The public blob is the certificate's key, in either form.
  const pki::TX509Certificate& certificate = Storage.GetCertificate(0);
  // The form is chosen before the length is asked for, so the query and the export that follows
  // describe the same encoding and the buffer fits.
  key.SetKeyProp(crypto::prop::RSARawKeyProp, crypto::BooleanValue(true));
  std::int32_t length = 0;
  key.ExportPublic(nullptr, length, nullptr);
  crypto::TBytes blob(static_cast<std::size_t>(length));
  key.ExportPublic(blob.data(), length, nullptr);
  EXPECT_EQ(blob, certificate.PublicKey());
  // A copy is a registered key of the same session that reads the token again.
  crypto::TCustomCryptoKey* copy = Provider->CloneKey(&key);
  EXPECT_EQ(copy->GetBits(), 2048);
  EXPECT_TRUE(copy->GetIsSecret());
  // ReleaseKey clears the caller's pointer, so everything wanted from the copy has to be read
  // before this call.
  Provider->ReleaseKey(copy);
  EXPECT_EQ(copy, nullptr);
}

// DecryptFinal runs three times here, as a size query, with a short buffer and with a full one,
// yet the trace holds a single C_Decrypt. Neither the query nor the refused call uses up the
// context or costs another token operation.
TEST_F(TokenProvider, UnwrapsWithOneDecryptOnTheToken) {
  Open();
  TPKCS11CryptoKey& key = PrivateKey();
  const crypto::TBytes wrapped = test_support::ReadTestData("token_pkcs11/wrapped_key.bin");
  crypto::TCustomCryptoContext* context = Provider->DecryptInit(alg::RSA, 0, &key, nullptr, {});
  std::int32_t size = 0;
  // With a null output the block is not taken in. It is passed again below, and the context must
  // still hold one block of 256 bytes at the end, not two.
  Provider->DecryptUpdate(context, wrapped.data(), 256, nullptr, size, nullptr, {});
  EXPECT_EQ(size, 1);  // a size query of an update answers 1
  // A non-null output pointer is what tells a real update from a size query. The byte itself stays
  // unused, because an update returns no data and sets the size to 0.
  std::uint8_t none[1];
  size = 1;
  // The leading byte goes, so the token gets the block padded back to 256.
  std::size_t first = 0;
  while (wrapped[first] == 0) ++first;
  // If the block starts with one zero byte, first is 1 and 255 bytes go in; if it starts with a
  // nonzero byte, all 256 do. Either way the result must be the same.
  Provider->DecryptUpdate(context, wrapped.data() + first, static_cast<std::int32_t>(256 - first), none, size, nullptr,
                          {});
  EXPECT_EQ(size, 0);
  size = 0;
  Provider->DecryptFinal(context, nullptr, size, nullptr, {});
  // The query answers with the modulus length, 2048 / 8 = 256, and not with the 16 bytes of the
  // unwrapped key, whose length is known only once the padding is removed.
  EXPECT_EQ(size, 256);
  crypto::TBytes out(255);
  // One byte less than the answer to the query is refused, although the plain text needs only 16.
  // Callers must therefore size the buffer by the query and not by the key they expect.
  size = 255;
  EXPECT_EQ(Message([&] { Provider->DecryptFinal(context, out.data(), size, nullptr, {}); }), "Buffer is too small");
  out.resize(256);
  size = 256;
  Provider->DecryptFinal(context, out.data(), size, nullptr, {});
  out.resize(static_cast<std::size_t>(size));
  EXPECT_EQ(std::string(out.begin(), out.end()), "0123456789ABCDEF");
  Provider->ReleaseCryptoContext(context);
  EXPECT_EQ(context, nullptr);
  const std::vector<std::string> calls = Settings.TracedCalls();
  EXPECT_EQ(Count(calls, "C_DecryptInit"), 1);
  EXPECT_EQ(Count(calls, "C_Decrypt"), 1);
}

// The front end is given key material and no provider of its own. It reaches the token because the
// material brings its provider along, so a caller need not know where the key lives.
TEST_F(TokenProvider, TheRsaFrontEndUnwrapsThroughTheKeysProvider) {
  Open();
  crypto::TRSAKeyMaterial material(static_cast<crypto::TCustomCryptoProviderManager*>(nullptr), nullptr);
  // Assign takes over the provider together with the key. The material was built with a null
  // manager, so the provider checked next can only have come from here.
  material.Assign(*Storage.GetCertificate(0).KeyMaterial());
  EXPECT_EQ(material.CryptoProvider(), Provider);
  crypto::TRSAPublicKeyCrypto rsa;
  rsa.SetKeyMaterial(&material);
  const crypto::TBytes wrapped = test_support::ReadTestData("token_pkcs11/wrapped_key.bin");
  std::int32_t size = 0;
  rsa.Decrypt(wrapped.data(), 256, nullptr, size);
  crypto::TBytes key(static_cast<std::size_t>(size));
  // The size goes in as the buffer's capacity and comes back as the real length, which is why the
  // buffer is trimmed right after.
  rsa.Decrypt(wrapped.data(), 256, key.data(), size);
  key.resize(static_cast<std::size_t>(size));
  EXPECT_EQ(std::string(key.begin(), key.end()), "0123456789ABCDEF");
  // Unwrapped into a key of the content cipher, on the provider that has it.
  std::unique_ptr<crypto::TSymmetricKeyMaterial> content =
      rsa.DecryptKey(wrapped, asn1::OidFromText("2.16.840.1.101.3.4.1.2"), {});
  // The OID names AES-128 in CBC mode, whose 16-byte key agrees with the 16 characters unwrapped
  // above. Only the RSA step belongs to the token; the content key ends up with another provider.
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->FKey->GetValue(), crypto::TBytes(key.begin(), key.end()));
  EXPECT_NE(content->CryptoProvider(), Provider);
  // OAEP is never run as PKCS#1 v1.5 on the token.
  rsa.SetCryptoType(1);
  size = 256;
  EXPECT_EQ(Message([&] { rsa.Decrypt(wrapped.data(), 256, key.data(), size); }), "Failed to export secret key");
}

// When the first unwrap path gives no key, the decryptor's second one has the
// token unwrap the key straight into a content key: still one C_Decrypt.
TEST_F(TokenProvider, TheDecryptorsSecondPathUnwrapsOnTheToken) {
  Open();
  pki::test::TTestDecryptor decryptor;
  decryptor.CertStorage = &Storage;
  decryptor.Unwrap = [](const pki::TX509Certificate&, const pki::TPKCS7Recipient&) { return std::nullopt; };
  const crypto::TBytes message = test_support::ReadTestData("token_pki/sealed_aes128.der");
  // A buffer as long as the whole message is enough without a size query, since the plain text is
  // shorter than the message that wraps it.
  crypto::TBytes plain(message.size());
  std::size_t size = plain.size();
  ASSERT_EQ(decryptor.Decrypt(message, plain.data(), size), pki::dsOk);
  plain.resize(size);
  EXPECT_EQ(plain, test_support::ReadTestData("token_pki/plain.txt"));
  // The bits come from the content key that the second path produced: 16 bytes, so 128.
  EXPECT_EQ(decryptor.ContentKeyBits(), 128);
  const std::vector<std::string> calls = Settings.TracedCalls();
  EXPECT_EQ(Count(calls, "C_DecryptInit"), 1);
  EXPECT_EQ(Count(calls, "C_Decrypt"), 1);
}

// The token offers CKM_RSA_PKCS and SHA-256 with RSA: by default the input is
// digested here and the DigestInfo signed; preferring the token's combined
// mechanism streams the input to it. Both give openssl's signature.
TEST_F(TokenProvider, SignsAsOpenSslDoes) {
  Open();
  TPKCS11CryptoKey& key = PrivateKey();
  const crypto::TBytes text = test_support::ReadTestData("token_pkcs11/signed_text.txt");
  const crypto::TBytes expected = test_support::ReadTestData("token_pkcs11/signed_text.sha256.sig");
  const crypto::TPropertyList params = Params(alg::SHA256);
  ASSERT_TRUE(Provider->IsOperationSupported(op::SignDetached, alg::RSA, 0, &key, &params));
  for (bool combined : {false, true}) {
    // The option is set before SignInit, so that the whole operation, from the size query to the
    // final call, runs in one mode.
    Provider->TokenOptions().PreferHashSignMechanisms = combined;
    // A size query leaves nothing open on the token.
    std::int32_t query = 0;
    Provider->Sign(alg::RSA, &key, true, text, nullptr, query, &params);
    // The query answers one byte more than the 256 bytes of a 2048-bit signature. It is an upper
    // bound, and the signature has to be cut to the size that the final call returns.
    EXPECT_EQ(query, 257);
    crypto::TCustomCryptoContext* context = Provider->SignInit(alg::RSA, &key, true, &params, {});
    std::int32_t size = 0;
    // This is a size query and must not add the text to the hash. The two calls below pass the
    // full text again, and a text counted twice would give another signature.
    Provider->SignUpdate(context, text.data(), static_cast<std::int32_t>(text.size()), nullptr, size, nullptr, {});
    EXPECT_EQ(size, 1);
    std::uint8_t none[1];
    // Cutting the text into 7 bytes and the rest shows that the pieces do not affect the
    // signature. It also explains the two C_SignUpdate calls expected in the combined mode.
    Provider->SignUpdate(context, text.data(), 7, none, size, nullptr, {});
    Provider->SignUpdate(context, text.data() + 7, static_cast<std::int32_t>(text.size() - 7), none, size, nullptr, {});
    size = 0;
    Provider->SignFinal(context, nullptr, size, nullptr, {});
    crypto::TBytes signature(static_cast<std::size_t>(size));
    Provider->SignFinal(context, signature.data(), size, nullptr, {});
    signature.resize(static_cast<std::size_t>(size));
    Provider->ReleaseCryptoContext(context);
    EXPECT_EQ(signature, expected) << combined;
    const std::vector<std::string> calls = Settings.TracedCalls();
    EXPECT_EQ(Count(calls, "C_SignUpdate"), combined ? 2 : 0);
    // The count stays at 1 in both passes because the trace is cumulative: the first pass signs
    // its DigestInfo with one C_Sign, and the streaming pass adds none. The size queries add none
    // either.
    EXPECT_EQ(Count(calls, "C_Sign"), 1);
  }
  // A request that is not detached is refused.
  EXPECT_EQ(Message([&] { Provider->SignInit(alg::RSA, &key, false, &params, {}); }), "Feature not available");
}

// Operations that need just the public key are off by default, so a provider search passes the
// token by for them. Once they are allowed, the scheme still decides which requests the token
// takes.
TEST_F(TokenProvider, VerifiesOnTheTokenOnlyWhenAllowed) {
  Open();
  TPKCS11CryptoKey& key = PublicKey();
  crypto::TPropertyList params = Params(alg::SHA256);
  EXPECT_FALSE(Provider->IsOperationSupported(op::VerifyDetached, alg::RSA, 0, &key, &params));
  EXPECT_FALSE(Provider->IsOperationSupported(op::Encrypt, alg::RSA, 0, &key, &params));
  Provider->TokenOptions().AllowPublicKeyEncryptAndVerify = true;
  // The token does PKCS#1 v1.5 only; OAEP and PSS go elsewhere.
  for (auto [operation, scheme] : {std::pair{op::Encrypt, "oaep"}, std::pair{op::VerifyDetached, "pss"}}) {
    // The scheme goes into a copy, so params stays without one and the same operation can be asked
    // both ways. The pair of answers shows that the scheme alone makes the difference.
    crypto::TPropertyList other = params;
    crypto::AddProp(other, crypto::prop::AlgorithmSchemeProp, crypto::prop::Make(scheme));
    EXPECT_FALSE(Provider->IsOperationSupported(operation, alg::RSA, 0, &key, &other)) << scheme;
    EXPECT_TRUE(Provider->IsOperationSupported(operation, alg::RSA, 0, &key, &params)) << scheme;
  }
  const crypto::TBytes text = test_support::ReadTestData("token_pkcs11/signed_text.txt");
  crypto::TBytes signature = test_support::ReadTestData("token_pkcs11/signed_text.sha256.sig");
  // Counts the C_Verify calls expected so far. The trace is not reset between the passes, so the
  // total is 1 after the first and 2 after the second.
  int verified = 0;
  // The token's combined mechanism is never used to verify: the input is
  // digested here, whatever the token offers.
  Provider->TokenOptions().PreferHashSignMechanisms = true;
  for (bool tampered : {false, true}) {
    // One flipped bit is enough to make the signature wrong. The good signature is tried first
    // because the change stays in the buffer.
    if (tampered) signature[10] ^= 1;
    crypto::TCustomCryptoContext* context = Provider->VerifyInit(alg::RSA, &key, signature, &params, {});
    std::int32_t size = 0;
    Provider->VerifyUpdate(context, text.data(), static_cast<std::int32_t>(text.size()), nullptr, size, nullptr, {});
    EXPECT_EQ(size, 1);  // a size query of an update answers 1
    std::uint8_t none[1];
    Provider->VerifyUpdate(context, text.data(), static_cast<std::int32_t>(text.size()), none, size, nullptr, {});
    // A mismatch is a result and not an exception: 0 means verified and 1 means not. The second
    // call must repeat the stored answer.
    EXPECT_EQ(Provider->VerifyFinal(context, nullptr, size, nullptr, {}), tampered ? 1 : 0);
    EXPECT_EQ(Provider->VerifyFinal(context, nullptr, size, nullptr, {}), tampered ? 1 : 0);
    EXPECT_EQ(Count(Settings.TracedCalls(), "C_Verify"), ++verified);  // a second final asks the token no more
    Provider->ReleaseCryptoContext(context);
  }
  for (const char* call : {"C_SignInit", "C_DigestInit"}) EXPECT_EQ(Count(Settings.TracedCalls(), call), 0) << call;
}

// Encryption runs on the token's public key object, found for the private
// key by its identifier; what it seals, the private key opens.
TEST_F(TokenProvider, EncryptsWithThePublicCounterpart) {
  Open();
  Provider->TokenOptions().AllowPublicKeyEncryptAndVerify = true;
  // The private key is passed to both directions. Encrypt has to find the public object itself, so
  // the caller need not look it up.
  TPKCS11CryptoKey& key = PrivateKey();
  const crypto::TBytes secret = {'c', 'o', 'n', 't', 'e', 'n', 't', ' ', 'k', 'e', 'y'};
  std::int32_t size = 0;
  Provider->Encrypt(alg::RSA, 0, &key, secret, nullptr, size, nullptr);
  crypto::TBytes sealed(static_cast<std::size_t>(size));
  Provider->Encrypt(alg::RSA, 0, &key, secret, sealed.data(), size, nullptr);
  sealed.resize(static_cast<std::size_t>(size));
  ASSERT_EQ(sealed.size(), 256u);
  // The 256 sealed bytes open to the 11 bytes of the secret. The buffer only has to be large
  // enough, and size brings back the real length for the trim below.
  crypto::TBytes opened(257);
  size = 257;
  Provider->Decrypt(alg::RSA, 0, &key, sealed, opened.data(), size, nullptr);
  opened.resize(static_cast<std::size_t>(size));
  EXPECT_EQ(opened, secret);
  const std::vector<std::string> calls = Settings.TracedCalls();
  EXPECT_EQ(Count(calls, "C_EncryptInit"), 1);
  // The storage's key entries hold the token's two key objects.
  ASSERT_EQ(Storage.KeyEntryCount(), 2);
  EXPECT_EQ(Storage.KeyEntry(0).KeyMaterial->GetBits(), 2048);
}

// With hash algorithms switched on, a digest the token offers is made there.
TEST_F(TokenProvider, HashesOnTheTokenWhenAsked) {
  Open();
  EXPECT_FALSE(Provider->IsOperationSupported(op::Hash, alg::SHA256, 0, nullptr, nullptr));
  Provider->TokenOptions().UseHashAlgorithms = true;
  // The option does not force algorithms on the token. SHA-1 is still refused, so a caller has to
  // ask for each algorithm even with hashing switched on.
  EXPECT_FALSE(Provider->IsOperationSupported(op::Hash, alg::SHA1, 0, nullptr, nullptr));
  const crypto::TBytes text = test_support::ReadTestData("token_pkcs11/signed_text.txt");
  crypto::TCustomCryptoContext* context =
      Provider->HashInitByOID(asn1::OIDByHashAlgorithm(alg::SHA256), {}, nullptr, nullptr, {});
  // The text goes in as 5 bytes and the rest, while the software provider below hashes it in one
  // call, so equal digests also show that the split does not matter.
  Provider->HashUpdate(context, std::span(text).first(5), nullptr, {});
  Provider->HashUpdate(context, std::span(text).subspan(5), nullptr, {});
  const crypto::TBytes digest = Provider->HashFinal(context, nullptr, {});
  Provider->ReleaseCryptoContext(context);
  crypto::TCustomCryptoProvider* software = crypto::DefaultCryptoProviderManager().GetDefaultCryptoProvider();
  EXPECT_EQ(digest, software->Hash(alg::SHA256, nullptr, text, nullptr));
  // Equal digests alone would not tell where the hash was made; the traced C_DigestFinal does.
  EXPECT_EQ(Count(Settings.TracedCalls(), "C_DigestFinal"), 1);
  EXPECT_EQ(Message([&] { Provider->HashInitByOID(asn1::OidFromText("1.2.3.4"), {}, nullptr, nullptr, {}); }),
            "Unsupported algorithm (1.2.3.4)");
}

// Support is normally decided by the slot's mechanism list. When that list cannot be read,
// algorithms count as missing and the certificate is still readable, but without its key.
TEST_F(TokenProvider, ASlotWithoutTheMechanismIsRefusedUnlessAllIsReported) {
  // This must be in place before Open, so that the module already fails when the slot is asked for
  // its mechanisms, and it must live until the test ends.
  TTokenSettings broken{{"HARROWKEY_FAIL", "C_GetMechanismList=0x6"}};
  Open();
  // Without a provider key the certificate has no private key to offer.
  EXPECT_FALSE(Storage.GetCertificate(0).PrivateKeyExists());
  EXPECT_EQ(Storage.GetCertificate(0).KeyMaterial(), nullptr);
  EXPECT_FALSE(Provider->IsOperationSupported(op::Decrypt, alg::RSA, 0, nullptr, nullptr));
  EXPECT_EQ(Message([&] { Provider->CreateKey(alg::RSA, 0, nullptr); }),
            "Unsupported algorithm (" + std::to_string(alg::RSA) + ")");
  // This option overrides the missing mechanism list: the very question refused above is now
  // answered with yes.
  Provider->TokenOptions().ReportAllAlgorithmsSupported = true;
  EXPECT_TRUE(Provider->IsOperationSupported(op::Decrypt, alg::RSA, 0, nullptr, nullptr));
  // A key of another provider is never taken.
  crypto::TCustomCryptoProvider* foreign = crypto::DefaultCryptoProviderManager().GetDefaultCryptoProvider();
  crypto::TCustomCryptoKey* other = foreign->CreateKey(alg::RSA, 0, nullptr);
  // The option for reporting all algorithms is still on here, so the refusal comes from the key's
  // owner and not from the algorithm.
  EXPECT_FALSE(Provider->IsOperationSupported(op::Decrypt, alg::RSA, 0, other, nullptr));
  crypto::TCustomCryptoKey* kept = other;
  // Releasing a key through the wrong provider does nothing and leaves the pointer as it was. The
  // key is still alive and is released by its real owner below.
  Provider->ReleaseKey(kept);
  EXPECT_EQ(kept, other);
  foreign->ReleaseKey(other);
}

// Uses a provider of its own without calling Open. It goes through two states that answer
// differently: without a module, support questions give false; with a module but no session, they
// throw.
TEST_F(TokenProvider, WithoutASessionItSaysSo) {
  TPKCS11CryptoProvider provider;
  // Without a module it supports nothing, and a manager that holds it asks
  // on to the next provider.
  EXPECT_FALSE(provider.IsAlgorithmSupported(alg::RSA, 0));
  EXPECT_FALSE(provider.IsOperationSupported(op::Decrypt, alg::RSA, 0, nullptr, nullptr));
  {
    // The token provider is registered first, so a manager that did not ask on would return it.
    // The inner scope ends the manager before the provider is given a module.
    crypto::TCustomCryptoProviderManager manager;
    manager.RegisterCryptoProvider(provider);
    manager.RegisterCryptoProvider(*crypto::DefaultCryptoProviderManager().GetDefaultCryptoProvider());
    EXPECT_NE(&manager.GetSuitableProviderForAlgorithm(alg::SHA256, 0), &provider);
    EXPECT_NE(&manager.GetSuitableProviderForAlgorithm(alg::RSA, 0), &provider);
  }
  const std::string path = ModulePath();
  provider.SetProviderProp(tokenprop::PKCS11DllPathProp, crypto::TBytes(path.begin(), path.end()));
  // The question that gave false above now throws. With a module set, a missing session is an
  // error the caller has to hear about, not a lack of support.
  EXPECT_EQ(Message([&] { provider.IsAlgorithmSupported(alg::RSA, 0); }), "PKCS#11 session not found");
  EXPECT_EQ(Message([&] { provider.RandomNumber(5); }), "Unsupported operation");
  EXPECT_EQ(Message([&] { provider.GetProviderProp(crypto::prop::Make("prop:nothing"), {}); }),
            "Unsupported property (prop:nothing)");
  // The same path in other letter case keeps the one module.
  std::string other = path;
  // The whole path is put in upper case. The module list must treat it as the entry it already
  // has, so the count below stays at 1.
  std::transform(other.begin(), other.end(), other.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  provider.SetProviderProp(tokenprop::PKCS11DllPathProp, crypto::TBytes(other.begin(), other.end()));
  EXPECT_EQ(ModuleList().Count(), 1);
}

TEST_F(TokenProvider, GeneratesAKeyPairThatSignsAndVerifies) {
  // Tests in this file that create objects on the token pass false to Open, while those that just
  // use the existing keys take the default.
  Open(false);
  auto& key = *static_cast<TPKCS11CryptoKey*>(Provider->CreateKey(alg::RSA, 0, nullptr));
  // The identifier is set before Generate, so that the new pair carries it. Verification later
  // depends on it to get from the private key to its public half.
  key.SetKeyProp(tokenprop::PKCS11IDProp, crypto::TBytes{'g', '1'});
  key.Generate(1024, nullptr, {});
  EXPECT_EQ(key.GetBits(), 1024);
  EXPECT_TRUE(key.GetIsSecret());
  EXPECT_NE(key.PublicHandle(), 0u);
  EXPECT_EQ(key.GetKeyProp(tokenprop::PKCS11IDProp, {}), (crypto::TBytes{'g', '1'}));
  // A refused size leaves the existing pair untouched: the key still signs below, with the 1024 /
  // 8 = 128 bytes of the first generation.
  EXPECT_EQ(Message([&] { key.Generate(9000, nullptr, {}); }), "Public key is too long");

  const crypto::TBytes text = test_support::ReadTestData("token_pkcs11/signed_text.txt");
  const crypto::TPropertyList params = Params(alg::SHA1);
  std::int32_t size = 0;
  Provider->Sign(alg::RSA, &key, true, text, nullptr, size, &params);
  crypto::TBytes signature(static_cast<std::size_t>(size));
  Provider->Sign(alg::RSA, &key, true, text, signature.data(), size, &params);
  signature.resize(static_cast<std::size_t>(size));
  EXPECT_EQ(signature.size(), 128u);
  // Signing needed no option, but verifying uses the public key and is refused until this is set.
  Provider->TokenOptions().AllowPublicKeyEncryptAndVerify = true;
  // The private key's public counterpart, found by its identifier, verifies.
  EXPECT_EQ(Provider->VerifyDetached(alg::RSA, &key, text, signature, &params), 0);
  signature[0] ^= 0x40;
  EXPECT_EQ(Provider->VerifyDetached(alg::RSA, &key, text, signature, &params), 1);
}

// A key object destroys the secrets it made and leaves alone those it was merely pointed at or
// made persistent. The object count follows this, from before + 1 up to before + 2 and back again.
TEST_F(TokenProvider, SecretKeysLetGoOfTheirOwnObjectsOnly) {
  Open(false);
  // The session keeps a list of objects, so it is emptied and loaded again before counting.
  // Otherwise the count could show what the list remembers and not what the token holds.
  auto objects = [&] {
    Session->ClearObjects();
    Session->LoadObjects();
    return Session->ObjectCount();
  };
  const int before = objects();
  // Both options come before CreateKey, which throws for an algorithm that the provider does not
  // support.
  Provider->TokenOptions().UseSymmetricAlgorithms = true;
  Provider->TokenOptions().ReportAllAlgorithmsSupported = true;
  auto* key = static_cast<TPKCS11CryptoKey*>(Provider->CreateKey(alg::GenericSecret, 0, nullptr));
  key->SetValue(crypto::TBytes(16, 0x11));
  const CK_OBJECT_HANDLE first = key->PrivateHandle();
  // A new value means a new object and not a change to the old one, so a handle kept from before
  // this call no longer belongs to the key.
  key->SetValue(crypto::TBytes(16, 0x22));
  EXPECT_NE(key->PrivateHandle(), first);
  EXPECT_EQ(key->GetValue(), crypto::TBytes(16, 0x22));
  EXPECT_EQ(objects(), before + 1);  // the first secret is gone, the second stays
  // Made persistent, the session object goes and the token object stays
  // after the key itself.
  key->MakePersistent();
  EXPECT_EQ(Message([&] { key->MakePersistent(); }), "Object is already persistent");
  // ReleaseKey takes a reference to a base class pointer and clears it, so the derived pointer is
  // copied first. The key variable must not be used after the release.
  crypto::TCustomCryptoKey* released = key;
  Provider->ReleaseKey(released);
  EXPECT_EQ(objects(), before + 1);
  // A session secret that its key made is destroyed with the key.
  auto* generated = static_cast<TPKCS11CryptoKey*>(Provider->CreateKey(alg::GenericSecret, 0, nullptr));
  // The size is in bits, so 256 gives the 32 bytes checked next.
  generated->Generate(256, nullptr, {});
  EXPECT_EQ(generated->GetValue().size(), 32u);
  EXPECT_EQ(objects(), before + 2);
  released = generated;
  Provider->ReleaseKey(released);
  EXPECT_EQ(objects(), before + 1);
  // A key that made a secret and is then bound to another object lets go of
  // its own, never of the one it is given.
  auto* rebound = static_cast<TPKCS11CryptoKey*>(Provider->CreateKey(alg::GenericSecret, 0, nullptr));
  rebound->SetValue(crypto::TBytes(16, 0x33));
  EXPECT_EQ(objects(), before + 2);
  // The objects() call just above refreshed the list, so entry 0 is an object that exists on the
  // token now.
  const CK_OBJECT_HANDLE kept = Session->Object(0).Handle();
  // The property carries the handle as a 32-bit integer, hence the cast. Binding replaces the
  // handle that the key held for its own secret.
  rebound->SetKeyProp(crypto::prop::PKCS11KeyHandleProp, crypto::IntegerValue(static_cast<std::int32_t>(kept)));
  released = rebound;
  Provider->ReleaseKey(released);
  EXPECT_EQ(objects(), before + 1);
  // The lookup runs on the list that objects() has just reloaded, so finding the handle shows that
  // the object survived on the token.
  EXPECT_NE(Session->FindObjectByHandle(kept), nullptr);
}

// Follows one certificate through its life on the token: written with a key from memory, linked to
// that key, used for decryption, and removed with its key objects.
TEST_F(TokenProvider, TheStorageWritesACertificateWithItsKeyAndRemovesIt) {
  Open(false);
  const int before = Storage.GetCount();
  // A certificate whose key is in memory, on the built-in provider.
  pki::TX509Certificate certificate;
  certificate.LoadFromBuffer(test_support::ReadTestData("token_cert.der"));
  auto material = std::make_shared<crypto::TRSAKeyMaterial>();
  material->LoadSecret(test_support::ReadTestData("token_key.pem"));
  // The key has to be exportable at this point, because its values are copied into a new object on
  // the token. After writing, the token's version reports the opposite.
  ASSERT_TRUE(material->GetExportable());
  certificate.SetKeyLink(pki::TTokenKeyLink{0, 0, true});
  certificate.SetKeyMaterial(material);
  const int index = Storage.WriteCertificate(0, certificate, "written", crypto::TBytes{'w', '1'}, false, true);
  ASSERT_EQ(Storage.GetCount(), before + 1);
  pki::TX509Certificate& written = Storage.GetCertificate(index);
  EXPECT_EQ(written.Der(), certificate.Der());
  ASSERT_TRUE(written.PrivateKeyExists());
  EXPECT_EQ(written.KeyLocation, 2);
  const TPKCS11StgCtx& entry = Storage.Entry(index);
  // Entry 0 already has a private key. A different handle shows that the new entry is linked to
  // the key just written and not to that one.
  EXPECT_NE(entry.PrivateKeyHandle, Storage.Entry(0).PrivateKeyHandle);
  EXPECT_NE(entry.PublicKeyHandle, 0u);
  // The written key decrypts on the token and cannot be read back.
  crypto::TRSAKeyMaterial copy(static_cast<crypto::TCustomCryptoProviderManager*>(nullptr), nullptr);
  copy.Assign(*written.KeyMaterial());
  EXPECT_FALSE(copy.GetExportable());
  crypto::TRSAPublicKeyCrypto rsa;
  rsa.SetKeyMaterial(&copy);
  const crypto::TBytes wrapped = test_support::ReadTestData("token_pkcs11/wrapped_key.bin");
  crypto::TBytes key(256);
  std::int32_t size = 256;
  rsa.Decrypt(wrapped.data(), 256, key.data(), size);
  key.resize(static_cast<std::size_t>(size));
  EXPECT_EQ(std::string(key.begin(), key.end()), "0123456789ABCDEF");
  const std::vector<std::string> trace = Settings.Trace();
  // Three objects are expected: the certificate, its private key and its public key. A trace line
  // holds more than the function name, so only its start is compared.
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                          [](const std::string& line) { return line.rfind("C_CreateObject", 0) == 0; }),
            3);
  Storage.Remove(index);
  EXPECT_EQ(Storage.GetCount(), before);
  // The list is reloaded so that the search looks at what is on the token after the removal. It
  // finds no private key with the identifier, so Remove takes the key as well as the certificate.
  Session->ClearObjects();
  Session->LoadObjects();
  EXPECT_EQ(Session->FindKeyObject(TObjectKind::PrivateKey, {}, false, true, crypto::TBytes{'w', '1'}), nullptr);
  // The count is back at before, which makes this index one past the last entry. It is refused
  // with an exception and not ignored.
  EXPECT_THROW(Storage.Remove(before), ECertStorageError);
}

// Needs no module or session. Sizes are in bits, since fields such as 521 and 431 do not fill
// whole bytes, and an unknown curve gives 0 instead of an error.
TEST(TokenCurves, KnowsTheNamedCurvesBySize) {
  const std::pair<const char*, int> cases[] = {{"1.2.840.10045.3.1.7", 256},
                                               {"1.3.132.0.35", 521},
                                               {"1.3.36.3.3.2.8.1.1.14", 512},
                                               {"1.2.840.10045.3.0.20", 431},
                                               {"1.2.3.4", 0}};
  for (auto [oid, bits] : cases) EXPECT_EQ(ECParamsDirectory().BitsOf(asn1::OidFromText(oid)), bits) << oid;
  EXPECT_EQ(ECParamsDirectory().Curves().size(), 68u);
  const crypto::TBytes content = asn1::OidFromText("1.3.132.0.34");
  // OidFromText returns the content bytes alone, so tag and length are put in front by hand: five
  // content bytes 2B 81 04 00 22 become 06 05 2B 81 04 00 22. One length byte is enough below 128.
  crypto::TBytes der{0x06, static_cast<std::uint8_t>(content.size())};
  der.insert(der.end(), content.begin(), content.end());
  EXPECT_EQ(CurveAsDerOid(content), der);
  // A value that already has its tag and length comes back unchanged, so callers may pass either
  // form and it is not wrapped twice.
  EXPECT_EQ(CurveAsDerOid(der), der);
}

}  // namespace
}  // namespace token::pkcs11
