#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/test_data.h"
#include "tests/token/dl_test_support.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/dl_key_material.h"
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

TEST(DLKeyMaterial, GeneratesInTheBackgroundAndReportsTheOutcome) {
  TDLKeyMaterial material(alg::EC);
  std::mutex lock;
  std::condition_variable signal;
  std::vector<std::pair<TDLKeyMaterial*, bool>> outcomes;
  material.OnBackgroundWorkDone = [&](TDLKeyMaterial& done, bool succeeded) {
    std::lock_guard guard(lock);
    outcomes.emplace_back(&done, succeeded);
    signal.notify_all();
  };
  auto waitFor = [&](std::size_t count) {
    std::unique_lock guard(lock);
    ASSERT_TRUE(signal.wait_for(guard, std::chrono::seconds(60), [&] { return outcomes.size() == count; }));
    guard.unlock();
    while (!material.IsBackgroundWorkDone()) std::this_thread::yield();
  };

  ASSERT_TRUE(material.GenerateInBackground(256));
  waitFor(1);
  EXPECT_EQ(outcomes[0], std::make_pair(&material, true));
  EXPECT_TRUE(material.BackgroundWorkSucceeded());
  EXPECT_FALSE(material.IsBusy());
  EXPECT_EQ(material.GetBits(), 256);
  EXPECT_TRUE(material.GetIsSecret());

  // A size with no curve fails on the worker; the error text comes back.
  TDLKeyMaterial other(alg::EC);
  other.OnBackgroundWorkDone = material.OnBackgroundWorkDone;
  ASSERT_TRUE(other.GenerateInBackground(100));
  std::unique_lock guard(lock);
  ASSERT_TRUE(signal.wait_for(guard, std::chrono::seconds(60), [&] { return outcomes.size() == 2; }));
  guard.unlock();
  while (!other.IsBackgroundWorkDone()) std::this_thread::yield();
  EXPECT_EQ(outcomes[1], std::make_pair(&other, false));
  EXPECT_EQ(other.BackgroundWorkError(), "Invalid key size");

  // Once done, plain generation works again and the curve can be chosen.
  material.SetCurve(asn1::OidFromText("1.3.132.0.34"));
  material.Generate(0);
  EXPECT_EQ(material.GetBits(), 384);
}

// While a background generation runs, the key is not prepared for an
// operation; once it is done the key itself answers.
TEST(DLKeyMaterial, PreparingWaitsForTheBackgroundGeneration) {
  TDLKeyMaterial material(alg::EC);
  std::string encryption, signing;
  auto text = [](const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& error) {
      return std::string(error.what());
    }
    return std::string();
  };
  // The completion event runs on the worker while the material is busy.
  material.OnBackgroundWorkDone = [&](TDLKeyMaterial& done, bool) {
    encryption = text([&] { done.PrepareForEncryption(false); });
    signing = text([&] { done.PrepareForSigning(true); });
  };
  ASSERT_TRUE(material.GenerateInBackground(256));
  while (!material.IsBackgroundWorkDone() || material.IsBusy()) std::this_thread::yield();
  EXPECT_EQ(encryption, "Async operation pending");
  EXPECT_EQ(signing, "Async operation pending");
  EXPECT_EQ(text([&] { material.PrepareForSigning(false); }), "Unsupported operation");
}

// A DSA key takes the size of q it is asked for (FIPS 186-4's pairs).
TEST(DLKeyMaterial, GeneratesDsaKeysOfTheChosenQSize) {
  TDLKeyMaterial material(alg::DSA);
  material.GenerateDSA(2048, 224);
  TBytes der(static_cast<std::size_t>(4096));
  std::int32_t size = 4096;
  material.SavePublic(der.data(), size);
  der.resize(static_cast<std::size_t>(size));
  const auto values = DecodeDLPublicKey(alg::DSA, der);
  ASSERT_TRUE(values);
  EXPECT_EQ(values->Q.size(), 28u);
  EXPECT_EQ(material.GetBits(), 2048);
  EXPECT_THROW(material.GenerateDSA(2048, 100), ECryptoProviderError);
  TDLKeyMaterial ec(alg::EC);
  EXPECT_THROW(ec.GenerateDSA(2048, 256), EPublicKeyCryptoError);
  EXPECT_THROW(ec.GenerateInBackground(256, 256), EPublicKeyCryptoError);
}

// A progress callback that asks to stop, before or after the work, leaves
// the key as it was.
TEST(DLKeys, GenerationStopsWhenAskedTo) {
  TKey key(alg::EC);
  key->Generate(256, nullptr, {});
  const TBytes before = Export(key.Get(), true);
  int calls = 0;
  for (int stopAt : {1, 2}) {
    calls = 0;
    const TProgressFunc progress = [&](std::int64_t, std::int64_t) { return ++calls < stopAt; };
    try {
      key->Generate(384, nullptr, progress);
      ADD_FAILURE() << stopAt;
    } catch (const ECryptoKeyError& error) {
      EXPECT_STREQ(error.what(), "Key generation stopped");
    }
    EXPECT_EQ(calls, stopAt);
    EXPECT_EQ(Export(key.Get(), true), before) << stopAt;
  }
}

TEST(DLKeyMaterial, RefusesChangesWhileGenerating) {
  TDLKeyMaterial material(alg::DSA);
  ASSERT_TRUE(material.GenerateInBackground(2048));
  if (material.IsBusy()) {
    EXPECT_FALSE(material.GenerateInBackground(1024));
    const TBytes key = ReadTestData("token/dsa1024-pkcs8.der");
    try {
      material.LoadSecret(key);
      EXPECT_FALSE(material.IsBusy()) << "loaded while a generation ran";
    } catch (const EPublicKeyCryptoError& error) {
      EXPECT_STREQ(error.what(), "Async operation pending");
    }
  }
  // The destructor waits for the worker.
}

}  // namespace
}  // namespace token::crypto
