#include "card_common/des_cryptography.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "tests/support/test_data.h"

namespace {

using namespace card_common;

std::string EncryptHex(TDESCryptography& des, const std::string& plainHex) { return des.EncryptHexText(plainHex); }

TEST(DESCryptography, SingleAndTripleDesMatchPublishedVectors) {
  TDESCryptography des;
  des.SetCipherQuant(1);
  des.SetKeyHexStr("133457799bbcdff1");
  EXPECT_EQ(des.KeyHexStr(), "133457799BBCDFF1");
  EXPECT_EQ(EncryptHex(des, "0123456789ABCDEF"), "85E813540F0AB405");

  TDESCryptography triple;
  triple.SetKeyHexStr("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123");
  EXPECT_EQ(triple.EncryptString("The qufck brown fox jump"), "A826FD8CE53B855FCCE21C8112256FE668D5C05DD9B6B900");
  EXPECT_EQ(triple.DecryptHexText("A826FD8CE53B855FCCE21C8112256FE668D5C05DD9B6B900"),
            "54686520717566636B2062726F776E20666F78206A756D70");
}

TEST(DESCryptography, ModesMatchOpenSsl) {
  // openssl enc -des-ede3-{ecb,cbc,cfb,ofb} -nopad -K <key> -iv 1122334455667788 of
  // "card data: 20 bytes!" (20 bytes; ECB and CBC leave the last 4 as they are).
  const std::string plain = "card data: 20 bytes!";
  struct TCase {
    TCipherMode Mode;
    const char* Cipher;
  } cases[] = {
      {TCipherMode::cmECB, "6EBEB3D520C6624F8CF208147925636A74657321"},
      {TCipherMode::cmCBC, "B312759C0DD30F6BECA429E297ABB35F74657321"},
      {TCipherMode::cmCFB, "88E366461037227FFD9C659D262CE95FE86D3FEE"},
      {TCipherMode::cmOFB, "88E366461037227F051C696D5A02EFBFF74B7939"},
  };
  for (const TCase& c : cases) {
    TDESCryptography des;
    des.SetKeyHexStr("0123456789ABCDEFFEDCBA9876543210A1B2C3D4E5F60718");
    des.SetInitVectorHexStr("1122334455667788");
    des.SetCipherMode(c.Mode);
    EXPECT_EQ(des.EncryptString(plain), c.Cipher) << static_cast<int>(c.Mode);
    des.DecryptHexText(c.Cipher);
    EXPECT_EQ(std::string(des.DecryptedData.begin(), des.DecryptedData.end()), plain) << static_cast<int>(c.Mode);
  }
}

TEST(DESCryptography, ShortInputsAndEmptyTextPassThrough) {
  TDESCryptography des;
  des.SetKeyHexStr("0123456789ABCDEFFEDCBA9876543210A1B2C3D4E5F60718");
  EXPECT_EQ(des.EncryptString("abc"), "616263");
  EXPECT_EQ(des.EncryptString(""), "");
  EXPECT_TRUE(des.EncryptedData.empty());
}

TEST(DESCryptography, KeyValidation) {
  TDESCryptography des;
  try {
    des.SetKeyHexStr("0123456789ABCDEFFEDCBA9876543210");
    FAIL();
  } catch (const ErrorCipher& e) {
    EXPECT_STREQ(e.what(), "Key length must be equal to 3 * 8 = 24 bytes");
  }
  EXPECT_FALSE(des.CanEncrypt());
  EXPECT_THROW(des.EncryptString("12345678"), ErrorCipher);

  des.SetKeyHexStr("0123456789ABCDEFFEDCBA9876543210A1B2C3D4E5F60718");
  // A bad text keeps the key that was set.
  EXPECT_THROW(des.SetKeyHexStr("0123456789ABCDEFFEDCBA9876543210A1B2C3D4E5F6071G"), base::EConversion);
  EXPECT_EQ(des.KeyHexStr(), "0123456789ABCDEFFEDCBA9876543210A1B2C3D4E5F60718");
  des.SetKeyHexStr("");
  EXPECT_FALSE(des.CanEncrypt());

  des.SetCipherQuant(40);
  EXPECT_EQ(des.CipherQuant(), 32);
  des.SetCipherQuant(1);
  des.OnPostValidateKey = [](TSymmCryptography&, const std::uint8_t*, int, bool& valid) { valid = false; };
  EXPECT_THROW(des.SetKeyHexStr("0123456789ABCDEF"), ErrorCipher);
}

TEST(DESCryptography, MultipleDesRunsStagesByTheMask) {
  // Two stages, E then D by the default mask: DES_K2^-1(DES_K1(x)).
  TDESCryptography chain;
  chain.SetCipherQuant(2);
  chain.SetKeyHexStr("0123456789ABCDEFFEDCBA9876543210");
  EXPECT_EQ(chain.CipherMaskText(), "ED");
  const std::string twoStage = chain.EncryptHexText("0123456789ABCDEF");

  TDESCryptography first;
  first.SetCipherQuant(1);
  first.SetKeyHexStr("0123456789ABCDEF");
  TDESCryptography second;
  second.SetCipherQuant(1);
  second.SetKeyHexStr("FEDCBA9876543210");
  EXPECT_EQ(twoStage, second.DecryptHexText(first.EncryptHexText("0123456789ABCDEF")));
  EXPECT_EQ(chain.DecryptHexText(twoStage), "0123456789ABCDEF");

  std::string reported;
  chain.OnMaskError = [&](const std::string&, const std::string& text) { reported = text; };
  chain.SetCipherMaskText("ee");
  EXPECT_EQ(chain.CipherMask(), 3);
  chain.SetCipherMaskText("EXE");
  EXPECT_EQ(reported, "Invalid multiple DES cipher sequence: 'EXE'");
  EXPECT_EQ(chain.CipherMask(), 3);
  chain.SetCipherMaskText("ede");
  EXPECT_EQ(chain.CipherMask(), 5);
}

TEST(DESCryptography, KeyFilesEventsAndGeneratedKeys) {
  test_support::TTempFolder folder;
  TDESCryptography des;
  int blocks = 0;
  des.OnBeforeEncryptBlock = [&](TCryptography&, std::uint8_t*, int length, int offset) {
    EXPECT_EQ(length, 8);
    EXPECT_EQ(offset, 8 * blocks++);
  };
  des.GenerateKeys(24);
  EXPECT_EQ(des.Key().size(), 24u);
  EXPECT_EQ(des.InitVector().size(), 8u);
  des.EncryptString(std::string(20, 'x'));
  EXPECT_EQ(blocks, 2);

  des.SaveKeys(folder / "keys.txt");
  TDESCryptography loaded;
  loaded.LoadKeys(folder / "keys.txt");
  EXPECT_EQ(loaded.KeyHexStr(), des.KeyHexStr());
  EXPECT_EQ(loaded.InitVectorHexStr(), des.InitVectorHexStr());
}

}  // namespace
