#include "disk_client/disk_operator.h"

#include <gtest/gtest.h>

#include "card_common/text_log.h"
#include "disk_client/disk_settings.h"
#include "platform/code_page.h"
#include "platform/file.h"
#include "tests/disk_client/disk_fixtures.h"
#include "tests/standins/tax_disk/simulated_disk_system.h"

namespace {

using namespace disk_client;
using tax_disk::TSimulatedTaxDisk;

class DiskOperator : public ::testing::Test {
 protected:
  test_support::TTempFolder Host;
  TSimulatedTaxDisk Disk;
  std::unique_ptr<TRyDiskOperator> Operator =
      std::make_unique<TRyDiskOperator>(std::make_unique<tax_disk::TSimulatedDiskSystem>(Disk), Host.Path());
  const std::string Modulus = disk_fixtures::ServerModulus();

  void TearDown() override { EXPECT_TRUE(Disk.LayoutErrors.empty()) << Disk.LayoutErrors.front(); }
};

TEST_F(DiskOperator, CreatesItsFoldersBesideTheHost) {
  EXPECT_TRUE(std::filesystem::is_directory(Host / "cardData"));
  EXPECT_TRUE(platform::FileExists(Host.Path() / "logs" / card_common::DailyLogName()));
  EXPECT_EQ(platform::ReadFileText(Host.Path() / "logs" / card_common::DailyLogName()), "");
}

TEST_F(DiskOperator, ReadOutGivesTheDiskImageInCommandOrder) {
  const auto readOut = Operator->ReadDiskImage();
  ASSERT_EQ(readOut.Code, kDiskOk);
  EXPECT_EQ(readOut.Image, disk_fixtures::ReadText("disk_client/expected_image.xml"));
  EXPECT_EQ(Disk.TraceText(),
            "120000002400 in 36\nFCFFCCBC53E140 out 4\nFCFFCCBC53E1AA in 2\nFCFFCCBC53E109 in 2\n"
            "FCFFCCBC53E128 in 17\nFCFFCCBC53E1AA in 2\nFCFFCCBC53E1C9 in 61\nFCFFCCBC53E1A3 in 9\n"
            "FCFFCCBC53E1A4 in 317\nFCFFCCBC53E1A5 in 2057\nFCFFCCBC53E1A5 in 2057\n");
  EXPECT_EQ(Disk.Trace[1].Content, kDefaultAccessValue);
  EXPECT_EQ(Disk.OpenHandles, 0);

  Disk.DetailCount = 0;
  EXPECT_EQ(Operator->ReadDiskImage().Image, disk_fixtures::ReadText("disk_client/expected_image_no_details.xml"));
  Disk.DetailCount = 0xFFFFFFFF;
  Disk.Trace.clear();
  EXPECT_EQ(Operator->ReadDiskImage().Code, kDiskOk);
  EXPECT_EQ(Disk.Trace.back().Cdb, "FCFFCCBC53E1A4");
  Disk.DetailCount = kMaxDetailCount + 1;
  Disk.Trace.clear();
  EXPECT_EQ(Operator->ReadDiskImage().Code, kPackagingFailed);
  EXPECT_EQ(Disk.Trace.back().Cdb, "FCFFCCBC53E1A4");
  EXPECT_EQ(Disk.OpenHandles, 0);
}

TEST_F(DiskOperator, EveryFailedCommandFailsTheReadOut) {
  // Commands in read-out order. A disk pulled at a command fails it and all
  // after it; a CHECK CONDITION fails that one command, whose data never
  // came: neither may give an image.
  const int expected[] = {kCommandFailed,   kPackagingFailed, kPackagingFailed, kRecordReadFailed,
                          kPackagingFailed, kPackagingFailed, kPackagingFailed, kPackagingFailed,
                          kPackagingFailed, kPackagingFailed, kPackagingFailed};
  test_support::TTempFolder out;
  for (const bool pulled : {true, false}) {
    for (int index = 0; index < 11; ++index) {
      Disk.Trace.clear();
      Disk.FailFromCommand = pulled ? index : -1;
      Disk.CheckConditionAt = pulled ? -1 : index;
      const auto path = out / ("disk" + std::to_string(index) + ".pkg");
      const std::string where = (pulled ? "pulled at " : "check condition at ") + std::to_string(index);
      EXPECT_EQ(Operator->GenDiskData(path, Modulus), expected[index]) << where;
      EXPECT_EQ(Disk.Trace.size(), static_cast<std::size_t>(index + 1)) << where;
      EXPECT_FALSE(platform::FileExists(path)) << where;
      EXPECT_EQ(Operator->GetDigestData(), "") << where;
      EXPECT_EQ(Disk.OpenHandles, 0) << where;
    }
  }
  Disk.FailFromCommand = -1;
  Disk.CheckConditionAt = -1;
  Disk.Paths.clear();
  EXPECT_EQ(Operator->GenDiskData(out / "none.pkg", Modulus), kNoDisk);
}

TEST_F(DiskOperator, PackagesTheImageAndKeepsItsDigest) {
  test_support::TTempFolder out;
  EXPECT_EQ(Operator->GenDiskData(out / "disk.pkg", Modulus), kDiskOk);
  EXPECT_EQ(Operator->GetDigestData(), disk_fixtures::ReadText("disk_client/expected_image.sha1"));
  EXPECT_TRUE(platform::FileExists(out / "disk.pkg"));
  // A modulus that is not hexadecimal fails the packaging, keeping the digest.
  EXPECT_EQ(Operator->GenDiskData(out / "bad.pkg", "XYZ"), kPackagingFailed);
  EXPECT_EQ(Operator->GetDigestData(), disk_fixtures::ReadText("disk_client/expected_image.sha1"));
  EXPECT_EQ(Operator->GenDiskData(out / "missing" / "folder" / "disk.pkg", Modulus), kPackagingFailed);
}

TEST_F(DiskOperator, IdentityGetters) {
  const std::string serial = Operator->GetSerialNo();
  EXPECT_EQ(serial.size(), 122u);
  EXPECT_EQ(Operator->GetNsrsbh(), TSimulatedTaxDisk::kTaxpayerNumber);
  EXPECT_EQ(Disk.TraceText(),
            "FCFFCCBC53E140 out 4\nFCFFCCBC53E1C9 in 61\nFCFFCCBC53E140 out 4\nFCFFCCBC53E1C9 in 61\n");
  EXPECT_EQ(Disk.OpenHandles, 0);
  // A refused access write or identity read gives no identity, not zeros.
  for (const int index : {0, 1}) {
    Disk.CheckConditionAt = index;
    Disk.Trace.clear();
    EXPECT_EQ(Operator->GetSerialNo(), "") << index;
    Disk.Trace.clear();
    EXPECT_EQ(Operator->GetNsrsbh(), "") << index;
  }
  Disk.CheckConditionAt = -1;
  Disk.FailFromCommand = 0;
  EXPECT_EQ(Operator->GetSerialNo(), "");
  EXPECT_EQ(Operator->GetNsrsbh(), "");
  Disk.Paths.clear();
  EXPECT_EQ(Operator->GetSerialNo(), "");
}

TEST_F(DiskOperator, UpdatesRunTheScriptOfAnOpenSslPackage) {
  for (const char* name : {"disk_client/disk_update.pkg", "disk_client/disk_update_stored.pkg"}) {
    Disk.Trace.clear();
    Disk.WrittenFiles.clear();
    EXPECT_EQ(Operator->UpdateCard(disk_fixtures::ReadText(name), Modulus), kDiskOk) << name;
    EXPECT_EQ(Disk.TraceText(), "FCFFCCBC53E150 out 5\nFCFFCCBC53E1B1 in 16\nFCFFCCBC53E151 out 2\n");
    EXPECT_EQ(Disk.Trace[0].Content, "0102030405");
    // The package is left in the root of C: as received, and the disk open.
    ASSERT_EQ(Disk.WrittenFiles.size(), 2u);
    EXPECT_EQ(Disk.WrittenFiles["c:\\CryptedCardData.dat"].size(),
              128 + disk_fixtures::ReadText("disk_client/update_script.xml").size());
    EXPECT_EQ(Disk.OpenHandles, 1);
  }
  Disk.RejectedWrites = {"FCFFCCBC53E150"};
  EXPECT_EQ(Operator->UpdateCard(disk_fixtures::ReadText("disk_client/disk_update.pkg"), Modulus), kCommandFailed);
  EXPECT_EQ(Disk.OpenHandles, 1);
  Operator.reset();
  EXPECT_EQ(Disk.OpenHandles, 0);
}

TEST_F(DiskOperator, UpdatesThatCannotBeOpenedOrRun) {
  const std::pair<const char*, int> cases[] = {
      {"disk_client/disk_update_noisy_block.pkg", kUpdateFailed},
      {"disk_client/disk_update_zero_in_key.pkg", kUpdateFailed},
      {"disk_client/disk_update_bad_length.pkg", kUpdateFailed},
      {"disk_client/disk_update_no_records.pkg", kCommandFailed},
  };
  for (const auto& [name, code] : cases) {
    Disk.Trace.clear();
    EXPECT_EQ(Operator->UpdateCard(disk_fixtures::ReadText(name), Modulus), code) << name;
    if (code == kUpdateFailed && std::string(name).find("bad_length") == std::string::npos) {
      EXPECT_TRUE(Disk.Trace.empty()) << name;
    }
  }
  EXPECT_EQ(Operator->UpdateCard("not base64 *", Modulus), kUpdateFailed);
  EXPECT_EQ(Operator->UpdateCard("", Modulus), kUpdateFailed);

  // A root folder that can't be written stops the update before the disk.
  Disk.FileWritesFail = true;
  Disk.Trace.clear();
  const int opensBefore = Disk.Opens;
  EXPECT_EQ(Operator->UpdateCard(disk_fixtures::ReadText("disk_client/disk_update.pkg"), Modulus), kUpdateFailed);
  EXPECT_TRUE(Disk.Trace.empty());
  EXPECT_EQ(Disk.Opens, opensBefore);

  Disk.FileWritesFail = false;
  Disk.Paths.clear();
  EXPECT_EQ(Operator->UpdateCard(disk_fixtures::ReadText("disk_client/disk_update.pkg"), Modulus), kNoDisk);
}

TEST(DiskSettings, AccessValueFromComportIni) {
  test_support::TTempFolder folder;
  EXPECT_EQ(ReadAccessValue(folder / "comport.ini"), kDefaultAccessValue);
  const std::pair<const char*, const char*> cases[] = {
      {"[LogInfo]\r\nhaslog=1\r\n[TaxDisk]\r\nAccessValue = 0102A0B0\r\n", "0102A0B0"},
      {"[taxdisk]\nACCESSVALUE=11223344\n", "11223344"},
      {"[LogInfo]\r\nAccessValue=11223344\r\n", kDefaultAccessValue},
      {"[TaxDisk]\r\nAccessValue=1122334\r\n", kDefaultAccessValue},
      {"[TaxDisk]\r\nAccessValue=11223344XY\r\n", kDefaultAccessValue},
  };
  for (const auto& [text, expected] : cases) {
    platform::WriteFileText(folder / "comport.ini", text);
    EXPECT_EQ(ReadAccessValue(folder / "comport.ini"), expected) << text;
  }
}

TEST(DiskSettings, OperatorSendsTheConfiguredAccessValue) {
  test_support::TTempFolder host;
  platform::WriteFileText(host / "comport.ini", "[TaxDisk]\r\nAccessValue=A1B2C3D4\r\n");
  TSimulatedTaxDisk disk;
  TRyDiskOperator diskOperator(std::make_unique<tax_disk::TSimulatedDiskSystem>(disk), host.Path());
  diskOperator.GetSerialNo();
  ASSERT_FALSE(disk.Trace.empty());
  EXPECT_EQ(disk.Trace[0].Content, "A1B2C3D4");
}

TEST(DiskOperatorSetup, AFolderThatCannotBeMadeIsAnError) {
  test_support::TTempFolder host;
  platform::WriteFileText(host / "cardData", "");
  TSimulatedTaxDisk disk;
  EXPECT_THROW(TRyDiskOperator(std::make_unique<tax_disk::TSimulatedDiskSystem>(disk), host.Path()),
               card_common::EFolderError);
}

}  // namespace
