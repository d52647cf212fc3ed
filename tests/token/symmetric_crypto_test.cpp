/*
 * Checks the symmetric cipher classes from the caller's side: sealed files, published vectors and
 * round trips must come out byte for byte, and misuse must raise the expected error type. Most
 * tests follow one order: fill a key material object, hand its address to the cipher, set padding,
 * nonce or tag size, then run a one-shot call or an initialize, update, finalize sequence. The
 * size argument carries the room available on the way in and the bytes produced on the way out, so
 * it is set again before each call. DecryptLikeTheMessageReader gives an independent chunked path
 * that also cross-checks the one-shot encryption.
 */
#include "token/crypto/symmetric_crypto.h"

#include <gtest/gtest.h>

#include <sstream>

#include "crypto/sha256.h"
#include "tests/support/vector_file.h"
#include "tests/support/test_data.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/builtin_provider.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/secret_key_blob.h"

namespace token::crypto {
namespace {

using test_support::Hex;
using test_support::Unhex;
namespace alg = asn1::alg;

// The sequence the enveloped-data reader runs: factory by OID, key
// material, chunked decryption.
TBytes DecryptLikeTheMessageReader(const TBytes& oid, std::int32_t mode, const TBytes& key, const TBytes& iv,
                                   const TBytes& ciphertext) {
  TSymmetricCryptoFactory factory;
  factory.CryptoProviderManager = &DefaultCryptoProviderManager();
  auto crypto = factory.CreateInstance(oid, mode);
  if (!crypto) throw std::runtime_error("cipher not supported");
  TSymmetricKeyMaterial material;
  material.SetKey(key);
  material.SetIV(iv);
  // The cipher receives a pointer to this local, so the material is declared in the same scope and
  // outlives the decryption. Key and padding are both in place before InitializeDecryption builds
  // the context.
  crypto->SetKeyMaterial(&material);
  crypto->SetPadding(1);
  crypto->InitializeDecryption();
  TBytes plain;
  std::vector<std::uint8_t> chunk(0x8000);
  // Ciphertext goes in as pieces of at most 32,768 bytes: 100,016 bytes make three full pieces and
  // one of 1,712. The room is renewed each round because the call overwrites it with the bytes
  // written, and only that many are appended.
  for (std::size_t at = 0; at < ciphertext.size(); at += 0x8000) {
    std::int32_t size = 0x8000;
    const auto take = static_cast<std::int32_t>(std::min<std::size_t>(0x8000, ciphertext.size() - at));
    crypto->DecryptUpdate(ciphertext.data() + at, take, chunk.data(), size);
    plain.insert(plain.end(), chunk.begin(), chunk.begin() + size);
  }
  // The padded last block can only be resolved once the input has ended, so the finalize step may
  // still deliver plaintext. Leaving it out would cut the tail off the result.
  std::int32_t size = 0x8000;
  crypto->FinalizeDecryption(chunk.data(), size);
  plain.insert(plain.end(), chunk.begin(), chunk.begin() + size);
  return plain;
}

TEST(SymmetricCrypto, OpensWhatOpenSslSealed) {
  TBytes plain(1000);
  // Since 7 is odd, the pattern runs through all 256 byte values before repeating, so swapped,
  // lost or repeated cipher blocks show up in the comparison.
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const TBytes cast5 = asn1::OidFromText("1.2.840.113533.7.66.10");
  // The three RC2 rows share one OID and mode and pass no algorithm parameters, so the 16, 8 or 5
  // bytes of key are all that tells the cipher which strength to use.
  const struct {
    const char* File;
    const TBytes& Oid;
    std::int32_t Mode;
    const char* Key;
    const char* IV;
  } cases[] = {
      {"token/sealed-aes128-cbc.bin", asn1::oid::Aes128Cbc, 2, "2b7e151628aed2a6abf7158809cf4f3c",
       "000102030405060708090a0b0c0d0e0f"},
      {"token/sealed-aes256-cbc.bin", asn1::oid::Aes256Cbc, 2,
       "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "0f0e0d0c0b0a09080706050403020100"},
      {"token/sealed-des3-cbc.bin", asn1::oid::DesEde3Cbc, 2, "0123456789abcdeffedcba987654321089abcdef01234567",
       "1122334455667788"},
      {"token/sealed-rc4.bin", asn1::oid::Rc4, 0, "0102030405060708090a0b0c0d0e0f10", ""},
      {"token/sealed-rc2-128-cbc.bin", asn1::oid::Rc2Cbc, 2, "88bca90e90875a7f0f79c384627bafb2", "a1a2a3a4a5a6a7a8"},
      {"token/sealed-rc2-64-cbc.bin", asn1::oid::Rc2Cbc, 2, "0102030405060708", "a1a2a3a4a5a6a7a8"},
      {"token/sealed-rc2-40-cbc.bin", asn1::oid::Rc2Cbc, 2, "0102030405", "a1a2a3a4a5a6a7a8"},
      {"token/sealed-cast5-cbc.bin", cast5, 2, "0123456712345678234567893456789a", "0102030405060708"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecryptLikeTheMessageReader(c.Oid, c.Mode, Unhex(c.Key), Unhex(c.IV), test_support::ReadTestData(c.File)),
              plain)
        << c.File;
}

TEST(SymmetricCrypto, OneShotsRunInChunksThatJoinUp) {
  const TBytes key = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const TBytes iv = Unhex("000102030405060708090a0b0c0d0e0f");
  TSymmetricKeyMaterial material;
  material.SetKey(key);
  material.SetIV(iv);
  TSymmetricCrypto crypto(asn1::oid::Aes128Cbc, TSymmetricCrypto::ModeCBC);
  EXPECT_EQ(crypto.GetBlockSize(), 16);
  crypto.SetKeyMaterial(&material);
  std::vector<std::int64_t> progress;
  crypto.OnProgress = [&](TSymmetricCrypto&, std::int64_t, std::int64_t current, bool&) {
    progress.push_back(current);
  };
  const TBytes plain(100000, 'x');
  std::int32_t size = 0;
  // A null output with zero room only asks for the size. The input is exactly 6,250 blocks of 16,
  // so padding adds a whole block and the answer is 100,016.
  crypto.Encrypt(plain.data(), static_cast<std::int32_t>(plain.size()), nullptr, size);
  EXPECT_EQ(size, 100016);
  TBytes sealed(static_cast<std::size_t>(size));
  crypto.Encrypt(plain.data(), static_cast<std::int32_t>(plain.size()), sealed.data(), size);
  ASSERT_EQ(size, 100016);
  // One-shots work in steps of 65,536 bytes and report the running total after each. Two entries
  // after two Encrypt calls also show that the size query reports no progress.
  EXPECT_EQ(progress, (std::vector<std::int64_t>{65536, 100000}));
  // The reader cuts the data every 32,768 bytes while the writer cut it every 65,536, so this
  // matches only if the CBC chain carries across both kinds of boundary.
  EXPECT_EQ(DecryptLikeTheMessageReader(asn1::oid::Aes128Cbc, 2, key, iv, sealed), plain);
}

TEST(SymmetricCrypto, SizeQueriesAndRefusals) {
  TSymmetricKeyMaterial material;
  material.SetKey(TBytes(16, 1));
  material.SetIV(TBytes(16, 2));
  TSymmetricCrypto crypto(alg::AES128, TSymmetricCrypto::ModeCBC);
  crypto.SetKeyMaterial(&material);
  std::uint8_t buffer[64];
  // Zero room is a size query even with a real buffer. Encryption rounds up to the next full
  // block, so 16 gives 32 and 0 gives 16. Decryption answers with the input length as an upper
  // bound, here 20, without objecting that it is no multiple of 16.
  const struct {
    std::int32_t Input;
    bool Encrypting;
    std::int32_t Needed;
  } queries[] = {{16, true, 32}, {0, true, 16}, {20, false, 20}};
  for (const auto& q : queries) {
    std::int32_t size = 0;
    if (q.Encrypting)
      crypto.Encrypt(buffer, q.Input, buffer, size);
    else
      crypto.Decrypt(buffer, q.Input, buffer, size);
    EXPECT_EQ(size, q.Needed) << q.Input;
  }
  // Room that is neither zero nor enough is an error, not a query: 16 bytes of padded input need
  // 32.
  std::int32_t small = 16;
  EXPECT_THROW(crypto.Encrypt(buffer, 16, buffer, small), ESymmetricCryptoError);
  // Construction without a key succeeds and the refusal comes at initialization, whereas an
  // algorithm that is no cipher is already refused by the constructor on the next check.
  TSymmetricCrypto unkeyed(alg::AES128, TSymmetricCrypto::ModeCBC);
  EXPECT_THROW(unkeyed.InitializeDecryption(), ESymmetricCryptoError);
  EXPECT_THROW(TSymmetricCrypto(alg::UMAC64, TSymmetricCrypto::ModeCBC), ESymmetricCryptoError);
  std::int32_t aead = 0;
  // The overload with associated data refuses a CBC object, even when zero room would otherwise
  // make the call a size query.
  EXPECT_THROW(crypto.Encrypt({}, buffer, 16, buffer, aead), ESymmetricCryptoError);
  crypto.OnProgress = [](TSymmetricCrypto&, std::int64_t, std::int64_t, bool& cancel) { cancel = true; };
  // 64 bytes are ample for the 32 needed, so the cancelling callback is the only reason left for
  // this call to throw.
  std::int32_t room = 64;
  EXPECT_THROW(crypto.Encrypt(buffer, 16, buffer, room), ESymmetricCryptoError);
}

TEST(SymmetricCrypto, AuthenticatedOneShots) {
  // SP 800-38D test case 4 (AES-128, 60 bytes of plaintext, 20 of AAD).
  TSymmetricKeyMaterial material;
  material.SetKey(Unhex("feffe9928665731c6d6a8f9467308308"));
  TSymmetricCrypto gcm(alg::AES128, TSymmetricCrypto::ModeGCM);
  gcm.SetKeyMaterial(&material);
  gcm.SetNonce(Unhex("cafebabefacedbaddecaf888"));
  const TBytes plain = Unhex(
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657"
      "ba637b39");
  const TBytes associated = Unhex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
  std::int32_t size = 0;
  gcm.Encrypt(associated, plain.data(), 60, nullptr, size);
  // The tag is appended to the ciphertext: 60 bytes plus 16 make 76.
  EXPECT_EQ(size, 76);
  TBytes sealed(76);
  gcm.Encrypt(associated, plain.data(), 60, sealed.data(), size);
  EXPECT_EQ(
      Hex(sealed),
      "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac"
      "973d58e0915bc94fbc3221a5db94fae95ae7121a47");
  TBytes opened(60);
  size = 60;
  gcm.Decrypt(associated, sealed.data(), 76, opened.data(), size);
  EXPECT_EQ(size, 60);
  EXPECT_EQ(opened, plain);
  // Byte 10 lies in the ciphertext, ahead of the tag at bytes 60 to 75. A failed authentication is
  // reported as size -1 and not by an exception, so callers have to look at the size.
  sealed[10] ^= 1;
  size = 60;
  gcm.Decrypt(associated, sealed.data(), 76, opened.data(), size);
  EXPECT_EQ(size, -1);
  // Input shorter than its tag fails, also as a size query.
  for (std::int32_t room : {0, 60}) {
    size = room;
    gcm.Decrypt(associated, sealed.data(), 10, room ? opened.data() : nullptr, size);
    EXPECT_EQ(size, -1) << room;
  }

  // SP 800-38C example 1 through CCM.
  TSymmetricKeyMaterial ccmKey;
  ccmKey.SetKey(Unhex("404142434445464748494a4b4c4d4e4f"));
  TSymmetricCrypto ccm(alg::AES128, TSymmetricCrypto::ModeCCM);
  ccm.SetKeyMaterial(&ccmKey);
  ccm.SetNonce(Unhex("10111213141516"));
  ccm.SetTagSize(4);
  const TBytes payload = Unhex("20212223");
  // Four bytes of ciphertext followed by the four-byte tag chosen above: 7162015b, then 4dac255d.
  TBytes out(8);
  size = 8;
  ccm.Encrypt(Unhex("0001020304050607"), payload.data(), 4, out.data(), size);
  EXPECT_EQ(Hex(out), "7162015b4dac255d");
}

// CCM's associated-data length takes two bytes below 65,280 and six from
// there on; with a 13-byte nonce the payload may be 65,535 bytes and no more.
// The expected values are python3-cryptography's AESCCM.
TEST(SymmetricCrypto, CcmLengthsAtTheirEncodingLimits) {
  TSymmetricKeyMaterial key;
  key.SetKey(TBytes(16, 0x42));
  TBytes nonce(13);
  for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(i + 1);
  // Each call builds a new cipher around the shared key and nonce, so no state from one length can
  // influence the next.
  auto seal = [&](const TBytes& associated, const TBytes& payload) {
    TSymmetricCrypto ccm(alg::AES128, TSymmetricCrypto::ModeCCM);
    ccm.SetKeyMaterial(&key);
    ccm.SetNonce(nonce);
    ccm.SetTagSize(16);
    TBytes out(payload.size() + 16);
    std::int32_t size = static_cast<std::int32_t>(out.size());
    ccm.Encrypt(associated, payload.data(), static_cast<std::int32_t>(payload.size()), out.data(), size);
    out.resize(static_cast<std::size_t>(size));
    return out;
  };
  TBytes payload(32);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i);
  // Associated data feeds only the tag, so both values share their first 32 bytes and part at the
  // 16-byte tag: 81bb… against 7b8e….
  const std::pair<std::size_t, const char*> associated[] = {
      {65279, "da038cf72cb47a2dda2793d4fc4309cef08693d5156518d445472ffb845e110b81bb1661c2a48b0805477ad68ec443dd"},
      {65280, "da038cf72cb47a2dda2793d4fc4309cef08693d5156518d445472ffb845e110b7b8e28196029fd3f5a8f5826f2e59b04"}};
  for (const auto& [length, expected] : associated) {
    TBytes data(length);
    for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(i % 251);
    EXPECT_EQ(Hex(seal(data, payload)), expected) << length;
  }
  TBytes largest(65535);
  for (std::size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<std::uint8_t>(i % 253);
  // The sealed result is 65,551 bytes long, so its SHA-256 stands in for the full expected value
  // and covers ciphertext and tag together.
  const auto digest = ::crypto::Sha256(seal({}, largest));
  EXPECT_EQ(Hex(TBytes(digest.begin(), digest.end())),
            "9742c1d572d157fffaa7d060a246c54d24b964f071d05ac75c27774e386a4f11");
  EXPECT_THROW(seal({}, TBytes(65536)), EBaseError);
}

TEST(SymmetricCrypto, SetDefaultsForgetsEarlierSettings) {
  // The published RC4 vector: key "Key", plaintext "Plaintext".
  TSymmetricKeyMaterial material;
  material.SetKey(TBytes{'K', 'e', 'y'});
  TRC4SymmetricCrypto rc4;
  rc4.SetKeyMaterial(&material);
  // Skipping 256 keystream bytes would change the whole ciphertext, so the published vector
  // matches only if SetDefaults clears the skip. The key set earlier must survive that call, since
  // it is not set again.
  rc4.SkipKeystreamBytes = 256;
  rc4.SetDefaults();
  const TBytes plain{'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
  TBytes sealed(9);
  std::int32_t size = 9;
  rc4.Encrypt(plain.data(), 9, sealed.data(), size);
  EXPECT_EQ(Hex(sealed), "bbf316e8d940af0ad3");

  TSymmetricKeyMaterial gostKey;
  gostKey.SetKey(TBytes(32, 7));
  gostKey.SetIV(TBytes(8, 1));
  TGOST28147SymmetricCrypto gost(TSymmetricCrypto::ModeCFB);
  gost.SetKeyMaterial(&gostKey);
  const std::string shortSBoxes = "0123";
  // The setter accepts a four-byte substitution block, and the refusal comes only when encryption
  // is initialized. After SetDefaults the same object initializes with the same key.
  gost.SetSubstitutionBlock(TBytes(shortSBoxes.begin(), shortSBoxes.end()));
  EXPECT_THROW(gost.InitializeEncryption(), EBuiltInCryptoProviderError);
  gost.SetDefaults();
  EXPECT_NO_THROW(gost.InitializeEncryption());
}

// GOST 28147-89 pads in CBC and ECB as the other block ciphers do: the
// padding set before the context exists is the one it runs with.
TEST(SymmetricCrypto, GostPadsInCbcAndEcb) {
  TSymmetricKeyMaterial key;
  key.SetKey(TBytes(32, 7));
  key.SetIV(TBytes(8, 1));
  const TBytes plain{1, 2, 3, 4, 5};
  for (std::int32_t mode : {TSymmetricCrypto::ModeCBC, TSymmetricCrypto::ModeECB}) {
    SCOPED_TRACE(mode);
    TGOST28147SymmetricCrypto gost(mode);
    gost.SetKeyMaterial(&key);
    gost.SetPadding(1);
    // Twice the needed room is offered, so the sizes checked below come from the cipher: 5 bytes
    // plus 3 of padding make 8, and decryption returns 5.
    std::int32_t size = 16;
    TBytes sealed(16);
    gost.Encrypt(plain.data(), 5, sealed.data(), size);
    ASSERT_EQ(size, 8);
    TBytes opened(16);
    size = 16;
    gost.Decrypt(sealed.data(), 8, opened.data(), size);
    ASSERT_EQ(size, 5);
    EXPECT_EQ(TBytes(opened.begin(), opened.begin() + 5), plain);
  }
}

// A padded final step with too little room keeps its pending bytes for the
// retry.
TEST(SymmetricCrypto, AFinalStepThatIsRefusedLosesNothing) {
  TSymmetricKeyMaterial key;
  key.SetKey(TBytes(16, 1));
  key.SetIV(TBytes(16, 2));
  TSymmetricCrypto crypto(alg::AES128, TSymmetricCrypto::ModeCBC);
  crypto.SetKeyMaterial(&key);
  crypto.InitializeEncryption();
  const TBytes plain(20, 'p');
  TBytes sealed(32);
  std::int32_t size = 32;
  crypto.EncryptUpdate(plain.data(), 20, sealed.data(), size);
  // Of the 20 bytes one block comes out and 4 stay pending. The finalize calls write at offset 16,
  // so the test stops here if that count is different.
  ASSERT_EQ(size, 16);
  std::int32_t room = 8;
  EXPECT_THROW(crypto.FinalizeEncryption(sealed.data() + 16, room), EBaseError);
  // The 4 pending bytes and 12 of padding need a full 16-byte block, which the 8 bytes offered
  // before could not hold.
  room = 16;
  crypto.FinalizeEncryption(sealed.data() + 16, room);
  ASSERT_EQ(room, 16);
  TSymmetricCrypto reader(alg::AES128, TSymmetricCrypto::ModeCBC);
  reader.SetKeyMaterial(&key);
  TBytes opened(32);
  size = 32;
  reader.Decrypt(sealed.data(), 32, opened.data(), size);
  // Exactly 20 bytes back means that the refused attempt neither dropped the pending 4 nor added
  // them twice.
  ASSERT_EQ(size, 20);
  EXPECT_EQ(TBytes(opened.begin(), opened.begin() + 20), plain);
}

TEST(SymmetricCrypto, FactoryAndKeyBlobs) {
  TSymmetricCryptoFactory factory;
  EXPECT_NE(dynamic_cast<TRC4SymmetricCrypto*>(factory.CreateInstance(asn1::oid::Rc4, 0).get()), nullptr);
  EXPECT_NE(factory.CreateInstance(alg::CAST128, 2), nullptr);
  EXPECT_NE(factory.CreateInstance(alg::IDEA, 2), nullptr);
  EXPECT_THROW(factory.CreateInstance(asn1::OidFromText("1.2.3.4"), 2), ECryptoProviderManagerError);
  // The message text is checked as well as the type, hence the explicit try block. It has to name
  // the OID in dotted form and the parameters in hex.
  try {
    DefaultCryptoProviderManager().GetSuitableProviderByOID(asn1::OidFromText("1.2.3.4"), Unhex("0500"), 2);
    ADD_FAILURE() << "an unknown OID found a provider";
  } catch (const ECryptoProviderManagerError& error) {
    EXPECT_STREQ(error.what(),
                 "Unsupported cryptographic operation. Operation: 0, Algorithm: 1.2.3.4, Params: 0500, Mode: 2.");
  }

  const TBytes blob = WriteSecretKeyBlob({alg::AES128, TBytes(16, 5), TBytes(16, 6)});
  EXPECT_EQ(blob.size(), 70u);
  TSymmetricKeyMaterial material;
  material.Load(blob);
  EXPECT_EQ(material.GetAlgorithm(), alg::AES128);
  std::stringstream stream;
  material.Save(stream);
  // Saving a loaded key gives back the identical bytes, so loading drops nothing that the blob
  // holds.
  EXPECT_EQ(stream.str(), std::string(blob.begin(), blob.end()));
  // One flipped bit at the first byte, near the start, in the middle or at the last byte must each
  // make loading fail. A fresh copy per round keeps the changes from adding up.
  for (std::size_t at : {std::size_t{0}, std::size_t{3}, std::size_t{40}, std::size_t{69}}) {
    TBytes changed = blob;
    changed[at] ^= 0x01;
    EXPECT_THROW(material.Load(changed), EBaseError) << at;
  }
  EXPECT_THROW(ReadSecretKeyBlob(WriteSecretKeyBlob({alg::AES128, TBytes(16, 5), TBytes(8, 6)})), ECryptoProviderError);
  // A blob export writes for a code without its own rule loads again.
  EXPECT_EQ(ReadSecretKeyBlob(WriteSecretKeyBlob({alg::SEED, TBytes(16, 5), TBytes(16, 6)})).IV.size(), 16u);
  // The 70-byte blob above carries 32 bytes of key and IV, leaving 38 for everything else, so 37
  // bytes fall short of even that.
  std::stringstream shortStream(std::string(37, '\0'));
  EXPECT_THROW(material.Load(shortStream, 0), ESymmetricCryptoError);

  // Keys made from a message's algorithm take the IV its parameters carry,
  // also inside CAST-128's SEQUENCE { iv, keyLength }.
  auto& provider = TBuiltInCryptoProvider::Instance();
  // In the first row 30 0e opens the SEQUENCE, 04 08 the eight IV bytes and 02 02 00 80 the key
  // length 128. The second is a bare OCTET STRING. The third has only the key length, and its key
  // must end up with an empty IV.
  const struct {
    const char* Oid;
    const char* Parameters;
    const char* IV;
  } keys[] = {{"1.2.840.113533.7.66.10", "300e0408010203040506070802020080", "0102030405060708"},
              {"1.2.840.113549.3.7", "04081122334455667788", "1122334455667788"},
              {"1.2.840.113533.7.66.10", "300402020080", ""}};
  for (const auto& k : keys) {
    TCustomCryptoKey* key = provider.CreateKeyByOID(asn1::OidFromText(k.Oid), Unhex(k.Parameters), nullptr);
    EXPECT_EQ(Hex(key->GetIV()), k.IV) << k.Parameters;
    // The provider hands out a raw pointer that the caller gives back. The check before it is an
    // EXPECT, which does not leave the function, so a mismatch still reaches this release.
    provider.ReleaseKey(key);
  }
}

}  // namespace
}  // namespace token::crypto
