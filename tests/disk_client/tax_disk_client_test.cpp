#include "disk_client/tax_disk_client.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "disk_client/disk_image.h"
#include "tests/standins/tax_disk/simulated_disk_system.h"

namespace {

using disk_client::TMyTaxDiskClient;
using tax_disk::TSimulatedTaxDisk;

class TaxDiskClient : public ::testing::Test {
 protected:
  TSimulatedTaxDisk Disk;
  TMyTaxDiskClient Client{std::make_unique<tax_disk::TSimulatedDiskSystem>(Disk)};

  void TearDown() override { EXPECT_TRUE(Disk.LayoutErrors.empty()) << Disk.LayoutErrors.front(); }
};

TEST_F(TaxDiskClient, OpensOnlyASingleTaxDisk) {
  EXPECT_TRUE(Client.OpenDisk());
  EXPECT_EQ(Client.DevicePaths(), std::vector<std::string>{TSimulatedTaxDisk::kDiskPath});
  // Opening again closes the first handle.
  EXPECT_TRUE(Client.OpenDisk());
  EXPECT_EQ(Disk.OpenHandles, 1);
  Client.CloseDisk();
  EXPECT_EQ(Disk.OpenHandles, 0);

  const std::vector<std::vector<std::string>> refused = {
      {},
      {TSimulatedTaxDisk::kOtherDiskPath},
      {TSimulatedTaxDisk::kDiskPath, std::string(TSimulatedTaxDisk::kDiskPath) + "#2"},
      {"\\\\?\\usbstor#disk&VEN_ORVALE&PROD_USB_SHUIKONG#0001"},
  };
  for (const auto& paths : refused) {
    Disk.Paths = paths;
    EXPECT_FALSE(Client.OpenDisk()) << paths.size();
    EXPECT_EQ(Disk.OpenHandles, 0);
  }
}

TEST_F(TaxDiskClient, ReadsAndWritesWithinTheBufferLimits) {
  ASSERT_TRUE(Client.OpenDisk());
  std::string reply = "stale";
  ASSERT_TRUE(Client.ReadCommand("120000002400", 36, reply));
  EXPECT_EQ(reply.size(), 72u);
  EXPECT_EQ(reply.substr(16, 12), "4F5256414C45");  // "ORVALE"
  EXPECT_TRUE(Client.WriteCommand("FCFFCCBC53E140", 4, "5c3a9e17"));
  EXPECT_EQ(Disk.Trace.back().Content, "5C3A9E17");

  const std::size_t sent = Disk.Trace.size();
  EXPECT_FALSE(Client.ReadCommand("", 2, reply));
  EXPECT_TRUE(reply.empty());
  EXPECT_FALSE(Client.ReadCommand("FCFFCCBC53E1A", 2, reply));
  EXPECT_FALSE(Client.ReadCommand(std::string(34, 'A'), 2, reply));
  EXPECT_FALSE(Client.ReadCommand("FCFFCCBC53E109", 5000, reply));
  EXPECT_FALSE(Client.ReadCommand("FCFFCCBC53E109", -1, reply));
  EXPECT_FALSE(Client.WriteCommand("FCFFCCBC53E150", 2000, std::string(4000, '0')));
  EXPECT_EQ(Disk.Trace.size(), sent);
  EXPECT_TRUE(Client.ReadCommand("FCFFCCBC53E109", 4096, reply));

  // A command the disk answers with CHECK CONDITION failed, though the
  // request went through.
  Disk.CheckConditionAt = static_cast<int>(Disk.Trace.size());
  EXPECT_FALSE(Client.ReadCommand("FCFFCCBC53E1C9", 61, reply));
  EXPECT_TRUE(reply.empty());
  Disk.CheckConditionAt = static_cast<int>(Disk.Trace.size());
  EXPECT_FALSE(Client.WriteCommand("FCFFCCBC53E140", 4, "5C3A9E17"));
  Disk.CheckConditionAt = -1;
  EXPECT_THROW(Client.WriteCommand("FCFFCCBC53E150", 2, "01"), base::EConversion);
  EXPECT_THROW(Client.WriteCommand("FCFFCCBC53E150", 1, "G1"), base::EConversion);
}

std::string Script(const std::vector<std::array<const char*, 4>>& records) {
  std::string text = "<TaxDisk><QKRecords>";
  for (const auto& [command, content, length, read] : records)
    text += std::string("<R><Command>") + command + "</Command><Content>" + content + "</Content><ContentLength>" +
            length + "</ContentLength><bRead>" + read + "</bRead></R>";
  return text + "</QKRecords></TaxDisk>";
}

TEST_F(TaxDiskClient, RunsEveryCommandOfAScript) {
  ASSERT_TRUE(Client.OpenDisk());
  Disk.RejectedWrites = {"FCFFCCBC53E151"};
  const std::string script = Script({{"FCFFCCBC53E150", "0102", "2", "FALSE"},
                                     {"FCFFCCBC53E151", "03", "1", "true"},
                                     {"FCFFCCBC53E1B1", "", "16", "TRUE"}});
  EXPECT_FALSE(Client.RunCommandScript(script));
  ASSERT_EQ(Disk.Trace.size(), 3u);
  EXPECT_FALSE(Disk.Trace[1].DataIn);  // "true" is not "TRUE"
  EXPECT_TRUE(Disk.Trace[2].DataIn);
  EXPECT_EQ(Disk.Trace[2].Length, 16u);

  Disk.RejectedWrites.clear();
  EXPECT_TRUE(Client.RunCommandScript(script));
  // A failing read still counts as done; a failing write does not.
  Disk.Trace.clear();
  Disk.FailFromCommand = 0;
  EXPECT_TRUE(Client.RunCommandScript(Script({{"FCFFCCBC53E1B1", "", "16", "TRUE"}})));
  EXPECT_FALSE(Client.RunCommandScript(Script({{"FCFFCCBC53E150", "01", "1", "FALSE"}})));
  Disk.FailFromCommand = -1;
  // A missing command reads as "--ERROR--", an odd text: the command fails.
  EXPECT_FALSE(
      Client.RunCommandScript("<TaxDisk><QKRecords><R><ContentLength>1</ContentLength></R></QKRecords></TaxDisk>"));

  EXPECT_FALSE(Client.RunCommandScript("<TaxDisk><QKRecords></QKRecords></TaxDisk>"));
  EXPECT_FALSE(Client.RunCommandScript("<Other/>"));
  EXPECT_THROW(Client.RunCommandScript(Script({{"FCFFCCBC53E150", "01", "x", "FALSE"}})), base::EConversion);
  EXPECT_THROW(Client.RunCommandScript(Script({{"FCFFCCBC53E150", "01", "99999999999", "FALSE"}})), base::EConversion);
  EXPECT_THROW(Client.RunCommandScript("<TaxDisk><QKRecords><R><Command>01</Command></R></QKRecords></TaxDisk>"),
               base::EConversion);
}

TEST(PathLookups, CountChildrenAndReadValues) {
  card_common::TXMLTree tree;
  tree.ParseText("<TaxDisk><QKRecords><R><Command>12</Command></R><R/></QKRecords></TaxDisk>");
  EXPECT_EQ(disk_client::GetChildCountByPath(tree, "TaxDisk.QKRecords"), 2);
  EXPECT_EQ(disk_client::GetChildCountByPath(tree, "TaxDisk.Nothing"), -1);
  EXPECT_EQ(disk_client::GetValueByPath(tree, "TaxDisk.QKRecords.N_I_0.Command"), "12");
  EXPECT_EQ(disk_client::GetValueByPath(tree, "TaxDisk.QKRecords.N_I_1.Command"), "--ERROR--");
  EXPECT_TRUE(disk_client::IsTrueText("TRUE"));
  EXPECT_FALSE(disk_client::IsTrueText("True"));
}

TEST(DiskImage, WritesTheServersLayout) {
  disk_client::TMyFakeTaxDisk empty;
  EXPECT_EQ(empty.ToXml(),
            "<TaxDisk>\r\n    <CommandRecords>\r\n    </CommandRecords>\r\n    <FPDetails>\r\n    </FPDetails>\r\n"
            "</TaxDisk>");
  disk_client::TMyFakeTaxDisk disk;
  disk.AddRecord("FCFFCCBC53E1A5", -2057, "AB", "", true, "", false);
  disk.AddDetail("0102");
  EXPECT_EQ(disk.ToXml(),
            "<TaxDisk>\r\n    <CommandRecords>\r\n"
            "         <Record>\r\n"
            "             <Command>FCFFCCBC53E1A5</Command>\r\n"
            "             <Content>AB</Content>\r\n"
            "             <ContentUnPower></ContentUnPower>\r\n"
            "             <ContentLength>-2057</ContentLength>\r\n"
            "             <AAPadding>TRUE</AAPadding>\r\n"
            "             <AAResult></AAResult>\r\n"
            "             <NeedPowered>FALSE</NeedPowered>\r\n"
            "         </Record>\r\n"
            "    </CommandRecords>\r\n    <FPDetails>\r\n"
            "         <Detail>0102</Detail>\r\n"
            "    </FPDetails>\r\n</TaxDisk>");
}

}  // namespace
