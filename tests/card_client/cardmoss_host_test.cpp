// The built Cardmoss.dll driven as a host drives it: loaded by path, a
// window registered for its messages, the PIN and the authentication data
// answered as they are asked for, on the stand-in readers beside the test.
#include <windows.h>
#include <wincrypt.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/code_page.h"
#include "platform/file.h"
#include "tests/support/test_data.h"

namespace {

constexpr UINT kCardMessage = WM_USER + 11;
constexpr UINT kReenter = WM_APP + 1;
constexpr const char* kPin = "12345678FFFFFFFF";

template <typename F>
F* Export(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

struct TCardmoss {
  HMODULE Module = nullptr;
  void(__stdcall* startGetUserInfo)(const char*) = nullptr;
  void(__stdcall* freeObjects)() = nullptr;
  int(__stdcall* isCardConnected)(const char*, const char*) = nullptr;
  int(__stdcall* getDigestData)(char*, int*) = nullptr;
  int(__stdcall* getCOSVersion)(char*, int*) = nullptr;
  int(__stdcall* getNsrsbh)(char*, int*) = nullptr;
  int(__stdcall* getCardSerialNo)(char*, int*) = nullptr;
  void(__stdcall* setVerifyData)(const char*) = nullptr;
  void(__stdcall* startUpdateCard)(const char*, const char*, const char*) = nullptr;
  void(__stdcall* startGenData)(const char*, const char*, const char*) = nullptr;
  void(__stdcall* setAuthenData)(const char*) = nullptr;
  void(__stdcall* setFormHandle)(HWND) = nullptr;
};

// Throws, and is tried again on the next call, while the library or one
// of its exports is missing: every call of a test reaches the real one.
TCardmoss& Library() {
  static TCardmoss library = [] {
    TCardmoss dll;
    dll.Module = LoadLibraryW((test_support::BinaryFolder() / "Cardmoss.dll").c_str());
    if (!dll.Module) throw std::runtime_error("Cardmoss.dll did not load");
#define CARDMOSS_EXPORT(name)                                                      \
  dll.name = Export<std::remove_pointer_t<decltype(dll.name)>>(dll.Module, #name); \
  if (!dll.name) throw std::runtime_error("Cardmoss.dll does not export " #name)
    CARDMOSS_EXPORT(startGetUserInfo);
    CARDMOSS_EXPORT(freeObjects);
    CARDMOSS_EXPORT(isCardConnected);
    CARDMOSS_EXPORT(getDigestData);
    CARDMOSS_EXPORT(getCOSVersion);
    CARDMOSS_EXPORT(getNsrsbh);
    CARDMOSS_EXPORT(getCardSerialNo);
    CARDMOSS_EXPORT(setVerifyData);
    CARDMOSS_EXPORT(startUpdateCard);
    CARDMOSS_EXPORT(startGenData);
    CARDMOSS_EXPORT(setAuthenData);
    CARDMOSS_EXPORT(setFormHandle);
#undef CARDMOSS_EXPORT
    return dll;
  }();
  return library;
}

// One message as the host saw it while handling it.
struct TMessage {
  WPARAM Event;
  LPARAM Value;
  std::string Text;  // GBK, for wParam 1 and 2
};

std::vector<TMessage> gMessages;
std::vector<int> gReentered;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kCardMessage) {
    TMessage seen{wParam, lParam, {}};
    if ((wParam == 1 || wParam == 2) && lParam) seen.Text = reinterpret_cast<const char*>(lParam);
    gMessages.push_back(seen);
    return 0;
  }
  if (message == kReenter) {
    // A careless host calls back while the library pumps its messages.
    Library().freeObjects();
    gReentered.push_back(Library().isCardConnected("STAND", ""));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

std::string ReaderModule(const std::string& reader) { return reader == "STAND" ? "winscard.dll" : "SCR400.dll"; }

void LoadCard(const std::string& reader, const std::string& script) {
  auto* load = Export<int __stdcall(const char*)>(GetModuleHandleA(ReaderModule(reader).c_str()), "SimCardLoad");
  ASSERT_NE(load, nullptr) << "no stand-in " << ReaderModule(reader) << " (WINEDLLOVERRIDES=winscard=n)";
  ASSERT_EQ(load(script.c_str()), 0);
}

std::string Trace(const std::string& reader) {
  auto* trace = Export<int __stdcall(char*, int)>(GetModuleHandleA(ReaderModule(reader).c_str()), "SimCardTrace");
  std::string text(static_cast<std::size_t>(trace(nullptr, 0)) + 1, '\0');
  trace(text.data(), static_cast<int>(text.size()));
  text.pop_back();
  return text;
}

std::string Records(const std::string& reader, int directory, int sfi) {
  auto* records =
      Export<int __stdcall(int, int, char*, int)>(GetModuleHandleA(ReaderModule(reader).c_str()), "SimCardRecords");
  char text[512] = {};
  records(directory, sfi, text, sizeof text);
  return text;
}

std::string Fixture(const char* name) {
  std::string text = platform::ReadFileText(test_support::TestData(std::string("card_client/") + name)).value();
  return text.substr(0, text.find_last_not_of("\r\n") + 1);
}

std::string DefaultCard() {
  // The default card of the stand-ins, given by script so the test says
  // what it expects.
  return Fixture("default_card.txt");
}

std::string Sha1Hex(const std::string& bytes) {
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  BYTE digest[20];
  DWORD size = sizeof digest;
  if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return "no provider";
  CryptCreateHash(provider, CALG_SHA1, 0, 0, &hash);
  CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0);
  CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0);
  CryptDestroyHash(hash);
  CryptReleaseContext(provider, 0);
  std::string hex;
  char pair[3];
  for (BYTE b : digest) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    hex += pair;
  }
  return hex;
}

int CountCompanions() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    count += lstrcmpiW(entry.szExeFile, L"SCR400.exe") == 0;
  CloseHandle(snapshot);
  return count;
}

void WaitForCompanions(int count) {
  for (int i = 0; i < 50 && CountCompanions() != count; ++i) Sleep(100);
}

std::string Get(int(__stdcall* getter)(char*, int*), int* result = nullptr, int size = 256) {
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1, 'x');
  int length = size;
  const int answer = getter(buffer.data(), &length);
  if (result) *result = answer;
  return std::string(buffer.data(), static_cast<std::size_t>(std::max(length, 0)));
}

class CardmossHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Library().Module, nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"CardmossHost";
    RegisterClassW(&windowClass);
    FWindow = CreateWindowW(L"CardmossHost", L"host", WS_OVERLAPPEDWINDOW, 100, 100, 600, 400, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(FWindow, nullptr);
    // comport.ini beside the host program, code.cfg in the current folder.
    FComport = test_support::BinaryFolder() / "comport.ini";
    ASSERT_TRUE(platform::WriteFileText(FComport, "[LogInfo]\r\nhaslog=1\r\n"));
    ASSERT_TRUE(platform::WriteFileText(FFolder / "code.cfg", "9000\r\n6A83\r\n"));
    FSavedFolder = std::filesystem::current_path();
    std::filesystem::current_path(FFolder.Path());
    FModulus = Fixture("test_server_modulus.txt");
    Library().setFormHandle(FWindow);
    gMessages.clear();
  }

  void TearDown() override {
    Library().freeObjects();
    std::filesystem::current_path(FSavedFolder);
    std::filesystem::remove(FComport);
    if (FWindow) DestroyWindow(FWindow);
    Pump();
  }

  // Runs the dialogue to its end as a host: answers each PIN request and
  // each challenge, and answers every message that was posted.
  std::vector<TMessage> Drive(const std::string& reader) {
    std::vector<TMessage> all;
    int challenges = 0;
    for (int step = 0; step < 10; ++step) {
      Pump();
      const std::vector<TMessage> posted = std::exchange(gMessages, {});
      all.insert(all.end(), posted.begin(), posted.end());
      if (posted.empty()) break;
      if (posted.back().Event == 3) {
        Library().setVerifyData(kPin);
      } else if (posted.back().Event == 2) {
        const bool second = challenges++ > 0;
        auto* authenticate = Export<int __stdcall(const char*, int, int, char*)>(
            GetModuleHandleA(ReaderModule(reader).c_str()), "SimCardAuthenticate");
        if (!authenticate) {
          ADD_FAILURE() << "the stand-in reader " << reader << " can't answer the challenge";
          break;
        }
        char answer[17] = {};
        authenticate(posted.back().Text.c_str(), second ? 0x3F02 : 0x3F01, second ? 0x25 : 0x3D, answer);
        Library().setAuthenData(answer);
      } else {
        break;
      }
    }
    return all;
  }

  static std::vector<WPARAM> Events(const std::vector<TMessage>& messages) {
    std::vector<WPARAM> events;
    events.reserve(messages.size());
    for (const TMessage& m : messages) events.push_back(m.Event);
    return events;
  }

  static std::string Errors(const std::vector<TMessage>& messages) {
    std::string errors;
    for (const TMessage& m : messages)
      if (m.Event == 1) errors += platform::GbkToUtf8(m.Text) + "\n";
    return errors;
  }

  test_support::TTempFolder FFolder;
  std::filesystem::path FSavedFolder;
  std::filesystem::path FComport;
  std::string FModulus;
  HWND FWindow = nullptr;
};

TEST_F(CardmossHost, ExportsByOrdinalAreTheNamedOnes) {
  const char* names[] = {"startGetUserInfo", "freeObjects",  "isCardConnected", "getDigestData",
                         "getCOSVersion",    "getNsrsbh",    "getCardSerialNo", "setVerifyData",
                         "startUpdateCard",  "startGenData", "setAuthenData",   "setFormHandle"};
  for (int ordinal = 1; ordinal <= 12; ++ordinal)
    EXPECT_EQ(GetProcAddress(Library().Module, MAKEINTRESOURCEA(ordinal)),
              GetProcAddress(Library().Module, names[ordinal - 1]))
        << ordinal;
}

TEST_F(CardmossHost, AllThreeWorkflowsOnEachReader) {
  for (const std::string reader : {"STAND", "FT SCR400 0"}) {
    SCOPED_TRACE(reader);
    LoadCard(reader, DefaultCard());
    const std::filesystem::path package = FFolder / "card.pkg";
    Library().startGenData(reader.c_str(), package.string().c_str(), FModulus.c_str());
    std::vector<TMessage> posted = Drive(reader);
    ASSERT_EQ(Events(posted), (std::vector<WPARAM>{3, 2, 2, 5})) << Errors(posted);
    EXPECT_EQ(posted.back().Value, static_cast<LPARAM>(std::filesystem::file_size(package)));
    EXPECT_EQ(Get(Library().getNsrsbh), "110108700000123");
    EXPECT_EQ(Get(Library().getCardSerialNo), "3131303130383730303030303132330102030405");
    EXPECT_EQ(Get(Library().getCOSVersion), "StarCos 2.34");
    const std::string xml =
        platform::ReadFileText(test_support::BinaryFolder() / "cardData" / "110108700000123.xml").value();
    ASSERT_TRUE(xml.ends_with("</SimCard>\r\n"));
    EXPECT_EQ(Get(Library().getDigestData), Sha1Hex(xml.substr(0, xml.size() - 2)));
    const std::string trace = Trace(reader);
    EXPECT_NE(trace.find("> 00A40000023F01\n< 9000\n> 0020203508" + std::string(kPin) + "\n< 9000\n> 0084000008\n"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("> 00A40000023F02\n< 9000\n> 0084000008\n"), std::string::npos);

    Library().startGetUserInfo(reader.c_str());
    posted = Drive(reader);
    EXPECT_EQ(Events(posted), (std::vector<WPARAM>{3, 2, 6})) << Errors(posted);
    EXPECT_EQ(Get(Library().getNsrsbh), "110108700000123");
    EXPECT_EQ(Get(Library().getDigestData), platform::Utf8ToGbk("未取到相应的内容")) << "cleared at the start";

    Library().startUpdateCard(reader.c_str(), Fixture("update_package.txt").c_str(), FModulus.c_str());
    posted = Drive(reader);
    ASSERT_EQ(Events(posted), (std::vector<WPARAM>{3, 2, 2, 4})) << Errors(posted);
    EXPECT_EQ(posted.back().Value, 1);
    EXPECT_EQ(Records(reader, 0x3F01, 1), "55667788");
    EXPECT_EQ(Records(reader, 0x3F02, 1), "1122,33");
  }
}

TEST_F(CardmossHost, FailuresEndInAPostedError) {
  const std::string reader = "STAND";
  const std::string package = (FFolder / "card.pkg").string();

  LoadCard(reader, DefaultCard());
  Library().startGenData(reader.c_str(), package.c_str(), FModulus.c_str());
  Pump();
  gMessages.clear();
  Library().setVerifyData("00000000FFFFFFFF");
  Pump();
  ASSERT_EQ(Events(gMessages), (std::vector<WPARAM>{1}));
  EXPECT_EQ(platform::GbkToUtf8(gMessages[0].Text), "方法名:setVerifyData  错误代码:63C2 描述:Key/PIN错误,还可重试2次");
  gMessages.clear();

  LoadCard(reader, DefaultCard() + "\nfail 00B2020C 6A00\n");
  Library().startGenData(reader.c_str(), package.c_str(), FModulus.c_str());
  EXPECT_EQ(Errors(Drive(reader)),
            "方法名:setMFRecData.setRecData  错误代码:6A00 "
            "描述:未找到Key/PIN/File/Record或EF-ID/DF-ID错误或DF的名字已存在\n");

  LoadCard(reader, DefaultCard());
  Library().startUpdateCard(reader.c_str(), "UEsDBBQAAAAI", FModulus.c_str());
  std::vector<TMessage> posted = Drive(reader);
  EXPECT_EQ(Events(posted), (std::vector<WPARAM>{4}));
  EXPECT_EQ(posted.back().Value, 0);

  std::filesystem::remove(FComport);
  EXPECT_EQ(Library().isCardConnected(reader.c_str(), ""), -5);
  Library().startGetUserInfo(reader.c_str());
  const std::string missing = "方法名:TRyCardOperator.create  错误代码:XX14 描述:找不到文件comport.ini\n";
  EXPECT_EQ(Errors(Drive(reader)), missing + missing);
}

TEST_F(CardmossHost, CardPulledAtAnyStepNeverReportsSuccess) {
  for (const std::string reader : {"STAND", "FT SCR400 0"}) {
    // Connection, master file, PIN, first and second directory.
    for (int pull : {0, 4, 12, 18, 25, 31}) {
      SCOPED_TRACE(reader + " pulled after " + std::to_string(pull));
      LoadCard(reader, DefaultCard() + "\npull " + std::to_string(pull) + "\n");
      Library().startGenData(reader.c_str(), (FFolder / "card.pkg").string().c_str(), FModulus.c_str());
      const std::vector<TMessage> posted = Drive(reader);
      ASSERT_FALSE(posted.empty());
      EXPECT_TRUE(posted.back().Event == 1 || (posted.back().Event == 5 && posted.back().Value == 0)) << Errors(posted);
    }
  }
}

TEST_F(CardmossHost, FreeObjectsEndsCompanionsAndForgetsTheCard) {
  LoadCard("FT SCR400 0", DefaultCard());
  EXPECT_EQ(Library().isCardConnected("FT SCR400 0", "ft scr400 0"), 0);
  Library().startGetUserInfo("FT SCR400 0");
  EXPECT_EQ(Events(Drive("FT SCR400 0")), (std::vector<WPARAM>{3, 2, 6}));
  WaitForCompanions(2);
  EXPECT_EQ(CountCompanions(), 2) << "one companion a vendor transport";

  Library().freeObjects();
  WaitForCompanions(0);
  EXPECT_EQ(CountCompanions(), 0);
  int result = 0;
  EXPECT_EQ(Get(Library().getNsrsbh, &result, 10), platform::Utf8ToGbk("未取到相应的内容").substr(0, 9));
  EXPECT_EQ(result, -1);

  // With no operator, freeObjects ends nobody's companion.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring program = (test_support::BinaryFolder() / "SCR400.exe").wstring();
  ASSERT_TRUE(CreateProcessW(program.c_str(), nullptr, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                             &startup, &process));
  Library().freeObjects();
  Sleep(300);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  TerminateProcess(process.hProcess, 0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

TEST_F(CardmossHost, CallsFromHandlersDuringTheReadAreRefused) {
  LoadCard("STAND", DefaultCard());
  gReentered.clear();
  PostMessageW(FWindow, kReenter, 0, 0);
  Library().startGenData("STAND", (FFolder / "card.pkg").string().c_str(), FModulus.c_str());
  EXPECT_EQ(gReentered, (std::vector<int>{-4})) << "handled inside the export, and refused";
  EXPECT_EQ(Events(Drive("STAND")), (std::vector<WPARAM>{3, 2, 2, 5})) << "the workflow went on";
}

// Run as a child process by the test below: leaves a connected card at exit.
TEST(CardmossExit, DISABLED_LeavesTheCardConnected) {
  ASSERT_NE(Library().Module, nullptr);
  LoadCard("STAND", DefaultCard());
  ASSERT_EQ(Library().isCardConnected("STAND", ""), 0);
}

TEST_F(CardmossHost, ProcessExitWithAConnectedCardCallsNoReader) {
  // The stand-in readers end a process that calls them while it ends with
  // their own exit code.
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring command =
      L"\"" + std::wstring(program) +
      L"\" --gtest_also_run_disabled_tests --gtest_filter=CardmossExit.DISABLED_LeavesTheCardConnected";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  // The file that tells a run cut short is this run's, not the child's.
  wchar_t premature[MAX_PATH] = {};
  const bool watched = GetEnvironmentVariableW(L"TEST_PREMATURE_EXIT_FILE", premature, MAX_PATH) > 0;
  SetEnvironmentVariableW(L"TEST_PREMATURE_EXIT_FILE", nullptr);
  const bool started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
  if (watched) SetEnvironmentVariableW(L"TEST_PREMATURE_EXIT_FILE", premature);
  ASSERT_TRUE(started);
  ASSERT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  EXPECT_NE(code, 70u) << "a reader function was called while the process ended";
  EXPECT_EQ(code, 0u);
}

TEST_F(CardmossHost, BadArgumentsAndThePinInTheLog) {
  Library().startGenData(nullptr, nullptr, nullptr);
  Library().setVerifyData(nullptr);
  Library().setAuthenData(nullptr);
  EXPECT_EQ(Library().getNsrsbh(nullptr, nullptr), -1);
  Pump();

  LoadCard("STAND", DefaultCard());
  Library().startGetUserInfo("STAND");
  EXPECT_EQ(Events(Drive("STAND")).back(), 6u);
  int lines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(test_support::BinaryFolder() / "logs")) {
    std::ifstream log(entry.path(), std::ios::binary);
    std::string line;
    while (std::getline(log, line)) {
      ++lines;
      EXPECT_EQ(line.find("12345678"), std::string::npos) << line;
    }
  }
  EXPECT_GT(lines, 10);
}

}  // namespace
