#include "tests/guest/dll_uses.h"

#include <commctrl.h>

#include <memory>
#include <optional>
#include <vector>

#include "base/hex.h"
#include "include/Cardmoss.h"
#include "platform/file.h"
#include "tests/standins/tax_disk/disk_api_hooks.h"

namespace guest {

namespace {

// The public moduli of the two test server keys, for the card's and for the
// disk's packages.
constexpr const char* kCardServerModulus =
    "CD49E99A4A94241A9A3B711C4504ED0758750F75ABE28C9E728BCAEB0A24A2F1B9C446C49DF6EF77069FDDF3C36C2D8F2DBA1428E71C274FEF"
    "31F53C91466377C77623486A3EE64ED100FABB2AACF42FD31504970DB48109E679611BF636BAC98E6E707EB2D37A9EA27028942BD497FAADFA"
    "1E3567309F083A5A7E73F76D89AF";
constexpr const char* kDiskServerModulus =
    "EA6892FF4C9782AC54E3A21D6DFC64EB7C5334291935C78F809AF76FF79891F405A291F7A88427D9A35915DDD83FCF6DF6CE340D051CDB8F1F"
    "E2EAB768EC6227"
    "F0720D0444950835A315758ED5C57D4763ABADCD6B01AD187B973BC7F5DEA84FF5B18C25D2936B3B30168B59F7C9C8189B020C376ED24A43AC"
    "1FFFD616FF9EB5";
constexpr const char* kReader = "FT SCR400 0";
constexpr const char* kPinBlock = "12345678FFFFFFFF";
constexpr const char* kTokenPin = "12345678";

template <typename F>
F* Export(HMODULE module, const char* name) {
  return reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::string Missing(const char* library) { return std::string("an export of ") + library + " is missing"; }

bool FileHasBytes(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::file_size(path, error) > 0 && !error;
}

void RemoveFile(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// Both clients' getter of the taxpayer number: empty, or what went wrong.
std::string TaxpayerNumber(int(__stdcall* get)(char*, int*), const char* name, std::string& number) {
  char text[64] = {};
  int length = sizeof text;
  if (get(text, &length) != 1 || length == 0) return std::string(name) + " gave no taxpayer number";
  number = text;
  return {};
}

// --- Cardmoss: the upload package through the message dialogue ---

struct TCardMessage {
  WPARAM Event;
  LPARAM Value;
  std::string Text;
};
std::vector<TCardMessage> gCardMessages;

LRESULT CALLBACK CardHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != CARDMOSS_MESSAGE) return DefWindowProcW(window, message, wParam, lParam);
  // The texts live in the library's one buffer: copied now.
  TCardMessage seen{wParam, lParam, {}};
  if (wParam == CARDMOSS_ERROR || wParam == CARDMOSS_CHALLENGE) seen.Text = reinterpret_cast<const char*>(lParam);
  gCardMessages.push_back(seen);
  return 0;
}

HWND CardHostWindow() {
  static HWND window = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CardHostProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"GuestCardHost";
    RegisterClassW(&windowClass);
    return CreateWindowW(L"GuestCardHost", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                         windowClass.hInstance, nullptr);
  }();
  return window;
}

// Answers the PIN and challenge requests until the library asks nothing
// more; the last message is returned.
std::optional<TCardMessage> CardDialogue(HMODULE library) {
  auto* setVerifyData = Export<void __stdcall(const char*)>(library, "setVerifyData");
  auto* setAuthenData = Export<void __stdcall(const char*)>(library, "setAuthenData");
  auto* authenticate =
      Export<int __stdcall(const char*, int, int, char*)>(GetModuleHandleW(L"SCR400.dll"), "SimCardAuthenticate");
  std::optional<TCardMessage> last;
  int challenges = 0;
  for (bool more = true; more;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    const std::vector<TCardMessage> posted = std::move(gCardMessages);
    gCardMessages.clear();
    more = false;
    for (const TCardMessage& m : posted) {
      last = m;
      if (m.Event == CARDMOSS_PIN_REQUEST) {
        setVerifyData(kPinBlock);
        more = true;
      } else if (m.Event == CARDMOSS_CHALLENGE && authenticate) {
        // The host's key for each directory; here the stand-in card's.
        const bool second = challenges++ > 0;
        char answer[17] = {};
        authenticate(m.Text.c_str(), second ? 0x3F02 : 0x3F01, second ? 0x25 : 0x3D, answer);
        setAuthenData(answer);
        more = true;
      }
    }
  }
  return last;
}

// --- Pagewick: the viewer is closed once its pages are in ---

struct TViewerWatch {
  HANDLE Done = nullptr;
  bool Loaded = false;
  std::wstring StatusText;
};

// The viewer of this process: programs of other hosts may show theirs on
// the same desktop.
HWND OwnViewer() {
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, L"PagewickViewerForm", nullptr)) != nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) return window;
  }
  return nullptr;
}

DWORD WINAPI CloseViewerWhenLoaded(void* parameter) {
  auto& watch = *static_cast<TViewerWatch*>(parameter);
  for (int i = 0; i < 600 && WaitForSingleObject(watch.Done, 50) == WAIT_TIMEOUT; ++i) {
    HWND viewer = OwnViewer();
    if (!viewer || !IsWindowVisible(viewer)) continue;
    // The load loop writes the file's name in the second panel when every
    // page is in.
    HWND status = FindWindowExW(viewer, nullptr, STATUSCLASSNAMEW, nullptr);
    wchar_t text[512] = {};
    if (status) SendMessageW(status, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(text));
    if (!text[0]) continue;
    watch.Loaded = true;
    watch.StatusText = text;
    PostMessageW(viewer, WM_CLOSE, 0, 0);
    return 0;
  }
  // Not loaded in 30 s: closed anyway, so that the host goes on.
  if (HWND viewer = OwnViewer()) PostMessageW(viewer, WM_CLOSE, 0, 0);
  return 1;
}

// The simulated disk stands in for the device until the library is gone;
// the library itself is the shipped file, its device calls routed here.
std::unique_ptr<tax_disk::TSimulatedTaxDisk> gDisk;

}  // namespace

std::string AnsiPath(const std::filesystem::path& path) {
  const std::wstring wide = path.wstring();
  BOOL lossy = FALSE;
  const int size =
      WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), text.data(), size, nullptr, &lossy);
  return lossy ? std::string() : text;
}

std::string UseCardmoss(HMODULE library, const std::filesystem::path& folder) {
  auto* setFormHandle = Export<void __stdcall(HWND)>(library, "setFormHandle");
  auto* isCardConnected = Export<int __stdcall(const char*, const char*)>(library, "isCardConnected");
  auto* startGenData = Export<void __stdcall(const char*, const char*, const char*)>(library, "startGenData");
  auto* getNsrsbh = Export<int __stdcall(char*, int*)>(library, "getNsrsbh");
  auto* freeObjects = Export<void __stdcall()>(library, "freeObjects");
  if (!setFormHandle || !isCardConnected || !startGenData || !getNsrsbh || !freeObjects ||
      !Export<void __stdcall(const char*)>(library, "setVerifyData") ||
      !Export<void __stdcall(const char*)>(library, "setAuthenData"))
    return Missing("Cardmoss");
  setFormHandle(CardHostWindow());
  std::string failure;
  if (const int connected = isCardConnected(kReader, kReader); connected != 0)
    failure = "isCardConnected answered " + std::to_string(connected);
  CardDialogue(library);
  const std::filesystem::path package = folder / L"上传 数据.pkg";
  RemoveFile(package);
  if (failure.empty()) {
    startGenData(kReader, AnsiPath(package).c_str(), kCardServerModulus);
    const auto last = CardDialogue(library);
    if (!last || last->Event != CARDMOSS_PACKAGE_DONE || last->Value <= 0)
      failure = "startGenData did not end with its package" + (last && !last->Text.empty() ? ": " + last->Text : "");
    else if (!FileHasBytes(package))
      failure = "startGenData reported a package that is not in the folder";
  }
  std::string number;
  if (failure.empty()) failure = TaxpayerNumber(getNsrsbh, "getNsrsbh", number);
  // The card's contents are kept beside the host as well.
  if (failure.empty() && !FileHasBytes(folder / "cardData" / (number + ".xml")))
    failure = "startGenData kept no copy of the card in cardData";
  freeObjects();
  RemoveFile(package);
  return failure;
}

std::string UseDrivemoss(HMODULE library, const std::filesystem::path& folder) {
  auto* startGenDiskData = Export<int __stdcall(const char*, const char*, const char*)>(library, "startGenDiskData");
  auto* getDiskNsrsbh = Export<int __stdcall(char*, int*)>(library, "getDiskNsrsbh");
  if (!startGenDiskData || !getDiskNsrsbh) return Missing("Drivemoss");
  gDisk = std::make_unique<tax_disk::TSimulatedTaxDisk>();
  if (const auto unpatched = tax_disk::RouteDiskCallsToSimulation(library, *gDisk); !unpatched.empty())
    return "the disk calls could not be routed: " + unpatched.front();
  const std::filesystem::path package = folder / L"税盘 数据.pkg";
  RemoveFile(package);
  std::string failure;
  if (const int result = startGenDiskData("", AnsiPath(package).c_str(), kDiskServerModulus); result != 1)
    failure = "startGenDiskData answered " + std::to_string(result);
  else if (!FileHasBytes(package))
    failure = "startGenDiskData wrote no package";
  std::string number;
  if (failure.empty()) failure = TaxpayerNumber(getDiskNsrsbh, "getDiskNsrsbh", number);
  RemoveFile(package);
  return failure;
}

std::string UseSealmoor(HMODULE library, const std::filesystem::path& folder) {
  auto* getCert = Export<int __stdcall(const char*, char**, char**, char**)>(library, "GetUserCertHexStr");
  auto* decrypt = Export<int __stdcall(const char*, const char*, char**)>(library, "DecryptHexStr");
  auto* setDebug = Export<int __stdcall(int, const char*)>(library, "SetDebug");
  if (!getCert || !decrypt || !setDebug) return Missing("Sealmoor");
  char* certificate = nullptr;
  char* subject = nullptr;
  char* serial = nullptr;
  if (const int result = getCert(kTokenPin, &certificate, &subject, &serial); result != 1)
    return "GetUserCertHexStr answered " + std::to_string(result);
  const auto message = platform::ReadFileBytes(folder / "sealed_for_token.der");
  if (!message) return "sealed_for_token.der is missing";
  const std::string hex = base::BytesToHex(*message);
  // The debug log goes to a file of the host's folder, too.
  const std::filesystem::path log = folder / L"调试 日志.log";
  RemoveFile(log);
  setDebug(1, AnsiPath(log).c_str());
  char* plain = nullptr;
  const int result = decrypt(kTokenPin, hex.c_str(), &plain);
  setDebug(0, "");
  const bool logged = FileHasBytes(log);
  RemoveFile(log);
  if (result != 1) return "DecryptHexStr answered " + std::to_string(result);
  if (!plain || !*plain) return "DecryptHexStr gave no text";
  return logged ? std::string() : "SetDebug's log file was not written";
}

std::string UseScanwort(HMODULE library, const std::filesystem::path& folder) {
  auto* init = Export<int __stdcall()>(library, "VAT_Init");
  auto* uninit = Export<int __stdcall()>(library, "VAT_UnInit");
  auto* recognize = Export<int __stdcall(const wchar_t*, int, wchar_t*, wchar_t*)>(library, "VAT_RecognizeImage");
  if (!init || !uninit || !recognize) return Missing("Scanwort");
  std::string failure;
  if (const int result = init(); result != 0) failure = "VAT_Init answered " + std::to_string(result);
  std::vector<wchar_t> result(1201), extra(836);
  const std::wstring page = (folder / L"invoice.png").wstring();
  if (failure.empty()) {
    if (const int code = recognize(page.c_str(), 0, result.data(), extra.data()); code != 0)
      failure = "VAT_RecognizeImage answered " + std::to_string(code);
    else if (result[0] == 0)
      failure = "VAT_RecognizeImage read no invoice code";
  }
  uninit();
  return failure;
}

std::string UsePagewick(HMODULE library, const std::filesystem::path& folder) {
  auto* viewPdf = Export<int __stdcall(const char*, int, const char*)>(library, "ViewPDF");
  if (!viewPdf) return Missing("Pagewick");
  const std::string file = AnsiPath(folder / L"invoice.pdf");
  if (file.empty()) return "the folder's path has no form in the system code page";
  TViewerWatch watch;
  watch.Done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE closer = CreateThread(nullptr, 0, CloseViewerWhenLoaded, &watch, 0, nullptr);
  const int result = viewPdf(file.c_str(), 0, "\xb5\xe7\xd7\xd3\xb7\xa2\xc6\xb1");  // "电子发票" in GBK
  SetEvent(watch.Done);
  WaitForSingleObject(closer, INFINITE);
  CloseHandle(closer);
  CloseHandle(watch.Done);
  if (result != 1) return "ViewPDF answered " + std::to_string(result);
  if (!watch.Loaded) return "the viewer did not show the file's pages";
  return {};
}

std::string CheckAfterUnload() {
  const int open = gDisk ? gDisk->OpenHandles : 0;
  gDisk.reset();
  if (open != 0) return "Drivemoss left " + std::to_string(open) + " disk handles open";
  if (const int lists = tax_disk::OpenDeviceLists(); lists != 0)
    return "Drivemoss left " + std::to_string(lists) + " device lists open";
  return {};
}

}  // namespace guest
