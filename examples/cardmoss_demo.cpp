// A host of Cardmoss.dll: loads it as the invoicing application does, runs
// its three workflows on the stand-in vendor reader beside it and prints what
// each export answered. The upload package is written to card.pkg in the
// folder given as the first argument (the current folder by default).
#include <windows.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "examples/console_text.h"
#include "include/Cardmoss.h"

namespace {

// The test tax server's public modulus; its private key is
// tests/data/card_client/test_server_key.pem.
constexpr const char* kServerModulus =
    "CD49E99A4A94241A9A3B711C4504ED0758750F75ABE28C9E728BCAEB0A24A2F1B9C446C49DF6EF77069FDDF3C36C2D8F2DBA1428E71C274FEF"
    "31F53C91466377C77623486A3EE64ED100FABB2AACF42FD31504970DB48109E679611BF636BAC98E6E707EB2D37A9EA27028942BD497FAADFA"
    "1E3567309F083A5A7E73F76D89AF";
// An update package that server sealed: two commands for each directory.
constexpr const char* kUpdatePackage =
    "UEsDBBQAAAAIAFMhnV1E+OJHwgEAAL0BAAAMAAAAY2FyZGRhdGEuemlwAb0BQv5/"
    "Q4p0H6Fusd+A9jKilujlz3RbvlPC3oJVnU4yiJQ3qRMJB+lI6w+mN62ou8TET8yV0K56CEzJu7cPJeQQdbNn364P3N5/9kMSNJHlYFbQtQo2l/"
    "kesQQDSrmjv6GF1h8pw2erBHAJD2tbbGJosIy1p30YHMgqxU6GI12nyuvTAaBaMLYYc2OA9F2s+zQkQFWq4BQfv3z9KPGdi4ddzFOfXz+7Wyp/"
    "bwakCoXiT3sxP1I+NiQc0ZncIBS4UUNVwyEPJle89n+XR/9EjIy1LmF9eQtcGD+D+7+nt5yGms/"
    "u31r5rT+T9Htg7H8OJhCF42q1sjZKkmOVBpRpQBDKLiPaZDCGO6dLFpGuEXjzwPbFOKcrkyDg+Qi+R0AtDAzjVTFc+cDv/JF+5+V7i4YPCcFHRGP/"
    "hsqS0hZscesq0+"
    "nh0g5r1LAHaNCPbEDz0ZkPRo2M4uUdtTrjwjOFRXY9Yr2t1wWutiLmMCnhbBFSftEJrWkrLRAmVXRu2P6IeDkB4LKkGMixAU9Rk4NahmVHmM6+"
    "easWAVk07B25X+WuL+snYTUVSrFg2w06HYwqR+"
    "laWd5HzAxGdqphVW9yZD4KUEsBAhQDFAAAAAgAUyGdXUT44kfCAQAAvQEAAAwAAAAAAAAAAAAAAIABAAAAAGNhcmRkYXRhLnppcFBLBQYAAAAAAQAB"
    "ADoAAADsAQAAAAA=";
constexpr const char* kReader = "FT SCR400 0";
constexpr const char* kPinBlock = "12345678FFFFFFFF";

template <typename F>
F* Export(HMODULE module, const char* name) {
  return reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

struct TMessage {
  WPARAM Event;
  LPARAM Value;
  std::string Text;
};
std::vector<TMessage> gMessages;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != CARDMOSS_MESSAGE) return DefWindowProcA(window, message, wParam, lParam);
  // The texts live in the library's one buffer: copy them now.
  TMessage seen{wParam, lParam, {}};
  if (wParam == CARDMOSS_ERROR || wParam == CARDMOSS_CHALLENGE) seen.Text = reinterpret_cast<const char*>(lParam);
  gMessages.push_back(seen);
  return 0;
}

struct TLibrary {
  HMODULE Module;
  decltype(&startGetUserInfo) StartGetUserInfo;
  decltype(&freeObjects) FreeObjects;
  decltype(&isCardConnected) IsCardConnected;
  decltype(&getDigestData) GetDigestData;
  decltype(&getCOSVersion) GetCOSVersion;
  decltype(&getNsrsbh) GetNsrsbh;
  decltype(&getCardSerialNo) GetCardSerialNo;
  decltype(&setVerifyData) SetVerifyData;
  decltype(&startUpdateCard) StartUpdateCard;
  decltype(&startGenData) StartGenData;
  decltype(&setAuthenData) SetAuthenData;
  decltype(&setFormHandle) SetFormHandle;
};

void PrintValue(const char* name, decltype(&getNsrsbh) getter) {
  char buffer[128];
  int length = sizeof buffer;
  const int result = getter(buffer, &length);
  std::printf("  %s -> %d, \"%s\" (%d bytes)\n", name, result, demo::Shown(buffer).c_str(), length);
}

// Answers the library's requests as they come, and prints each message.
void Converse(const TLibrary& dll) {
  int challenges = 0;
  auto* authenticate =
      Export<int __stdcall(const char*, int, int, char*)>(GetModuleHandleA("SCR400.dll"), "SimCardAuthenticate");
  for (bool more = true; more;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    const std::vector<TMessage> posted = std::move(gMessages);
    gMessages.clear();
    more = false;
    for (const TMessage& m : posted) {
      std::printf("  message %u, lParam %ld%s%s\n", static_cast<unsigned>(m.Event), static_cast<long>(m.Value),
                  m.Text.empty() ? "" : ": ", demo::Shown(m.Text).c_str());
      if (m.Event == CARDMOSS_PIN_REQUEST) {
        std::printf("  setVerifyData(PIN block)\n");
        dll.SetVerifyData(kPinBlock);
        more = true;
      } else if (m.Event == CARDMOSS_CHALLENGE && authenticate) {
        // The host's key for each directory; here the stand-in card's.
        const bool second = challenges++ > 0;
        char answer[17] = {};
        authenticate(m.Text.c_str(), second ? 0x3F02 : 0x3F01, second ? 0x25 : 0x3D, answer);
        std::printf("  setAuthenData(%s)\n", answer);
        dll.SetAuthenData(answer);
        more = true;
      }
    }
  }
}

int Run(int argc, char** argv) {
  const std::filesystem::path output = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::current_path();
  std::filesystem::create_directories(output);
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  const std::filesystem::path host = std::filesystem::path(program).parent_path();
  // The configuration the library asks for.
  if (!std::filesystem::exists("code.cfg")) std::ofstream("code.cfg") << "9000\r\n6A83\r\n";
  if (!std::filesystem::exists(host / "comport.ini"))
    std::ofstream(host / "comport.ini") << "[LogInfo]\r\nhaslog=1\r\n";

  HMODULE module = LoadLibraryW((host / "Cardmoss.dll").c_str());
  if (!module) {
    std::printf("Cardmoss.dll did not load (error %lu)\n", GetLastError());
    return 1;
  }
  const TLibrary dll = {module,
                        Export<void __stdcall(const char*)>(module, "startGetUserInfo"),
                        Export<void __stdcall()>(module, "freeObjects"),
                        Export<int __stdcall(const char*, const char*)>(module, "isCardConnected"),
                        Export<int __stdcall(char*, int*)>(module, "getDigestData"),
                        Export<int __stdcall(char*, int*)>(module, "getCOSVersion"),
                        Export<int __stdcall(char*, int*)>(module, "getNsrsbh"),
                        Export<int __stdcall(char*, int*)>(module, "getCardSerialNo"),
                        Export<void __stdcall(const char*)>(module, "setVerifyData"),
                        Export<void __stdcall(const char*, const char*, const char*)>(module, "startUpdateCard"),
                        Export<void __stdcall(const char*, const char*, const char*)>(module, "startGenData"),
                        Export<void __stdcall(const char*)>(module, "setAuthenData"),
                        Export<void __stdcall(HWND)>(module, "setFormHandle")};
  if (!dll.StartGetUserInfo || !dll.FreeObjects || !dll.IsCardConnected || !dll.GetDigestData || !dll.GetCOSVersion ||
      !dll.GetNsrsbh || !dll.GetCardSerialNo || !dll.SetVerifyData || !dll.StartUpdateCard || !dll.StartGenData ||
      !dll.SetAuthenData || !dll.SetFormHandle) {
    std::printf("an export is missing\n");
    FreeLibrary(module);
    return 1;
  }

  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = HostProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "CardmossDemoHost";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowA("CardmossDemoHost", "Cardmoss demo", WS_OVERLAPPEDWINDOW, 100, 100, 500, 300, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
  dll.SetFormHandle(window);

  std::printf("isCardConnected(\"%s\") -> %d\n", kReader, dll.IsCardConnected(kReader, kReader));
  Converse(dll);

  const std::string package = (output / "card.pkg").string();
  std::printf("startGenData(\"%s\", \"%s\", test server modulus)\n", kReader, package.c_str());
  dll.StartGenData(kReader, package.c_str(), kServerModulus);
  Converse(dll);
  PrintValue("getNsrsbh", dll.GetNsrsbh);
  PrintValue("getCardSerialNo", dll.GetCardSerialNo);
  PrintValue("getCOSVersion", dll.GetCOSVersion);
  PrintValue("getDigestData", dll.GetDigestData);

  std::printf("startGetUserInfo(\"%s\")\n", kReader);
  dll.StartGetUserInfo(kReader);
  Converse(dll);
  PrintValue("getNsrsbh", dll.GetNsrsbh);

  std::printf("startUpdateCard(\"%s\", update package, test server modulus)\n", kReader);
  dll.StartUpdateCard(kReader, kUpdatePackage, kServerModulus);
  Converse(dll);

  std::printf("freeObjects()\n");
  dll.FreeObjects();
  PrintValue("getNsrsbh", dll.GetNsrsbh);
  DestroyWindow(window);
  FreeLibrary(module);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  demo::ShowUtf8();
  // The folders and files the demo lays out can fail, as on any disk.
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::printf("the demo stopped: %s\n", error.what());
    return 1;
  }
}
