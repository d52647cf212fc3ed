/*
 * Checks TRSACryptography against blocks and signatures made beforehand by openssl, against its
 * own output and against keys that must be refused. The fixture loads one 1024-bit key and a table
 * of expected values; each test then picks a scheme or digest before it seals, opens, signs or
 * verifies. Results are read from the returned hex text or from the component's EncryptedData,
 * DecryptedData and SignatureData, which hold the outcome of the last call. The last test uses
 * components of its own to cover key generation and the key files.
 */
#include "card_common/rsa_cryptography.h"

#include <gtest/gtest.h>

#include "card_common/hex_helpers.h"
#include "tests/card_common/card_fixtures.h"

namespace {

using namespace card_common;

class RSACryptography : public ::testing::Test {
 protected:
  void SetUp() override {
    Key = card_fixtures::ServerKey();
    Vectors = card_fixtures::ReadValues("card_common/rsa_vectors.txt");
    // The name is quoted in error messages; the signature test expects to find 'RSA' there.
    Rsa.SetName("RSA");
    Rsa.SetPublicKey(Key["n"], Key["e"]);
    Rsa.SetPrivateKey(Key["n"], Key["d"]);
  }

  std::map<std::string, std::string> Key;
  std::map<std::string, std::string> Vectors;
  TRSACryptography Rsa;
};

TEST_F(RSACryptography, PlainBlocksMatchOpenSslAndLeaveTheKeyInTheLowBytes) {
  Rsa.SetEncryptionScheme(TRSAEncryptionScheme::esPlain);
  // The 24-byte package key as one block, against openssl's raw RSA.
  EXPECT_EQ(Rsa.EncryptHexText(Vectors["deskey"]), Vectors["keyblock"]);
  EXPECT_EQ(Rsa.EncryptedData.size(), 128u);
  const std::string opened = Rsa.DecryptHexText(Vectors["keyblock"]);
  // Plain blocks carry one byte less than the modulus, so opening gives 127 bytes: 206 zero digits
  // plus the 48 digits of the key make 254.
  EXPECT_EQ(opened, std::string(206, '0') + Vectors["deskey"]);

  // 128 bytes are two blocks of 127 and 1.
  Rsa.EncryptHexText(std::string(256, 'A'));
  EXPECT_EQ(Rsa.EncryptedData.size(), 256u);
  Rsa.EncryptHexText("");
  EXPECT_TRUE(Rsa.EncryptedData.empty());
}

TEST_F(RSACryptography, KeysKeepTheirBytesAsGiven) {
  ASSERT_EQ(Key["n"].substr(0, 2), "EA");
  EXPECT_EQ(Rsa.KeyNPubHexStr(), Key["n"]);
  EXPECT_EQ(Rsa.KeyEHexStr(), "010001");
  EXPECT_EQ(Rsa.PublicKeySize(), 128);
  // 30 81 88 opens a sequence of 136 bytes: 3 + 128 for the modulus and 2 + 3 for the exponent.
  // The modulus stays at 128 bytes, with no 00 put before its first byte EA.
  EXPECT_EQ(Rsa.PublicKeyBitValue().substr(0, 12), "308188028180");

  int changes = 0;
  Rsa.OnChangePublicKey = [&](TCryptoComponent&) { ++changes; };
  // Setting the value the key already has must not raise the change event.
  Rsa.SetPublicKeyBitValue(Rsa.PublicKeyBitValue());
  EXPECT_EQ(changes, 0);
  Rsa.SetKeyEHexStr("03");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Rsa.KeyEHexStr(), "03");
  Rsa.SetCipherInPlace(true);
  EXPECT_FALSE(Rsa.CipherInPlace());
}

TEST_F(RSACryptography, Pkcs1AndOaepOpenWhatOpenSslSealed) {
  Rsa.SetEncryptionScheme(TRSAEncryptionScheme::esPkcs1);
  EXPECT_EQ(Rsa.DecryptHexText(Vectors["pkcs1"]), Vectors["message"]);

  TDigestSHA1 sha1;
  // The component holds only a pointer, so the digest has to live as long as calls may use it.
  Rsa.EncryptingDigest = &sha1;
  Rsa.SetEncryptionScheme(TRSAEncryptionScheme::esOaep);
  EXPECT_EQ(Rsa.DecryptHexText(Vectors["oaep"]), Vectors["message"]);

  // Our own sealing opens too, and two seals of one text differ.
  for (auto scheme : {TRSAEncryptionScheme::esPkcs1, TRSAEncryptionScheme::esOaep}) {
    Rsa.SetEncryptionScheme(scheme);
    // Longer than one block on purpose: a 128-byte modulus takes at most 117 bytes with Pkcs1 and
    // 86 with OAEP over SHA-1, so 300 bytes need three or four blocks.
    const std::string text(300, 'q');
    const std::string first = Rsa.EncryptString(text);
    EXPECT_NE(Rsa.EncryptString(text), first);
    Rsa.DecryptHexText(first);
    EXPECT_EQ(BytesToString(Rsa.DecryptedData), text);
  }

  // A tampered block is a decode error.
  std::string bad = Vectors["oaep"];
  // The digit is swapped for another valid hex digit, so the text still parses and the error has
  // to come from opening the block.
  bad[10] = bad[10] == '0' ? '1' : '0';
  EXPECT_THROW(Rsa.DecryptHexText(bad), ErrorCipher);
}

TEST_F(RSACryptography, SignsAsOpenSslDoesAndVerifies) {
  TDigestMDX md5;
  Rsa.SigningDigest = &md5;
  EXPECT_EQ(Rsa.GetSignatureAlgorithm(), "1.2.840.113549.1.1.4");
  Rsa.Sign(TextBytes("abc"));
  std::string expected = Vectors["md5signature"];
  // Sign drops leading zero bytes, so they are cut from the expected text too. Dividing and
  // multiplying by 2 keeps whole bytes: a first nonzero digit at index 3 erases 2 digits, not 3.
  expected.erase(0, expected.find_first_not_of('0') / 2 * 2);
  EXPECT_EQ(BytesToHex(Rsa.SignatureData), expected);

  const auto verified = Rsa.Verify(TextBytes("abc"), HexToBytes(Vectors["md5signature"]));
  EXPECT_EQ(verified.DigestOid, "1.2.840.113549.2.5");
  EXPECT_EQ(verified.DigestHex, "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_THROW(Rsa.Verify(TextBytes("abd"), HexToBytes(Vectors["md5signature"])), ErrorCipher);

  // Without a digest component the map names one by the algorithm.
  Rsa.SigningDigest = nullptr;
  Rsa.SetSignatureAlgorithm("1.2.840.113549.1.1.3");
  Rsa.Sign(TextBytes("abc"));
  EXPECT_EQ(Rsa.Verify(TextBytes("abc"), Rsa.SignatureData).DigestOid, "1.2.840.113549.2.4");
  // Setting an unknown algorithm is accepted; the error comes only when Sign needs its digest.
  Rsa.SetSignatureAlgorithm("1.2.3.4");
  EXPECT_THROW(Rsa.Sign(TextBytes("abc")), ErrorCipher);

  // A block that starts with 02 is not a signature.
  Rsa.SetEncryptionScheme(TRSAEncryptionScheme::esPkcs1);
  try {
    Rsa.Verify(TextBytes("abc"), HexToBytes(Vectors["pkcs1"]));
    FAIL();
  } catch (const ErrorCipher& e) {
    EXPECT_STREQ(e.what(), "Invalid signature format: 'RSA'. Must be $01<$FF><DER>$00");
  }
}

TEST_F(RSACryptography, ShortKeysAreRefused) {
  TRSACryptography small;
  // No scheme is set here, so the message also shows that Pkcs1 is the default. Its padding takes
  // 11 bytes, and 89 bits is the smallest modulus that fills a twelfth.
  small.SetPublicKey("C5A1B2C3D4E5F607", "010001");
  try {
    small.EncryptString("x");
    FAIL();
  } catch (const ErrorCipher& e) {
    EXPECT_STREQ(e.what(), "RSA key too short (64 bits). Pkcs1 encryption scheme needs at least 89 bits");
  }
  // Moduli with no room for a block fail instead of looping.
  small.SetEncryptionScheme(TRSAEncryptionScheme::esPlain);
  // Even FF, a one-byte modulus, leaves 1 - 1 = 0 bytes per plain block, so splitting the text
  // would make no progress.
  for (const char* modulus : {"", "00", "01", "FF"}) {
    small.SetPublicKey(modulus, "010001");
    small.SetPrivateKey(modulus, "010001");
    EXPECT_THROW(small.EncryptString("abc"), ErrorCipher) << modulus;
    EXPECT_THROW(small.DecryptHexText("0102"), ErrorCipher) << modulus;
  }
  TRSACryptography none;
  EXPECT_THROW(none.EncryptString("x"), ErrorCipher);
}

TEST(RSAKeys, GenerationFilesAndDerFiles) {
  test_support::TTempFolder folder;
  TPrimeGenerator primes;
  TRSACryptography rsa;
  rsa.PrimeGenerator = &primes;
  rsa.SetSmallPublicExp(65537);
  // Needs PrimeGenerator to be set first; without it the call throws, as the end of this test
  // shows.
  rsa.GenerateKeys(64);
  EXPECT_NE(rsa.PrimePHexStr(), rsa.PrimeQHexStr());
  // The exponent 65537 is kept as four bytes here, unlike the three-byte 010001 of the fixture
  // key.
  EXPECT_EQ(rsa.KeyEHexStr(), "00010001");
  rsa.SetEncryptionScheme(TRSAEncryptionScheme::esPkcs1);
  rsa.EncryptString("generated");
  rsa.DecryptBuffer(rsa.EncryptedData);
  EXPECT_EQ(BytesToString(rsa.DecryptedData), "generated");

  rsa.SaveKeys(folder / "keys.txt");
  rsa.SavePublicKey(folder / "public.der");
  TRSACryptography loaded;
  loaded.LoadKeys(folder / "keys.txt");
  EXPECT_EQ(loaded.PrivateKeyBitValue(), rsa.PrivateKeyBitValue());
  loaded.LoadPublicKey(folder / "public.der");
  EXPECT_EQ(loaded.PublicKeyBitValue(), rsa.PublicKeyBitValue());

  TRSACryptography unready;
  EXPECT_THROW(unready.GenerateKeys(64), ErrorCipher);
}

}  // namespace
