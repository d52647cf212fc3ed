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
#include "token/pkcs11/module_list.h"

namespace token::pkcs11 {
namespace {

using harrowkey_test::ModulePath;
using harrowkey_test::TTokenSettings;

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST(TokenStorage, LinksTheKeyOnlyAfterLogin) {
  TTokenSettings settings;
  TPKCS11CertStorage storage;
  storage.SetDLLName(ModulePath());
  storage.Open();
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
  storage.SetDLLName(ModulePath());
  storage.Open();
  EXPECT_FALSE(storage.Module().Initialised());
  TPKCS11SessionInfo& session = storage.OpenSession(0, true);
  EXPECT_FALSE(storage.Module().Initialised());
  ASSERT_EQ(storage.GetCount(), 1);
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
