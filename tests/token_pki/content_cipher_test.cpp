#include <gtest/gtest.h>

#include "base/hex.h"
#include "tests/support/test_data.h"
#include "token/pki/content_cipher.h"
#include "token/asn1/der_encoding.h"
#include "token/pki/tree_nodes.h"

namespace token::pki {
namespace {

TBytes Aes128Cbc() { return base::HexToBytes("608648016503040102"); }
TBytes Rc2Cbc() { return base::HexToBytes("2A864886F70D0302"); }
TBytes Key() { return base::HexToBytes("2B7E151628AED2A6ABF7158809CF4F3C"); }

TBytes DecryptAll(TContentCipher& cipher, const TBytes& ciphertext, std::size_t piece) {
  TBytes plain;
  for (std::size_t at = 0; at < ciphertext.size(); at += piece)
    cipher.Update(std::span<const std::uint8_t>(ciphertext).subspan(at, std::min(piece, ciphertext.size() - at)),
                  plain);
  cipher.Final(plain);
  return plain;
}

TBytes SealedPlaintext() {
  TBytes plain(1000);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return plain;
}

// NIST SP 800-38A F.2.2 (CBC-AES128.Decrypt), its first block, with the IV
// carried as CMS carries it.
TEST(ContentCipher, TakesTheIvFromTheOctetString) {
  const TBytes ciphertext = base::HexToBytes("7649ABAC8119B246CEE98E9B12E9197D");
  const TBytes iv = base::HexToBytes("000102030405060708090A0B0C0D0E0F");
  for (const TBytes& parameters : {asn1::EncodeASN1Element(kTagOctetString, iv),
                                   asn1::EncodeASN1Sequence({asn1::EncodeASN1Element(kTagOctetString, iv)})}) {
    std::unique_ptr<TContentCipher> cipher = MakeContentCipher(Aes128Cbc(), Key(), parameters);
    ASSERT_TRUE(cipher);
    TBytes plain;
    cipher->Update(ciphertext, plain);
    // The last block is held back for its padding, which this one lacks.
    EXPECT_TRUE(plain.empty());
    EXPECT_THROW(cipher->Final(plain), std::exception);
  }
}

TEST(ContentCipher, RefusesAShortIvAndWrongKeys) {
  const TBytes shortIv = asn1::EncodeASN1Element(kTagOctetString, base::HexToBytes("0001020304050607"));
  // A short IV in a longer parameter set is still short.
  const TBytes shortIvFirst = asn1::EncodeASN1Sequence({shortIv, asn1::EncodeASN1Element(kTagOctetString, TBytes(16))});
  EXPECT_THROW(MakeContentCipher(Aes128Cbc(), Key(), shortIv), std::exception);
  EXPECT_THROW(MakeContentCipher(Aes128Cbc(), Key(), shortIvFirst), std::exception);
  EXPECT_THROW(MakeContentCipher(Aes128Cbc(), Key(), {}), std::exception);
  EXPECT_THROW(MakeContentCipher(Aes128Cbc(), TBytes(15), asn1::EncodeASN1Element(kTagOctetString, TBytes(16))),
               std::exception);
  EXPECT_EQ(MakeContentCipher(base::HexToBytes("2A0304"), TBytes(16), {}), nullptr);  // not a cipher
}

// Sealed with openssl enc -rc2-40/64/128-cbc; the parameter version must
// give the key's length.
TEST(ContentCipher, Rc2VersionMustFitTheKey) {
  const TBytes iv = base::HexToBytes("A1A2A3A4A5A6A7A8");
  auto parameters = [&](const char* version) {
    return asn1::EncodeASN1Sequence({asn1::EncodeASN1Element(kTagInteger, base::HexToBytes(version)),
                                     asn1::EncodeASN1Element(kTagOctetString, iv)});
  };
  const struct {
    const char* File;
    const char* Key;
    const char* Version;
  } cases[] = {
      {"token/sealed-rc2-40-cbc.bin", "0102030405", "00A0"},
      {"token/sealed-rc2-64-cbc.bin", "0102030405060708", "78"},
      {"token/sealed-rc2-128-cbc.bin", "88BCA90E90875A7F0F79C384627BAFB2", "3A"},
  };
  for (const auto& c : cases) {
    auto cipher = MakeContentCipher(Rc2Cbc(), base::HexToBytes(c.Key), parameters(c.Version));
    ASSERT_TRUE(cipher) << c.File;
    EXPECT_EQ(DecryptAll(*cipher, test_support::ReadTestData(c.File), 77), SealedPlaintext()) << c.File;
  }
  // 40 bits announced for a 16-byte key; a bare IV with a key that is not 32 bits.
  EXPECT_THROW(MakeContentCipher(Rc2Cbc(), TBytes(16), parameters("00A0")), std::exception);
  EXPECT_THROW(MakeContentCipher(Rc2Cbc(), TBytes(16), asn1::EncodeASN1Element(kTagOctetString, iv)), std::exception);
  EXPECT_TRUE(MakeContentCipher(Rc2Cbc(), TBytes(4), asn1::EncodeASN1Element(kTagOctetString, iv)));
}

TEST(ContentCipher, ChecksThePadding) {
  // Single blocks from openssl enc -aes-128-cbc -nopad with Key() and a zero IV.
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
  const TBytes parameters = asn1::EncodeASN1Element(kTagOctetString, TBytes(16, 0));
  for (const TCase& c : cases) {
    std::unique_ptr<TContentCipher> cipher = MakeContentCipher(Aes128Cbc(), Key(), parameters);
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
