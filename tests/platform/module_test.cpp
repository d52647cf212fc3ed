#include "platform/module.h"

#include <gtest/gtest.h>

#include "tests/support/test_data.h"

namespace {

TEST(Module, FindsItsOwnFileAndRefusesMissingModules) {
  auto self = platform::ModulePathOf(reinterpret_cast<const void*>(&platform::ModulePathOf));
  EXPECT_EQ(self.filename().string().find("platform_tests"), 0u) << self;
  EXPECT_EQ(platform::ProgramPath(), self);
  auto missing = platform::TModule::Load("no-such-module-anywhere.dll");
  EXPECT_FALSE(missing.Loaded());
  EXPECT_EQ(missing.Address("anything"), nullptr);
}

#ifdef _WIN32
TEST(Module, LoadsASystemDllAndFindsAnExport) {
  auto kernel = platform::TModule::Load("kernel32.dll");
  ASSERT_TRUE(kernel.Loaded());
  EXPECT_NE(kernel.Address("GetTickCount"), nullptr);
  EXPECT_EQ(kernel.Address("NoSuchFunction"), nullptr);
}

TEST(Module, CallsAnExportOfABuiltDll) {
  auto probe = platform::TModule::Load(test_support::BinaryFolder() / "Probe.dll");
  ASSERT_TRUE(probe.Loaded());
  auto add = probe.Symbol<int __stdcall(int, int)>("ProbeAdd");
  auto thrower = probe.Symbol<int __stdcall(int)>("ProbeThrow");
  ASSERT_TRUE(add && thrower);
  EXPECT_EQ(add(40, 2), 42);
  EXPECT_EQ(thrower(-7), -7) << "an exception inside an export becomes its fallback result";
}
#endif

}  // namespace
