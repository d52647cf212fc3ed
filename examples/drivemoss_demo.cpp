// Loads Drivemoss.dll as an invoicing host would and calls each export. No
// tax disk is attached here, so the library's device calls are routed to the
// simulated disk of the tests; the library itself is the shipped file.
#include <windows.h>

#include <cstdio>
#include <string>

#include "examples/console_text.h"
#include "platform/file.h"
#include "tests/standins/tax_disk/disk_api_hooks.h"

namespace {

// The public modulus of the test server key.
constexpr const char* kServerModulus =
    "EA6892FF4C9782AC54E3A21D6DFC64EB7C5334291935C78F809AF76FF79891F405A291F7A88427D9A35915DDD83FCF6DF6CE340D051CDB8F1F"
    "E2EAB768EC6227"
    "F0720D0444950835A315758ED5C57D4763ABADCD6B01AD187B973BC7F5DEA84FF5B18C25D2936B3B30168B59F7C9C8189B020C376ED24A43AC"
    "1FFFD616FF9EB5";

using TWorkflow = int(__stdcall*)(const char*, const char*, const char*);
using TGetter = int(__stdcall*)(char*, int*);

void Show(const char* name, TGetter getter) {
  char buffer[256];
  int length = sizeof buffer;
  const int result = getter(buffer, &length);
  std::printf("%s: %d \"%s\"\n", name, result, demo::Shown(buffer).c_str());
}

}  // namespace

int main() {
  demo::ShowUtf8();
  const HMODULE library = LoadLibraryA("Drivemoss.dll");
  if (!library) {
    std::printf("Drivemoss.dll did not load\n");
    return 1;
  }
  tax_disk::TSimulatedTaxDisk disk;
  if (!tax_disk::RouteDiskCallsToSimulation(library, disk).empty()) {
    std::printf("the library's device calls could not be routed to the simulated disk\n");
    return 1;
  }
  const auto symbol = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(library, name)); };
  const auto genDiskData = reinterpret_cast<TWorkflow>(symbol("startGenDiskData"));
  const auto updateCard = reinterpret_cast<TWorkflow>(symbol("startDiskUpdateCard"));
  const auto serialNo = reinterpret_cast<TGetter>(symbol("getDiskSerialNo"));
  const auto nsrsbh = reinterpret_cast<TGetter>(symbol("getDiskNsrsbh"));
  const auto digest = reinterpret_cast<TGetter>(symbol("getDiskDigestData"));
  if (!genDiskData || !updateCard || !serialNo || !nsrsbh || !digest) {
    std::printf("an export is missing\n");
    return 1;
  }

  Show("getDiskSerialNo", serialNo);
  Show("getDiskNsrsbh", nsrsbh);
  Show("getDiskDigestData before a read-out", digest);
  std::printf("startGenDiskData(disk.pkg): %d\n", genDiskData("", "disk.pkg", kServerModulus));
  Show("getDiskDigestData", digest);
  std::printf("commands sent:\n%s", disk.TraceText().c_str());

  if (const auto package = platform::ReadFileText("disk_update.pkg")) {
    disk.Trace.clear();
    std::printf("startDiskUpdateCard(disk_update.pkg): %d\n", updateCard("", package->c_str(), kServerModulus));
    std::printf("commands sent:\n%s", disk.TraceText().c_str());
  }
  disk.Paths.clear();
  std::printf("with the disk removed, startGenDiskData: %d\n", genDiskData("", "none.pkg", kServerModulus));
  FreeLibrary(library);
  std::printf("disk handles open after unloading: %d\n", disk.OpenHandles);
  return disk.OpenHandles == 0 ? 0 : 1;
}
