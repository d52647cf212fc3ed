#include <gtest/gtest.h>

#include <tuple>

#include "tests/support/test_data.h"
#include "tests/token/dl_test_support.h"
#include "token/asn1/algorithm_codes.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/dl_key_blobs.h"

// Key generation draws on libgcrypt's strongest random level, whose pool
// libgcrypt allocates once and never frees; these tests run in their own
// program so that only it needs the leak check told about that.
namespace token::crypto {
namespace {

using test_support::ReadTestData;
namespace alg = asn1::alg;
using namespace test;

TEST(DLKeys, GeneratedKeysSignAndAgree) {
  const TBytes message = ReadTestData("token/message.txt");
  for (const auto& [keyAlgorithm, algorithm, bits] :
       {std::tuple{alg::DSA, alg::DSA, 1024}, std::tuple{alg::EC, alg::ECDSA, 256},
        std::tuple{alg::EC, alg::ECDSA, 521}, std::tuple{alg::GOST3410_2001, alg::GOST3410_2001, 256}}) {
    TKey key(keyAlgorithm);
    key->Generate(bits, nullptr, {});
    EXPECT_EQ(key->GetBits(), bits);
    const TPropertyList none;
    const TBytes signature = SignWith(algorithm, key.Get(), message, none);
    EXPECT_EQ(Provider().VerifyDetached(algorithm, key.Get(), message, signature, &none), verdict::Valid);
  }
  TKey a(alg::EC), b(alg::EC);
  a->Generate(384, nullptr, {});
  b->Generate(384, nullptr, {});
  const auto aPublic = DecodeDLPublicKey(alg::EC, Export(a.Get(), false));
  const auto bPublic = DecodeDLPublicKey(alg::EC, Export(b.Get(), false));
  EXPECT_EQ(Agree(alg::ECDH, a.Get(), bPublic->Y), Agree(alg::ECDH, b.Get(), aPublic->Y));
  EXPECT_EQ(Agree(alg::ECDH, a.Get(), bPublic->Y).size(), 48u);
}

}  // namespace
}  // namespace token::crypto
