#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/vector_file.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/builtin_provider.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_provider_manager.h"
#include "token/crypto/crypto_errors.h"

namespace token::crypto {
namespace {

using test_support::Hex;
using test_support::Unhex;
namespace alg = asn1::alg;

TBytes Abc() { return {'a', 'b', 'c'}; }

TEST(HashFacility, DigestsMatchPublishedValues) {
  auto& provider = TBuiltInCryptoProvider::Instance();
  const struct {
    std::int32_t Algorithm;
    const char* Digest;
  } cases[] = {
      {alg::MD2, "da853b0d3f88d99b30283a69e6ded6bb"},
      {alg::MD4, "a448017aaf21d8525fc10ae87aa6729d"},
      {alg::MD5, "900150983cd24fb0d6963f7d28e17f72"},
      {alg::SHA1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {alg::SHA224, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
      {alg::SHA256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {alg::RIPEMD160, "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
      {alg::SSLHash, "900150983cd24fb0d6963f7d28e17f72a9993e364706816aba3e25717850c26c9cd0d89d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(provider.Hash(c.Algorithm, nullptr, Abc(), nullptr)), c.Digest) << c.Algorithm;
    EXPECT_EQ(ReadInteger(provider.GetAlgorithmProperty(c.Algorithm, 0, prop::DigestSizeProp), 0),
              asn1::HashAlgorithmDigestBits(c.Algorithm));
  }
  // By OID, fed in pieces, and a clone continues from the same state.
  TCustomCryptoContext* context = provider.HashInitByOID(asn1::oid::Sha256, {}, nullptr, nullptr, {});
  provider.HashUpdate(context, std::vector<std::uint8_t>{'a'}, nullptr, {});
  TCustomCryptoContext* copy = context->Clone();
  provider.HashUpdate(context, std::vector<std::uint8_t>{'b', 'c'}, nullptr, {});
  provider.HashUpdate(copy, std::vector<std::uint8_t>{'b', 'c'}, nullptr, {});
  EXPECT_EQ(provider.HashFinal(context, nullptr, {}), provider.HashFinal(copy, nullptr, {}));
  provider.ReleaseCryptoContext(context);
  provider.ReleaseCryptoContext(copy);
  EXPECT_THROW(provider.Hash(alg::AES128, nullptr, Abc(), nullptr), EBaseError);
}

TEST(HashFacility, KeyedHashesMatchRfc4231) {
  auto& provider = TBuiltInCryptoProvider::Instance();
  TCustomCryptoKey* key = provider.CreateKey(alg::HMACSHA256, 0, nullptr);
  key->SetValue(TBytes(20, 0x0b));
  const TBytes data = {'H', 'i', ' ', 'T', 'h', 'e', 'r', 'e'};
  EXPECT_EQ(Hex(provider.Hash(alg::HMACSHA256, key, data, nullptr)),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_THROW(provider.Hash(alg::HMACSHA256, nullptr, data, nullptr), EBuiltInCryptoProviderError);
  provider.ReleaseKey(key);
}

TEST(Provider, AnswersForWhatItRuns) {
  auto& provider = TBuiltInCryptoProvider::Instance();
  EXPECT_TRUE(provider.IsOperationSupported(0, 0, 0, nullptr, nullptr));
  EXPECT_FALSE(provider.IsOperationSupported(12, alg::AES128, 0, nullptr, nullptr));
  EXPECT_TRUE(provider.IsOperationSupported(7, alg::SHA1, 0, nullptr, nullptr));
  EXPECT_FALSE(provider.IsOperationSupported(1, alg::AES128, 0, nullptr, nullptr));  // no key
  // Only what it can run: no UMAC.
  EXPECT_FALSE(provider.IsAlgorithmSupported(alg::UMAC64, 0));
  EXPECT_EQ(provider.GetAlgorithmClass(alg::RC4), 2);
  EXPECT_EQ(provider.GetAlgorithmClass(alg::AES256), 1);
  EXPECT_EQ(ReadInteger(provider.GetAlgorithmProperty(alg::AES192, 0, prop::DefaultKeySizeProp), 0), 24);
  EXPECT_EQ(ReadInteger(provider.GetAlgorithmProperty(alg::TripleDES, 0, prop::BlockSizeProp), 0), 8);
  std::int32_t value = provider.RandomNumber(10);
  EXPECT_GT(value, -10);
  EXPECT_LT(value, 10);
  EXPECT_EQ(provider.RandomNumber(-1), 0);
  // A caller's seed adds to the system's bytes; it never makes them repeat.
  TBuiltInCryptoProvider seeded;
  seeded.RandomInit(TBytes(16, 7), nullptr);
  std::uint8_t first[16], second[16];
  seeded.RandomGenerate(first, 16);
  seeded.RandomInit(TBytes(16, 7), nullptr);
  seeded.RandomGenerate(second, 16);
  EXPECT_NE(Hex({first, first + 16}), Hex({second, second + 16}));
  TCustomCryptoKey* other = seeded.CreateKey(alg::AES128, 0, nullptr);
  TCustomCryptoKey* held = other;
  provider.ReleaseKey(held);
  EXPECT_EQ(held, other);
  seeded.ReleaseKey(held);
  EXPECT_EQ(held, nullptr);
}

TEST(Provider, FreesWhatItStillHoldsKeysFirst) {
  std::vector<const void*> freed;
  const void* keyMade = nullptr;
  const void* contextMade = nullptr;
  {
    TBuiltInCryptoProvider provider;
    TCustomCryptoKey* key = provider.CreateKey(alg::AES128, 0, nullptr);
    key->SetValue(TBytes(16, 1));
    key->SetIV(TBytes(16, 2));
    contextMade = provider.EncryptInit(alg::AES128, mode::CBC, key, nullptr, {});
    keyMade = key;
    provider.OnDestroyObject = [&](TCustomCryptoProvider&, const void* object) { freed.push_back(object); };
  }
  EXPECT_EQ(freed, (std::vector<const void*>{keyMade, contextMade}));
}

// A provider class of its own, to see SetAsDefaultClass register it.
class TOtherProvider : public TBuiltInCryptoProvider {
 public:
  static TOtherProvider& Instance() {
    static TOtherProvider instance;
    return instance;
  }
};

TEST(Provider, ClassBecomesTheDefaultOfTheDefaultManager) {
  auto& manager = DefaultCryptoProviderManager();
  SetAsDefaultClass<TOtherProvider>();
  EXPECT_EQ(manager.GetDefaultCryptoProvider(), &TOtherProvider::Instance());
  TBuiltInExtendedCryptoProvider::SetAsDefault();
  EXPECT_EQ(manager.GetDefaultCryptoProvider(), &TBuiltInExtendedCryptoProvider::Instance());
  // A default that is already of the class stays: the extended provider is
  // a built-in provider too.
  TBuiltInCryptoProvider::SetAsDefault();
  EXPECT_EQ(manager.GetDefaultCryptoProvider(), &TBuiltInExtendedCryptoProvider::Instance());
}

// A manager's rules: registration appends without a duplicate check and
// the first becomes the default; the default is asked for an operation even
// when disabled, while the walk and the class queries skip disabled
// providers; an algorithm nobody supports has class 0.
TEST(ProviderManager, RegistrationDefaultAndEnabledProviders) {
  TCustomCryptoProviderManager manager;
  auto first = std::make_unique<TOtherProvider>(), second = std::make_unique<TOtherProvider>();
  EXPECT_EQ(manager.GetDefaultCryptoProvider(), nullptr);
  EXPECT_EQ(manager.RegisterCryptoProvider(*first), 0);
  EXPECT_EQ(manager.RegisterCryptoProvider(*second), 1);
  EXPECT_EQ(manager.RegisterCryptoProvider(*second), 2);
  EXPECT_EQ(manager.Providers(), (std::vector<TCustomCryptoProvider*>{first.get(), second.get(), second.get()}));
  EXPECT_EQ(manager.GetDefaultCryptoProvider(), first.get());

  first->Enabled = false;
  EXPECT_EQ(&manager.GetSuitableProviderForAlgorithm(alg::AES128, mode::CBC), first.get());
  EXPECT_EQ(manager.GetAlgorithmClass(alg::AES128), algorithm_class::Block);
  second->Enabled = false;
  EXPECT_EQ(manager.GetAlgorithmClass(alg::AES128), 0);
  second->Enabled = true;
  EXPECT_EQ(manager.GetAlgorithmClass(0x7FFE), 0);
  EXPECT_FALSE(manager.IsAlgorithmSupported(0x7FFE, 0));
  EXPECT_THROW(manager.GetSuitableProviderForAlgorithm(0x7FFE, 0), ECryptoProviderManagerError);
}

}  // namespace
}  // namespace token::crypto
