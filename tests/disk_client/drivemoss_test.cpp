// Drives the shipped Drivemoss.dll as a host would, with its Setup API and
// device calls routed to a simulated tax disk through its import table.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "platform/code_page.h"
#include "platform/file.h"
#include "tests/disk_client/disk_fixtures.h"
#include "tests/standins/tax_disk/disk_api_hooks.h"

namespace {

using tax_disk::TSimulatedTaxDisk;

using TWorkflow = int(__stdcall*)(const char*, const char*, const char*);
using TGetter = int(__stdcall*)(char*, int*);

class Drivemoss : public ::testing::Test {
 protected:
  void SetUp() override {
    Library = LoadLibraryW((test_support::BinaryFolder() / "Drivemoss.dll").wstring().c_str());
    ASSERT_NE(Library, nullptr);
    EXPECT_EQ(tax_disk::RouteDiskCallsToSimulation(Library, Disk), std::vector<std::string>{});
    GenDiskData = Export<TWorkflow>("startGenDiskData");
    UpdateCard = Export<TWorkflow>("startDiskUpdateCard");
    SerialNo = Export<TGetter>("getDiskSerialNo");
    Nsrsbh = Export<TGetter>("getDiskNsrsbh");
    DigestData = Export<TGetter>("getDiskDigestData");
  }

  void TearDown() override {
    if (Library) FreeLibrary(Library);
    EXPECT_EQ(Disk.OpenHandles, 0) << "a disk handle outlived the library";
    EXPECT_EQ(tax_disk::OpenDeviceLists(), 0);
    EXPECT_TRUE(Disk.LayoutErrors.empty()) << Disk.LayoutErrors.front();
  }

  template <typename F>
  F Export(const char* name) {
    auto* function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Library, name)));
    EXPECT_NE(function, nullptr) << name;
    return function;
  }

  std::pair<int, std::string> Get(TGetter getter, int size = 256) {
    std::string buffer(static_cast<std::size_t>(size) + 1, '\x7F');
    int length = size;
    const int result = getter(buffer.data(), &length);
    EXPECT_EQ(buffer[static_cast<std::size_t>(length)], '\0');
    return {result, buffer.substr(0, static_cast<std::size_t>(length))};
  }

  std::string Package(const char* name) { return disk_fixtures::ReadText(name); }

  HMODULE Library = nullptr;
  TSimulatedTaxDisk Disk;
  TWorkflow GenDiskData = nullptr;
  TWorkflow UpdateCard = nullptr;
  TGetter SerialNo = nullptr;
  TGetter Nsrsbh = nullptr;
  TGetter DigestData = nullptr;
  const std::string Modulus = disk_fixtures::ServerModulus();
  const std::string NoContent = platform::Utf8ToGbk("未取到相应的内容");
};

TEST_F(Drivemoss, ReadsTheDiskInOrderAndPackagesItsImage) {
  EXPECT_EQ(Get(DigestData), std::make_pair(-1, NoContent));
  const std::filesystem::path upload = test_support::BinaryFolder() / "drivemoss_upload.pkg";
  std::filesystem::remove(upload);
  ASSERT_EQ(GenDiskData("FT SCR400 0", platform::Utf16ToAnsi(upload.u16string()).c_str(), Modulus.c_str()), 1);
  EXPECT_EQ(Disk.TraceText(),
            "120000002400 in 36\nFCFFCCBC53E140 out 4\nFCFFCCBC53E1AA in 2\nFCFFCCBC53E109 in 2\n"
            "FCFFCCBC53E128 in 17\nFCFFCCBC53E1AA in 2\nFCFFCCBC53E1C9 in 61\nFCFFCCBC53E1A3 in 9\n"
            "FCFFCCBC53E1A4 in 317\nFCFFCCBC53E1A5 in 2057\nFCFFCCBC53E1A5 in 2057\n");
  const std::string digest = disk_fixtures::ReadText("disk_client/expected_image.sha1");
  EXPECT_EQ(Get(DigestData), std::make_pair(1, digest));
  EXPECT_EQ(Disk.OpenHandles, 0);
  // The package is opened with openssl and unzip by check_disk_upload.py.
  EXPECT_TRUE(platform::FileExists(upload));
  platform::WriteFileText(test_support::BinaryFolder() / "drivemoss_digest.txt", Get(DigestData).second);
}

TEST_F(Drivemoss, NoDiskOrTwoDisksAnswerTheirCodes) {
  const std::vector<std::vector<std::string>> layouts = {
      {},
      {TSimulatedTaxDisk::kOtherDiskPath},
      {TSimulatedTaxDisk::kDiskPath, std::string(TSimulatedTaxDisk::kDiskPath) + "&2"}};
  for (const auto& paths : layouts) {
    Disk.Paths = paths;
    EXPECT_EQ(GenDiskData("", "unused.pkg", Modulus.c_str()), -101);
    EXPECT_EQ(UpdateCard("", Package("disk_client/disk_update.pkg").c_str(), Modulus.c_str()), -101);
    EXPECT_EQ(Get(SerialNo), std::make_pair(-1, NoContent));
    EXPECT_EQ(Get(Nsrsbh), std::make_pair(-1, NoContent));
  }
  EXPECT_TRUE(Disk.Trace.empty());
  EXPECT_EQ(Disk.Opens, 0);
}

TEST_F(Drivemoss, AFailedCommandFailsWithoutLeakingItsHandle) {
  // Pulled from a command on, or that one command answered with CHECK
  // CONDITION.
  const int expected[] = {-201, -998, -998, -202, -998, -998, -998, -998, -998, -998, -998};
  for (const bool pulled : {true, false}) {
    for (int index = 0; index < 11; ++index) {
      Disk.Trace.clear();
      Disk.FailFromCommand = pulled ? index : -1;
      Disk.CheckConditionAt = pulled ? -1 : index;
      EXPECT_EQ(GenDiskData("", "pulled.pkg", Modulus.c_str()), expected[index]) << pulled << index;
      EXPECT_EQ(Disk.OpenHandles, 0) << pulled << index;
      EXPECT_EQ(Get(DigestData).first, -1) << pulled << index;
    }
  }
  EXPECT_FALSE(platform::FileExists("pulled.pkg"));
  Disk.FailFromCommand = -1;
  Disk.CheckConditionAt = 1;
  Disk.Trace.clear();
  EXPECT_EQ(Get(SerialNo), std::make_pair(-1, NoContent));
  Disk.CheckConditionAt = -1;
  Disk.FailFromCommand = 0;
  EXPECT_EQ(Get(SerialNo), std::make_pair(-1, NoContent));
  Disk.FailFromCommand = 0;
  EXPECT_EQ(UpdateCard("", Package("disk_client/disk_update.pkg").c_str(), Modulus.c_str()), -201);
}

TEST_F(Drivemoss, RunsAnUpdateMadeWithOpenSslAndZip) {
  const std::string package = Package("disk_client/disk_update.pkg");
  EXPECT_EQ(UpdateCard("", package.c_str(), Modulus.c_str()), 1);
  EXPECT_EQ(Disk.TraceText(), "FCFFCCBC53E150 out 5\nFCFFCCBC53E1B1 in 16\nFCFFCCBC53E151 out 2\n");
  EXPECT_EQ(Disk.Trace[0].Content, "0102030405");
  EXPECT_EQ(Disk.Trace[2].Content, "A1A2");
  // The package as received is left in the root of drive C:.
  EXPECT_EQ(platform::ReadFileBytes("c:\\ClearCard.zip"), base::Base64Decode(package));
  const auto entry = platform::ReadFileBytes("c:\\CryptedCardData.dat");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->size(), 128 + disk_fixtures::ReadText("disk_client/update_script.xml").size());
  // The disk stays open after an update, until the library goes.
  EXPECT_EQ(Disk.OpenHandles, 1);
  FreeLibrary(Library);
  Library = nullptr;
}

TEST_F(Drivemoss, UpdatesThatFailAnswerTheirCodes) {
  const std::pair<const char*, int> cases[] = {
      {"disk_client/disk_update_noisy_block.pkg", -901},
      {"disk_client/disk_update_zero_in_key.pkg", -901},
      {"disk_client/disk_update_bad_length.pkg", -901},
      {"disk_client/disk_update_no_records.pkg", -201},
  };
  for (const auto& [name, code] : cases)
    EXPECT_EQ(UpdateCard("", Package(name).c_str(), Modulus.c_str()), code) << name;
  EXPECT_EQ(UpdateCard("", "@@@", Modulus.c_str()), -901);
  EXPECT_EQ(UpdateCard(nullptr, nullptr, nullptr), -901);

  Disk.RejectedWrites = {"FCFFCCBC53E151"};
  Disk.Trace.clear();
  EXPECT_EQ(UpdateCard("", Package("disk_client/disk_update.pkg").c_str(), Modulus.c_str()), -201);
  EXPECT_EQ(Disk.Trace.size(), 3u);

  // A root of C: that can't be written ends the update before the disk.
  Disk.FileWritesFail = true;
  Disk.Trace.clear();
  const int opens = Disk.Opens;
  EXPECT_EQ(UpdateCard("", Package("disk_client/disk_update.pkg").c_str(), Modulus.c_str()), -901);
  EXPECT_TRUE(Disk.Trace.empty());
  EXPECT_EQ(Disk.Opens, opens);
}

TEST_F(Drivemoss, IdentityGettersFillTheCallersBuffer) {
  const auto [serialResult, serial] = Get(SerialNo);
  EXPECT_EQ(serialResult, 1);
  EXPECT_EQ(serial.size(), 122u);
  EXPECT_EQ(serial.substr(0, 30), "313130313038323031363132333435");
  EXPECT_EQ(Get(Nsrsbh), std::make_pair(1, std::string(TSimulatedTaxDisk::kTaxpayerNumber)));
  // 15 characters need 16 bytes with the terminating zero.
  EXPECT_EQ(Get(Nsrsbh, 15), std::make_pair(-1, platform::Utf8ToGbk("分配的内存过小")));
  EXPECT_EQ(Get(Nsrsbh, 16).first, 1);
  EXPECT_EQ(SerialNo(nullptr, nullptr), -1);
  EXPECT_EQ(Disk.OpenHandles, 0);
}

TEST_F(Drivemoss, MissingArgumentsAreFailuresNotCrashes) {
  EXPECT_EQ(GenDiskData(nullptr, nullptr, nullptr), -998);
  EXPECT_EQ(Disk.OpenHandles, 0);
  int length = 10;
  EXPECT_EQ(DigestData(nullptr, &length), -1);
  EXPECT_EQ(length, 0);
}

}  // namespace
