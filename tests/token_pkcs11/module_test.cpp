#include <gtest/gtest.h>

#include <algorithm>

#include "tests/token_pkcs11/harrowkey_fixture.h"
#include "token/pkcs11/error.h"
#include "token/pkcs11/module_list.h"
#include "token/pkcs11/slot.h"

namespace token::pkcs11 {
namespace {

using harrowkey_test::ModulePath;
using harrowkey_test::TTokenSettings;

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST(ModuleBinding, ReadsSlotAndTokenOfTheModule) {
  TTokenSettings settings;
  TPKCS11ModuleList list;
  TPKCS11Module& module = list.AcquireModule(ModulePath(), {});
  EXPECT_TRUE(module.Initialised());
  EXPECT_EQ(module.LibraryDescription(), "Harrowkey software token");
  ASSERT_EQ(module.SlotCount(), 1);
  const TPKCS11SlotInfo& slot = module.GetSlot(0);
  EXPECT_TRUE(slot.TokenPresent());
  EXPECT_EQ(slot.SlotDescription(), "Harrowkey slot");
  EXPECT_EQ(slot.TokenModel(), "Harrowkey HK-1");
  EXPECT_EQ(slot.TokenSerialNumber(), "HK0001");
  EXPECT_TRUE(slot.HasMechanism(CKM_RSA_PKCS));
  EXPECT_EQ(settings.Trace().front(), "C_GetFunctionList rv=0x0");
  EXPECT_EQ(settings.Trace()[1], "C_Initialize rv=0x0");
}

TEST(ModuleBinding, SharesOnePathIgnoringCaseAndFinalisesAfterTheLastRelease) {
  TTokenSettings settings;
  TPKCS11ModuleList list;
  std::string path = ModulePath();
  std::string other = path;
  std::transform(other.end() - 13, other.end(), other.end() - 13, [](char c) { return static_cast<char>(toupper(c)); });
  TPKCS11Module& first = list.AcquireModule(path, {});
  TPKCS11Module& second = list.AcquireModule(other, {});
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(first.ReferenceCount(), 2);
  EXPECT_EQ(list.Count(), 1);
  list.ReleaseModule(first);
  EXPECT_EQ(Count(settings.TracedCalls(), "C_Finalize"), 0);
  list.ReleaseModule(second);
  EXPECT_EQ(Count(settings.TracedCalls(), "C_Finalize"), 1);
  EXPECT_EQ(Count(settings.TracedCalls(), "C_Initialize"), 1);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ModuleBinding, FallsBackWhenTheModuleRefusesLocking) {
  struct TCase {
    const char* Locking;
    bool TrySingleThreaded;
    std::vector<std::string> Initialisations;
    bool Succeeds;
  };
  const TCase cases[] = {
      {"os", true, {"C_Initialize rv=0xA", "C_Initialize rv=0x0"}, true},
      {"none", true, {"C_Initialize rv=0xA", "C_Initialize rv=0xA", "C_Initialize rv=0x0"}, true},
      {"none", false, {"C_Initialize rv=0xA", "C_Initialize rv=0xA"}, false},
  };
  for (const TCase& c : cases) {
    TTokenSettings settings({{"HARROWKEY_LOCKING", c.Locking}});
    TPKCS11ModuleList list;
    TModuleOptions options;
    options.TrySingleThreaded = c.TrySingleThreaded;
    if (c.Succeeds) {
      EXPECT_NO_THROW(list.AcquireModule(ModulePath(), options)) << c.Locking;
    } else {
      try {
        list.AcquireModule(ModulePath(), options);
        ADD_FAILURE() << "initialised without locking";
      } catch (const EPKCS11ModuleError& error) {
        EXPECT_STREQ(error.what(), "PKCS#11 provider DLL function returned fatal error");
        EXPECT_EQ(error.Code(), 0x0A);
      }
      EXPECT_EQ(list.Count(), 0);
    }
    std::vector<std::string> initialisations;
    for (const std::string& line : settings.Trace())
      if (line.rfind("C_Initialize", 0) == 0) initialisations.push_back(line);
    EXPECT_EQ(initialisations, c.Initialisations) << c.Locking << " " << c.TrySingleThreaded;
  }
}

TEST(ModuleBinding, RefusesAnOldCryptokiAndLeavesNothingBehind) {
  TTokenSettings settings({{"HARROWKEY_PROFILE", "v1"}});
  TPKCS11ModuleList list;
  try {
    list.AcquireModule(ModulePath(), {});
    FAIL() << "a Cryptoki 1.x module was accepted";
  } catch (const EPKCS11ModuleError& error) {
    EXPECT_EQ(error.Code(), 0x54);
  }
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(settings.TracedCalls().back(), "C_Finalize");
}

TEST(ModuleBinding, AFailedSlotListFinalisesTheModule) {
  TTokenSettings settings({{"HARROWKEY_FAIL", "C_GetSlotList=0x5"}});
  TPKCS11ModuleList list;
  try {
    list.AcquireModule(ModulePath(), {});
    FAIL() << "a failed slot list was accepted";
  } catch (const EPKCS11Error& error) {
    EXPECT_STREQ(error.what(), "PKCS#11 error CKR_GENERAL_ERROR in function C_GetSlotList");
    EXPECT_EQ(error.Code(), 0x05);
  }
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(settings.TracedCalls().back(), "C_Finalize");
}

TEST(ModuleBinding, BindsByNameWhenTheFunctionListFails) {
  TTokenSettings settings({{"HARROWKEY_FAIL", "C_GetFunctionList=0x6"}});
  TPKCS11ModuleList list;
  TPKCS11Module& module = list.AcquireModule(ModulePath(), {});
  EXPECT_EQ(module.SlotCount(), 1);
  EXPECT_TRUE(module.HasFunction(fnWaitForSlotEvent));
}

TEST(ModuleBinding, RefusesFilesThatAreNoModule) {
  TPKCS11ModuleList list;
  try {
    list.AcquireModule(ModulePath() + ".missing", {});
    FAIL();
  } catch (const EPKCS11ModuleError& error) {
    EXPECT_STREQ(error.what(), "PKCS#11 provider DLL could not be found or loaded");
  }
#ifdef _WIN32
  const char* library = "kernel32.dll";
#else
  const char* library = "libc.so.6";
#endif
  try {
    list.AcquireModule(library, {});
    FAIL();
  } catch (const EPKCS11ModuleError& error) {
    EXPECT_STREQ(error.what(), "PKCS#11 provider DLL doesn't export all required functions");
    EXPECT_EQ(error.Code(), 0);
  }
  EXPECT_EQ(list.Count(), 0);
}

TEST(ModuleBinding, NamesFunctionsAndReturnValues) {
  EXPECT_EQ(PKCS11FunctionName(0), "C_Initialize");
  EXPECT_EQ(PKCS11FunctionName(34), "C_Decrypt");
  EXPECT_EQ(PKCS11FunctionName(67), "C_WaitForSlotEvent");
  EXPECT_EQ(PKCS11FunctionName(68), "UNKNOWN");
  EXPECT_EQ(PKCS11FunctionName(-1), "UNKNOWN");
  EXPECT_EQ(PKCS11ErrorName(0xA0), "CKR_PIN_INCORRECT");
  EXPECT_EQ(PKCS11ErrorName(0x1A1), "CKR_MUTEX_NOT_LOCKED");
  EXPECT_EQ(PKCS11ErrorName(0x04), "#4");
  EXPECT_EQ(PKCS11ErrorName(0x1B0), "#432");
  EXPECT_NO_THROW(RaisePKCS11Error(fnLogin, CKR_OK));
  const CK_BYTE field[8] = {'a', 'b', ' ', 'c', ' ', ' ', 0, ' '};
  EXPECT_EQ(TrimPKCS11String(field, sizeof field), "ab c");
}

}  // namespace
}  // namespace token::pkcs11
