#include "token/crypto/gost28147.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/vector_file.h"
#include "tests/support/test_data.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/symmetric_crypto.h"

namespace token::crypto {
namespace {

using test_support::Hex;
using test_support::Unhex;

TBytes Key() { return Unhex("0123456789abcdef0123456789abcdeffedcba9876543210fedcba9876543210"); }

TBytes Pattern(std::size_t size, int step, int offset) {
  TBytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * step + offset);
  return bytes;
}

// The message reader's road: CFB content mode, CryptoPro A, key meshing.
TBytes DecryptGost(const TBytes& sealed, std::size_t piece) {
  TSymmetricCryptoFactory factory;
  auto crypto = factory.CreateInstance(asn1::oid::Gost28147, TSymmetricCrypto::ModeCFB);
  auto* gost = dynamic_cast<TGOST28147SymmetricCrypto*>(crypto.get());
  if (!gost) throw std::runtime_error("no GOST front end");
  TSymmetricKeyMaterial material;
  material.SetKey(Key());
  gost->SetParamSet(asn1::oid::Gost28147_CryptoProA);
  gost->SetUseKeyMeshing(true);
  material.SetIV(Unhex("1122334455667788"));
  gost->SetKeyMaterial(&material);
  gost->SetPadding(1);
  gost->InitializeDecryption();
  TBytes plain;
  std::vector<std::uint8_t> out(piece);
  for (std::size_t at = 0; at < sealed.size(); at += piece) {
    const auto take = static_cast<std::int32_t>(std::min(piece, sealed.size() - at));
    std::int32_t size = static_cast<std::int32_t>(out.size());
    gost->DecryptUpdate(sealed.data() + at, take, out.data(), size);
    plain.insert(plain.end(), out.begin(), out.begin() + size);
  }
  std::int32_t size = static_cast<std::int32_t>(out.size());
  gost->FinalizeDecryption(out.data(), size);
  plain.insert(plain.end(), out.begin(), out.begin() + size);
  return plain;
}

TEST(Gost28147, OpensWhatOpenSslSealedWithKeyMeshing) {
  const TBytes sealed = test_support::ReadTestData("token/sealed-gost89-cfb.bin");
  const TBytes plain = Pattern(2100, 11, 5);
  EXPECT_EQ(DecryptGost(sealed, 0x8000), plain);
  for (std::size_t piece : {1, 5, 7, 1000, 1031}) EXPECT_EQ(DecryptGost(sealed, piece), plain) << piece;
}

TEST(Gost28147, MacMatchesOpenSsl) { EXPECT_EQ(Hex(GOST28147MAC(TBytes(8), Key(), Pattern(100, 3, 1))), "f7c563e1"); }

// Blocks at offsets inside larger buffers equal the one-call ECB of the
// same bytes; a block that would run past either buffer is refused whole.
TEST(Gost28147, BlocksAtOffsetsMatchOneCallEcb) {
  TGOSTBase cipher;
  cipher.LoadSubstitutionBlock(*BuiltInSBoxes(asn1::OidFromText("1.2.643.2.2.31.1")));
  cipher.LoadKey(Key());
  const TBytes input = Pattern(19, 7, 3);
  TBytes output(12, 0xEE);
  cipher.EncryptBlockAt(input, 5, output, 3);
  const TBytes expected = GOST28147EncryptECB(Key(), std::span(input).subspan(5, 8));
  EXPECT_EQ(TBytes(output.begin() + 3, output.begin() + 11), expected);
  EXPECT_EQ(output[2], 0xEE);
  EXPECT_EQ(output[11], 0xEE);
  TBytes back(8);
  cipher.DecryptBlockAt(output, 3, back, 0);
  EXPECT_EQ(back, TBytes(input.begin() + 5, input.begin() + 13));
  EXPECT_THROW(cipher.EncryptBlockAt(input, 12, output, 0), std::out_of_range);
  EXPECT_THROW(cipher.DecryptBlockAt(input, 0, output, 5), std::out_of_range);
  EXPECT_THROW(cipher.EncryptBlockAt(input, SIZE_MAX, output, 0), std::out_of_range);
  EXPECT_EQ(output[2], 0xEE);
}

TEST(Gost28147, KeyWrapReleasesOnlyAnUntouchedKey) {
  const TBytes ukm = Unhex("0102030405060708"), cek = Pattern(32, 5, 9), kek = Pattern(32, 7, 2);
  const auto wrapped = CryptoProWrapKey(ukm, cek, kek);
  ASSERT_TRUE(wrapped.has_value());
  EXPECT_EQ(CryptoProUnwrapKey(ukm, wrapped->EncryptedKey, kek, wrapped->Mac), cek);
  for (int field = 0; field < 3; ++field) {
    TBytes changedUkm = ukm, changedKey = wrapped->EncryptedKey, changedMac = wrapped->Mac;
    (field == 0 ? changedUkm : field == 1 ? changedKey : changedMac)[1] ^= 0x10;
    EXPECT_FALSE(CryptoProUnwrapKey(changedUkm, changedKey, kek, changedMac).has_value()) << field;
  }
  EXPECT_FALSE(CryptoProWrapKey(ukm, TBytes(16), kek).has_value());
  EXPECT_TRUE(GOST28147EncryptECB(kek, TBytes(12)).empty());
  EXPECT_EQ(GOST28147EncryptECB(kek, TBytes(16)).size(), 16u);
}

TEST(Gost28147, SubstitutionTextsAndParameterSets) {
  EXPECT_THROW(ParseSubstitutionBlockText("93EE"), EBaseError);
  EXPECT_THROW(ParseSubstitutionBlockText(std::string(128, 'G')), EBaseError);
  const auto a = BuiltInSBoxes(asn1::oid::Gost28147_CryptoProA);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ((*a)[0][0], 9);  // the text starts "93EEB31B": K1[0] = 9, K2[0] = 3
  EXPECT_EQ((*a)[1][0], 3);
  EXPECT_FALSE(BuiltInSBoxes(asn1::OidFromText("1.2.643.2.2.31.9")).has_value());
  // A fresh cipher runs with CryptoPro A, the same as loading it.
  TGOSTBase fresh, loaded;
  loaded.LoadSubstitutionBlock(*a);
  fresh.LoadKey(Key());
  loaded.LoadKey(Key());
  std::uint8_t one[8] = {1, 2, 3, 4, 5, 6, 7, 8}, two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  fresh.EncryptBlock(one);
  loaded.EncryptBlock(two);
  EXPECT_EQ(Hex({one, one + 8}), Hex({two, two + 8}));
  fresh.DecryptBlock(one);
  EXPECT_EQ(one[7], 8);
}

// Every parameter set through the front end, against libgcrypt's own
// GOST 28147-89 with the same set: ECB and CFB, and each set differs.
TEST(Gost28147, EveryParameterSetMatchesLibgcrypt) {
  gcry_check_version(nullptr);
  const TBytes plain = Pattern(64, 7, 2), iv = Unhex("1122334455667788");
  std::vector<std::string> seen;
  for (const char* set :
       {"1.2.643.2.2.31.0", "1.2.643.2.2.31.1", "1.2.643.2.2.31.2", "1.2.643.2.2.31.3", "1.2.643.2.2.31.4"}) {
    for (const auto& [mode, gcryMode] : {std::pair{TSymmetricCrypto::ModeECB, GCRY_CIPHER_MODE_ECB},
                                         std::pair{TSymmetricCrypto::ModeCFB, GCRY_CIPHER_MODE_CFB}}) {
      SCOPED_TRACE(std::string(set) + (mode == TSymmetricCrypto::ModeECB ? " ECB" : " CFB"));
      TSymmetricKeyMaterial key;
      key.SetKey(Key());
      if (mode == TSymmetricCrypto::ModeCFB) key.SetIV(iv);
      TGOST28147SymmetricCrypto gost(mode);
      gost.SetKeyMaterial(&key);
      gost.SetPadding(0);
      gost.SetParamSet(asn1::OidFromText(set));
      TBytes ours(plain.size());
      std::int32_t size = static_cast<std::int32_t>(ours.size());
      gost.Encrypt(plain.data(), static_cast<std::int32_t>(plain.size()), ours.data(), size);
      ASSERT_EQ(size, 64);

      gcry_cipher_hd_t handle = nullptr;
      ASSERT_EQ(gcry_cipher_open(&handle, GCRY_CIPHER_GOST28147, gcryMode, 0), 0);
      ASSERT_EQ(gcry_cipher_ctl(handle, GCRYCTL_SET_SBOX, const_cast<char*>(set), 0), 0);
      ASSERT_EQ(gcry_cipher_setkey(handle, Key().data(), 32), 0);
      if (mode == TSymmetricCrypto::ModeCFB) {
        ASSERT_EQ(gcry_cipher_setiv(handle, iv.data(), 8), 0);
      }
      TBytes theirs(plain.size());
      ASSERT_EQ(gcry_cipher_encrypt(handle, theirs.data(), theirs.size(), plain.data(), plain.size()), 0);
      gcry_cipher_close(handle);
      EXPECT_EQ(Hex(ours), Hex(theirs));
      if (mode == TSymmetricCrypto::ModeECB) seen.push_back(Hex(ours));
    }
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

}  // namespace
}  // namespace token::crypto
