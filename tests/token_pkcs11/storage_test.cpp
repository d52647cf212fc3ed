#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "tests/support/test_data.h"
#include "tests/token_pkcs11/harrowkey_fixture.h"
#include "token/pkcs11/cert_storage.h"
#include "token/pkcs11/crypto_provider.h"
#include "token/pkcs11/token_properties.h"
#include "token/pkcs11/module_list.h"

namespace token::pkcs11 {
namespace {

using harrowkey_test::ModulePath;
using harrowkey_test::TTokenSettings;

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

void OpenOnStandIn(TPKCS11CertStorage& storage) {
  storage.SetDLLName(ModulePath());
  storage.Open();
}

TEST(TokenStorage, LinksTheKeyOnlyAfterLogin) {
  TTokenSettings settings;
  TPKCS11CertStorage storage;
  OpenOnStandIn(storage);
  TPKCS11SessionInfo& session = storage.OpenSession(0, true);
  ASSERT_EQ(storage.GetCount(), 1);
  EXPECT_FALSE(storage.GetCertificate(0).PrivateKeyExists());
  EXPECT_EQ(storage.GetCertificate(0).Der(), test_support::ReadTestData("token_cert.der"));
  session.Login(CKU_USER, "12345678");
  ASSERT_EQ(storage.GetCount(), 1);
  pki::TX509Certificate& certificate = storage.GetCertificate(0);
  EXPECT_TRUE(certificate.PrivateKeyExists());
  EXPECT_EQ(certificate.KeyLocation, 2);
  EXPECT_EQ(certificate.StorageDescription.substr(0, 17), "PKCS#11\r\nHK0001\r\n");
  EXPECT_EQ(storage.Entry(0).Fingerprint, "00DAB95830BBE312EBC40ADD793D2BC264309E53");
  EXPECT_NE(storage.Entry(0).PrivateKeyHandle, 0u);
  EXPECT_NE(storage.Entry(0).PublicKeyHandle, 0u);
  EXPECT_EQ(storage.Entry(0).KeyType, 0);  // CKK_RSA
  EXPECT_THROW(storage.GetCertificate(1), ECertStorageError);
  EXPECT_THROW(storage.GetCertificate(-1), ECertStorageError);
  storage.Close();
  EXPECT_FALSE(storage.Opened());
  EXPECT_EQ(ModuleList().Count(), 0);
  EXPECT_EQ(settings.TracedCalls().back(), "C_Finalize");
  EXPECT_THROW(storage.GetCount(), ECertStorageError);
}

// Storages share the module but not their providers: closing one leaves
// another able to use the token's keys, and the last gives the module back.
TEST(TokenStorage, TwoStoragesOpenAndCloseApart) {
  TTokenSettings settings;
  TPKCS11CertStorage first, second;
  for (TPKCS11CertStorage* storage : {&first, &second}) {
    storage->SetDLLName(ModulePath());
    storage->Open();
  }
  first.Close();
  TPKCS11SessionInfo& session = second.OpenSession(0, true);
  session.Login(CKU_USER, "12345678");
  EXPECT_TRUE(second.GetCertificate(0).PrivateKeyExists());
  EXPECT_EQ(ModuleList().Count(), 1);
  second.Close();
  EXPECT_EQ(ModuleList().Count(), 0);
}

// Two storages may share a provider of the caller's own: closing one leaves
// the provider its module for the other, and the last one takes it back.
TEST(TokenStorage, ASharedProviderKeepsItsModuleWhileAStorageUsesIt) {
  TTokenSettings settings;
  std::unique_ptr<crypto::TCustomCryptoProvider> shared = TPKCS11CryptoProvider::Instance().Clone();
  auto path = [&] {
    const crypto::TBytes value = shared->GetProviderProp(tokenprop::PKCS11DllPathProp, {});
    return std::string(value.begin(), value.end());
  };
  TPKCS11CertStorage first, second;
  for (TPKCS11CertStorage* storage : {&first, &second}) {
    storage->CryptoProvider = shared.get();
    storage->SetDLLName(ModulePath());
    storage->Open();
  }
  first.Close();
  EXPECT_EQ(path(), ModulePath());
  TPKCS11SessionInfo& session = second.OpenSession(0, true);
  session.Login(CKU_USER, "12345678");
  EXPECT_TRUE(second.GetCertificate(0).PrivateKeyExists());
  second.Close();
  EXPECT_EQ(path(), "");
}

TEST(TokenStorage, WithoutAModuleNameItDoesNotOpen) {
  TPKCS11CertStorage storage;
  try {
    storage.Open();
    FAIL();
  } catch (const ECertStorageError& error) {
    EXPECT_STREQ(error.what(), "No PKCS#11 provider DLL has been specified");
  }
}

// In on-demand mode the module is initialised and the session open only while
// a step runs; the login is repeated on each reopen with the kept PIN.
TEST(TokenStorage, OnDemandModeOpensOnlyWhileUsed) {
  TTokenSettings settings;
  TPKCS11CertStorage storage;
  storage.PKCS11Options |= pcsoOnDemandMode;
  OpenOnStandIn(storage);
  EXPECT_FALSE(storage.Module().Initialised());
  TPKCS11SessionInfo& session = storage.OpenSession(0, true);
  EXPECT_FALSE(storage.Module().Initialised());
  ASSERT_EQ(storage.GetCount(), 1);
  // Reading the objects opens the session for that long too.
  session.ClearObjects();
  session.LoadObjects();
  EXPECT_EQ(session.ObjectCount(), 2);
  EXPECT_FALSE(storage.Module().Initialised());
  session.Login(CKU_USER, "12345678");
  EXPECT_FALSE(storage.Module().Initialised());
  EXPECT_TRUE(session.LoggedIn());
  EXPECT_TRUE(storage.GetCertificate(0).PrivateKeyExists());
  EXPECT_THROW(storage.OpenSession(0, true), ECertStorageError);
  session.Logout();
  storage.Close();
  std::vector<std::string> calls = settings.TracedCalls();
  EXPECT_EQ(Count(calls, "C_Initialize"), Count(calls, "C_Finalize"));
  EXPECT_GE(Count(calls, "C_OpenSession"), 2);
  EXPECT_EQ(Count(calls, "C_OpenSession"), Count(calls, "C_CloseSession"));
}

// Writes token objects through the storage's read-write session and opens
// the session again, so that the storage sees them as entries. The stand-in
// keeps token objects while its settings stay the same: a test that writes
// sets a PIN of its own, so that it starts and leaves behind a fresh token.
TPKCS11SessionInfo& WriteAndReopen(TPKCS11CertStorage& storage,
                                   const std::vector<std::pair<TObjectKind, TPKCS11AttributeList>>& objects) {
  TPKCS11SessionInfo& session = storage.OpenSession(0, false);
  for (const auto& [kind, attributes] : objects) session.CreateObject(kind, true, true, false, &attributes);
  storage.CloseSession(storage.SessionCount() - 1);
  return storage.OpenSession(0, false);
}

TPKCS11AttributeList Attributes(const TBytes& id, const TBytes& subject, const TBytes& value = {}) {
  TPKCS11AttributeList attributes;
  attributes.Add(CKA_ID, id);
  if (!subject.empty()) attributes.Add(CKA_SUBJECT, subject);
  if (!value.empty()) attributes.Add(CKA_VALUE, value);
  return attributes;
}

// An entry whose value does not parse fails only its own fetch and can still
// be removed, with the key objects of its identifier whatever their
// algorithm; a certificate fetched before stays the same object.
TEST(TokenStorage, RemovesAnEntryThatDoesNotParseAndKeepsTheOthersInPlace) {
  TTokenSettings settings({{"HARROWKEY_PIN", "removal"}});
  TPKCS11CertStorage storage;
  OpenOnStandIn(storage);
  const TBytes subject = {0x30, 0x03, 0x31, 0x01, 0x01};
  TPKCS11AttributeList ecKey = Attributes({'b'}, {});
  ecKey.AddULong(CKA_KEY_TYPE, CKK_EC);
  TPKCS11SessionInfo& session = WriteAndReopen(
      storage,
      {{TObjectKind::X509Certificate, Attributes({'b'}, subject, {1, 2, 3})},
       {TObjectKind::PublicKey, ecKey},
       {TObjectKind::X509Certificate, Attributes({'c'}, subject, test_support::ReadTestData("token_cert.der"))}});
  ASSERT_EQ(storage.GetCount(), 3);
  EXPECT_THROW(storage.GetCertificate(1), std::exception);
  pki::TX509Certificate& kept = storage.GetCertificate(2);
  storage.Remove(1);
  ASSERT_EQ(storage.GetCount(), 2);
  EXPECT_EQ(&storage.GetCertificate(1), &kept);
  EXPECT_EQ(kept.Der(), test_support::ReadTestData("token_cert.der"));
  session.ClearObjects();
  session.LoadObjects();
  ASSERT_EQ(session.ObjectCount(), 3);
  for (int i = 0; i < session.ObjectCount(); ++i) EXPECT_NE(session.Object(i).Id(), TBytes{'b'}) << i;
}

// In on-demand mode the login fetches every certificate; one that does not
// parse fails only its own fetch, not the login. (The session is held open,
// so that a session object can stand for the faulty certificate.)
TEST(TokenStorage, AnEntryThatDoesNotParseLeavesTheOnDemandLoginStanding) {
  TTokenSettings settings;
  TPKCS11CertStorage storage;
  storage.PKCS11Options |= pcsoOnDemandMode;
  OpenOnStandIn(storage);
  TPKCS11SessionInfo& session = storage.OpenSession(0, true);
  TSessionUse use(session);
  const TPKCS11AttributeList bad = Attributes({'b'}, {0x30, 0x00}, {1, 2, 3});
  session.CreateObject(TObjectKind::X509Certificate, false, true, false, &bad);
  EXPECT_NO_THROW(session.Login(CKU_USER, "12345678"));
  EXPECT_TRUE(session.LoggedIn());
  ASSERT_EQ(storage.GetCount(), 2);
  EXPECT_TRUE(storage.GetCertificate(0).PrivateKeyExists());
  EXPECT_THROW(storage.GetCertificate(1), std::exception);
  session.Logout();
}

// A key object with the certificate's identifier but another subject is its
// key only with the weakened search.
TEST(TokenStorage, TheWeakenedKeySearchTakesAnEqualIdentifierAlone) {
  TTokenSettings settings({{"HARROWKEY_PIN", "weakened"}});
  TPKCS11CertStorage storage;
  OpenOnStandIn(storage);
  TPKCS11AttributeList key = Attributes({'k'}, {0x30, 0x03, 0x31, 0x01, 0x02});
  key.AddULong(CKA_KEY_TYPE, CKK_RSA);
  TPKCS11SessionInfo& session = WriteAndReopen(
      storage, {{TObjectKind::X509Certificate,
                 Attributes({'k'}, {0x30, 0x03, 0x31, 0x01, 0x01}, test_support::ReadTestData("token_cert.der"))},
                {TObjectKind::PublicKey, key}});
  ASSERT_EQ(storage.GetCount(), 2);
  const TPKCS11Object* written = session.FindKeyObject(TObjectKind::PublicKey, {}, false, true, {'k'});
  ASSERT_NE(written, nullptr);
  const CK_OBJECT_HANDLE handle = written->Handle();
  storage.GetCertificate(1);
  EXPECT_EQ(storage.Entry(1).PublicKeyHandle, 0u);
  storage.PKCS11Options |= pcsoWeakenedKeySearchCriteria;
  storage.CloseSession(0);
  storage.OpenSession(0, true);
  ASSERT_EQ(storage.GetCount(), 2);
  storage.GetCertificate(1);
  EXPECT_EQ(storage.Entry(1).PublicKeyHandle, handle);
}

// A key object's own key material lives on the session's provider and reads
// the key from the token; other objects make none. Closing the storage gives
// the materials back before their provider goes.
TEST(TokenStorage, KeyObjectsMakeKeyMaterialOnTheSessionsProvider) {
  TTokenSettings settings;
  TPKCS11CertStorage storage;
  OpenOnStandIn(storage);
  TPKCS11SessionInfo& session = storage.OpenSession(0, true);
  session.Login(CKU_USER, "12345678");
  ASSERT_EQ(session.ObjectCount(), 3);
  for (int i = 0; i < session.ObjectCount(); ++i) {
    TPKCS11Object& object = session.Object(i);
    object.CreateKeyMaterial();
    if (!IsKeyKind(object.Kind())) {
      EXPECT_EQ(object.KeyMaterial(), nullptr) << i;
      continue;
    }
    ASSERT_NE(object.KeyMaterial(), nullptr) << i;
    crypto::TCustomCryptoKey& key = *object.KeyMaterial()->FKey;
    EXPECT_EQ(key.GetCryptoProvider(), session.CryptoProvider()) << i;
    EXPECT_EQ(crypto::ReadInteger(key.GetKeyProp(crypto::prop::PKCS11KeyHandleProp, {}), 0),
              static_cast<std::int32_t>(object.Handle()))
        << i;
    EXPECT_EQ(key.GetBits(), 2048) << i;
    EXPECT_EQ(key.GetIsSecret(), object.Kind() == TObjectKind::PrivateKey) << i;
  }
  // The logout reads the objects again; the public key's new wrapper keeps
  // its material until the session closes.
  session.Logout();
  ASSERT_EQ(session.Object(1).Kind(), TObjectKind::PublicKey);
  session.Object(1).CreateKeyMaterial();
  ASSERT_NE(session.Object(1).KeyMaterial(), nullptr);
  storage.Close();
}

// Add labels the certificate with the issuer's and the subject's common
// names and identifies it by the DER of its key identifier extension (the
// identifier as openssl shows it, the critical flag written out as false);
// with unique identifiers a second copy gets 20 random bytes instead.
TEST(TokenStorage, AddNamesTheObjectsAfterTheCertificate) {
  const std::string extension = "30200603551D0E0101000416041477B90BE0006D0F44C517EEB4D6ED54DA32A93FF5";
  for (bool unique : {true, false}) {
    TTokenSettings settings({{"HARROWKEY_PIN", unique ? "unique" : "repeated"}});
    TPKCS11CertStorage storage;
    if (!unique) storage.PKCS11Options &= ~pcsoUniqueIDs;
    OpenOnStandIn(storage);
    TPKCS11SessionInfo& session = storage.OpenSession(0, false);
    pki::TX509Certificate certificate;
    certificate.LoadFromBuffer(test_support::ReadTestData("token_cert.der"));
    storage.Add(certificate, false);
    storage.Add(certificate, false);
    ASSERT_EQ(storage.GetCount(), 3);
    auto text = [&](CK_OBJECT_HANDLE handle, CK_ATTRIBUTE_TYPE type) {
      const TBytes value = TPKCS11Utils::GetAttribute(session.Module(), session.Handle(), handle, type);
      return std::string(value.begin(), value.end());
    };
    EXPECT_EQ(text(storage.Entry(1).Handle, CKA_LABEL), "\xE6\xB5\x8B\xE8\xAF\x95 | \xE6\xB5\x8B\xE8\xAF\x95");
    EXPECT_EQ(text(storage.Entry(1).Handle, CKA_ID), extension);
    const std::string second = text(storage.Entry(2).Handle, CKA_ID);
    if (unique) {
      EXPECT_EQ(second.size(), 40u);
      EXPECT_EQ(second.find_first_not_of("0123456789ABCDEF"), std::string::npos) << second;
    } else {
      EXPECT_EQ(second, extension);
    }
    // Each copy's public key is written under the copy's identifier.
    for (int entry : {1, 2}) {
      ASSERT_NE(storage.Entry(entry).PublicKeyHandle, 0u) << entry;
      EXPECT_EQ(text(storage.Entry(entry).PublicKeyHandle, CKA_ID), text(storage.Entry(entry).Handle, CKA_ID));
    }
  }
}

// A private key that the storage cannot write to the token is refused before
// anything is written, rather than left behind while the certificate goes.
TEST(TokenStorage, AddRefusesAPrivateKeyItCannotWrite) {
  TTokenSettings settings({{"HARROWKEY_PIN", "refused"}});
  TPKCS11CertStorage storage;
  OpenOnStandIn(storage);
  storage.OpenSession(0, false);
  pki::TX509Certificate certificate;
  certificate.LoadFromBuffer(test_support::ReadTestData("token_pki/gost_cert.der"));
  certificate.LoadKeyFromBuffer(test_support::ReadTestData("token_pki/gost_key.pem"));
  ASSERT_TRUE(certificate.PrivateKeyExists());
  ASSERT_TRUE(certificate.KeyMaterial()->GetExportable());
  try {
    storage.Add(certificate, true);
    ADD_FAILURE();
  } catch (const ECertStorageError& error) {
    EXPECT_STREQ(error.what(), "Unsupported key algorithm");
  }
  EXPECT_EQ(storage.GetCount(), 1);
  EXPECT_EQ(Count(settings.TracedCalls(), "C_CreateObject"), 0);
  storage.Add(certificate, false);
  EXPECT_EQ(storage.GetCount(), 2);
}

// The storage's access mode reaches the wrappers: only full access reads the
// attributes that compatible tokens may lack.
TEST(TokenStorage, FullAccessReadsTheFullAttributes) {
  for (TPKCS11TokenAccessMode mode : {TPKCS11TokenAccessMode::tamCompatible, TPKCS11TokenAccessMode::tamFull}) {
    TTokenSettings settings;
    TPKCS11CertStorage storage;
    storage.TokenAccessMode = mode;
    OpenOnStandIn(storage);
    TPKCS11SessionInfo& session = storage.OpenSession(0, true);
    const bool full = mode == TPKCS11TokenAccessMode::tamFull;
    EXPECT_EQ(session.TokenAccessMode(), mode);
    EXPECT_EQ(session.Object(0).Compatible(), !full);
    for (CK_ATTRIBUTE_TYPE type : {CKA_URL, CKA_TRUSTED, CKA_START_DATE})
      EXPECT_EQ(session.Object(0).ReadsAttribute(type), full) << type;
    EXPECT_TRUE(session.Object(0).ReadsAttribute(CKA_SUBJECT));
  }
}

// A private key whose type the token will not tell is linked all the same.
TEST(TokenStorage, AKeyTypeTheTokenHidesLeavesTheKeyLinked) {
  TTokenSettings settings({{"HARROWKEY_PROFILE", "hiddenkeytype"}});
  TPKCS11CertStorage storage;
  OpenOnStandIn(storage);
  storage.OpenSession(0, true).Login(CKU_USER, "12345678");
  EXPECT_TRUE(storage.GetCertificate(0).PrivateKeyExists());
  EXPECT_NE(storage.Entry(0).PrivateKeyHandle, 0u);
  EXPECT_EQ(storage.Entry(0).KeyType, 0);
}

// The storage listens once on a slot for all its sessions there: closing one
// leaves the other's login still rebuilding its entries.
TEST(TokenStorage, ClosingOneOfTwoSessionsOnASlotKeepsTheOtherListening) {
  TTokenSettings settings;
  TPKCS11CertStorage storage;
  OpenOnStandIn(storage);
  storage.OpenSession(0, true);
  TPKCS11SessionInfo& second = storage.OpenSession(0, true);
  ASSERT_EQ(storage.GetCount(), 2);
  storage.CloseSession(0);
  ASSERT_EQ(storage.GetCount(), 1);
  second.Login(CKU_USER, "12345678");
  EXPECT_TRUE(storage.GetCertificate(0).PrivateKeyExists());
}

}  // namespace
}  // namespace token::pkcs11

namespace token::pkcs11 {
namespace {

TEST(TokenStorage, ReportsAPulledTokenWithinAPollingRound) {
  test_support::TTempFolder folder;
  std::string marker = (folder / "pulled").string();
  TTokenSettings settings({{"HARROWKEY_ABSENT", marker}});
  TPKCS11CertStorage storage;
  storage.SetDLLName(ModulePath());
  storage.SlotEventMonitoringDelay = 100;
  storage.SynchronizeGUI = false;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<bool> events;
  storage.OnSlotEvent = [&](TPKCS11CertStorage&, TPKCS11SlotInfo& slot) {
    std::lock_guard guard(lock);
    events.push_back(slot.TokenPresent());
    changed.notify_all();
  };
  storage.SetSlotEventMonitoringMode(TSlotEventMonitoringMode::semSynchronous);
  storage.Open();
  auto waitFor = [&](std::size_t count) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(10), [&] { return events.size() >= count; });
  };
  { std::ofstream(marker) << "out"; }
  ASSERT_TRUE(waitFor(1));
  std::filesystem::remove(marker);
  ASSERT_TRUE(waitFor(2));
  storage.Close();
  EXPECT_EQ(events, (std::vector<bool>{false, true}));
}

TEST(TokenStorage, SynchronisedSlotEventsWaitForTheOpeningThread) {
  test_support::TTempFolder folder;
  std::string marker = (folder / "pulled").string();
  TTokenSettings settings({{"HARROWKEY_ABSENT", marker}});
  TPKCS11CertStorage storage;
  storage.SetDLLName(ModulePath());
  storage.SlotEventMonitoringDelay = 50;
  std::vector<std::thread::id> threads;
  storage.OnSlotEvent = [&](TPKCS11CertStorage&, TPKCS11SlotInfo& slot) {
    EXPECT_FALSE(slot.TokenPresent());
    threads.push_back(std::this_thread::get_id());
  };
  storage.SetMonitorSlotEvents(true);
  EXPECT_EQ(storage.SlotEventMonitoringMode(), TSlotEventMonitoringMode::semStandard);
  storage.SetSlotEventMonitoringMode(TSlotEventMonitoringMode::semSynchronous);
  storage.Open();
  { std::ofstream(marker) << "out"; }
  // Nothing reaches the handler until this thread asks, and another
  // thread's asking delivers nothing.
  int delivered = 0;
  for (int i = 0; i < 200 && delivered == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::thread([&] { EXPECT_EQ(storage.ProcessSlotEvents(), 0); }).join();
    EXPECT_TRUE(threads.empty());
    delivered = storage.ProcessSlotEvents();
  }
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(threads, (std::vector<std::thread::id>{std::this_thread::get_id()}));
  storage.Close();
}

}  // namespace
}  // namespace token::pkcs11
