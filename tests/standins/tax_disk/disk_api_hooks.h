#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/standins/tax_disk/simulated_tax_disk.h"

namespace tax_disk {

// Routes a loaded module's Setup API, CreateFileA, DeviceIoControl and
// CloseHandle calls to the simulated disk; calls about other files and
// handles go on to Windows. Answers the functions it could not patch.
std::vector<std::string> RouteDiskCallsToSimulation(HMODULE module, TSimulatedTaxDisk& disk);

// Device-information lists made and not yet destroyed.
int OpenDeviceLists();

}  // namespace tax_disk
