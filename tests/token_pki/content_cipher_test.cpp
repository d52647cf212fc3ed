#include <gtest/gtest.h>

#include "base/hex.h"
#include "token/pki/content_cipher.h"

namespace token::pki {
namespace {

const TBytes kAes128Cbc = base::HexToBytes("608648016503040102");
const TBytes kKey = base::HexToBytes("2B7E151628AED2A6ABF7158809CF4F3C");

// NIST SP 800-38A F.2.2 (CBC-AES128.Decrypt), its first block, with the IV
// carried as CMS carries it.
TEST(ContentCipher, TakesTheIvFromTheOctetString) {
  const TBytes ciphertext = base::HexToBytes("7649ABAC8119B246CEE98E9B12E9197D");
  const TBytes iv = base::HexToBytes("000102030405060708090A0B0C0D0E0F");
  for (const TBytes& parameters :
       {EncodeDer(kTagOctetString, iv), EncodeDerSequence({EncodeDer(kTagOctetString, iv)})}) {
    std::unique_ptr<TContentCipher> cipher = MakeContentCipher(kAes128Cbc, kKey, parameters);
    ASSERT_TRUE(cipher);
    TBytes plain;
    cipher->Update(ciphertext, plain);
    // The last block is held back for its padding, which this one lacks.
    EXPECT_TRUE(plain.empty());
    EXPECT_THROW(cipher->Final(plain), std::exception);
  }
}

TEST(ContentCipher, RefusesAShortIvAndWrongKeys) {
  const TBytes shortIv = EncodeDer(kTagOctetString, base::HexToBytes("0001020304050607"));
  EXPECT_THROW(MakeContentCipher(kAes128Cbc, kKey, shortIv), std::exception);
  EXPECT_THROW(MakeContentCipher(kAes128Cbc, kKey, {}), std::exception);
  EXPECT_THROW(MakeContentCipher(kAes128Cbc, TBytes(15), EncodeDer(kTagOctetString, TBytes(16))), std::exception);
  EXPECT_EQ(MakeContentCipher(base::HexToBytes("2A864886F70D0302"), TBytes(16), {}), nullptr);  // RC2: not here
}

TEST(ContentCipher, ChecksThePadding) {
  // Single blocks from openssl enc -aes-128-cbc -nopad with kKey and a zero IV.
  struct TCase {
    const char* Ciphertext;
    const char* Plain;  // nullptr: the padding is refused
  };
  const TCase cases[] = {
      {"6F980BDD925FD714145446224BD62DD4", "4142434445464748494A4B4C4D4E4F"},  // pad 01
      {"A254BE88E037DDD9D79FB6411C3F9DF8", ""},                                // a whole block of 10
      {"14702219AD55E98FBDF4607B098ABBBC", nullptr},                           // pad 00
      {"09CCF2D498AB4CEED11FEED9BD27B8A7", nullptr},                           // pad 03 over 45 03 03
      {"DCC73C9BEFC4B9BCF382C84E82D91D29", nullptr},                           // pad 11, above the block
  };
  const TBytes parameters = EncodeDer(kTagOctetString, TBytes(16, 0));
  for (const TCase& c : cases) {
    std::unique_ptr<TContentCipher> cipher = MakeContentCipher(kAes128Cbc, kKey, parameters);
    TBytes plain;
    cipher->Update(base::HexToBytes(c.Ciphertext), plain);
    if (c.Plain) {
      cipher->Final(plain);
      EXPECT_EQ(base::BytesToHex(plain), c.Plain) << c.Ciphertext;
    } else {
      EXPECT_THROW(cipher->Final(plain), std::exception) << c.Ciphertext;
    }
  }
}

}  // namespace
}  // namespace token::pki
