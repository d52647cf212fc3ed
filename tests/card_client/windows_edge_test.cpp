// The Windows edge against the stand-in reader libraries and companion
// program beside the test, and a real progress window.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include "card_client/ft_rockey400.h"
#include "card_client/windows_bindings.h"
#include "card_client/winscard_reader.h"
#include "tests/support/test_data.h"

namespace card_client {
namespace {

using TTraceFunction = int __stdcall(char*, int);
using TLoadFunction = int __stdcall(const char*);

template <typename F>
F* Export(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

std::string StandinTrace(const char* module) {
  HMODULE handle = GetModuleHandleA(module);
  auto* trace = Export<TTraceFunction>(handle, "SimCardTrace");
  if (!trace) return "(no stand-in " + std::string(module) + ": run with WINEDLLOVERRIDES=winscard=n)";
  std::string text(static_cast<std::size_t>(trace(nullptr, 0)) + 1, '\0');
  trace(text.data(), static_cast<int>(text.size()));
  text.pop_back();
  return text;
}

void LoadCard(const char* module, const char* script) {
  HMODULE handle = GetModuleHandleA(module);
  auto* load = Export<TLoadFunction>(handle, "SimCardLoad");
  ASSERT_NE(load, nullptr) << module;
  ASSERT_EQ(load(script), 0);
}

int CountProcesses(const wchar_t* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    count += lstrcmpiW(entry.szExeFile, name) == 0;
  CloseHandle(snapshot);
  return count;
}

TEST(ReaderLibraries, PcscTransportTalksToTheServiceItImports) {
  LoadCard("winscard.dll", "atr 3B6D0011\nrecord 3F00 1 CAFE\n");
  TWinSCardReader reader(SystemPcsc(), [](int) {});
  ASSERT_EQ(reader.Connect(), 0) << StandinTrace("winscard.dll");
  EXPECT_EQ(reader.GetATR(), "3B6D0011");
  EXPECT_EQ(reader.SelectFile(0x3F00), "9000");
  EXPECT_EQ(reader.ReadRecord(1, 1), "CAFE9000");
  EXPECT_EQ(reader.Disconnect(), 0);
  const std::string trace = StandinTrace("winscard.dll");
  EXPECT_NE(trace.find("connect Sim Reader 0 share 3\ncontrol 00310004 02000000\ncontrol 00310030 03000000\n"),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("> 00B2010C00\n< CAFE9000\n"), std::string::npos) << trace;
}

TEST(ReaderLibraries, VendorTransportTalksToTheLibraryItImports) {
  LoadCard("SCR400.dll", "atr 3B6D0022\nfail 00A4 6A82\n");
  class TNoStart : public TCompanionLauncher {
    void Start() override {}
  } noStart;
  TFTRockey400 reader(VendorLibrary(), noStart);
  ASSERT_EQ(reader.Connect(), 0);
  EXPECT_EQ(reader.GetATR(), "3B6D0022");
  EXPECT_EQ(reader.SelectFile(0x3F00), "6A82");
  EXPECT_NE(StandinTrace("SCR400.dll").find("connect FT SCR400 0 share 2 protocols 3"), std::string::npos);
}

TEST(Companion, EveryStartRunsACopyAndAllEndByName) {
  KillProcessByName("SCR400.EXE");
  const auto launcher = MakeCompanionLauncher(test_support::BinaryFolder() / "SCR400.exe");
  launcher->Start();
  launcher->Start();
  EXPECT_EQ(CountProcesses(L"SCR400.exe"), 2);
  EXPECT_EQ(KillProcessByName("scr400.EXE"), 2);
  for (int i = 0; i < 50 && CountProcesses(L"SCR400.exe") > 0; ++i) Sleep(100);
  EXPECT_EQ(CountProcesses(L"SCR400.exe"), 0);
  EXPECT_EQ(KillProcessByName("SCR400.EXE"), 0);

  // A missing program is not reported.
  MakeCompanionLauncher(test_support::BinaryFolder() / "missing.exe")->Start();
}

int gReceived = 0;
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 11) ++gReceived;
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(ProgressWindow, ShowsAGaugeCapturesTheMouseAndPumpsMessages) {
  WNDCLASSW hostClass{};
  hostClass.lpfnWndProc = CountingProc;
  hostClass.hInstance = GetModuleHandleW(nullptr);
  hostClass.lpszClassName = L"CardHostWindow";
  RegisterClassW(&hostClass);
  HWND host = CreateWindowW(L"CardHostWindow", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host, nullptr);

  const auto progress = MakeProgressWindow([host] { return reinterpret_cast<std::uintptr_t>(host); });
  TPostFunction post = WindowPoster();
  post(reinterpret_cast<std::uintptr_t>(host), WM_USER + 11, 3, 0);
  gReceived = 0;
  progress->ShowProgress(0, true);
  EXPECT_EQ(gReceived, 1) << "the host's messages run inside the call";

  HWND window = FindWindowW(L"TfrmShowProgress", L"frmShowProgress");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right - client.left, 340);
  EXPECT_EQ(client.bottom - client.top, 32);
  EXPECT_NE(GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME, 0);
  EXPECT_EQ(GetCapture(), window);

  progress->SetMaximum(4);
  progress->ShowProgress(2, true);
  progress->ShowProgress(0, false);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(GetCapture(), nullptr);
  progress->Destroy();
  EXPECT_EQ(FindWindowW(L"TfrmShowProgress", L"frmShowProgress"), nullptr);
  DestroyWindow(host);
}

}  // namespace
}  // namespace card_client
