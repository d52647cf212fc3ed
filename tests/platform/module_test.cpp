#include "platform/module.h"

#include <gtest/gtest.h>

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
#endif

}  // namespace
