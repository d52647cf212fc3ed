#include "tests/guest/process_figures.h"

#include <windows.h>
#include <psapi.h>
#include <winternl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace guest {

namespace {

// Committed private pages, counted region by region: the system's own
// figure (PrivateUsage) is not filled in everywhere.
std::size_t CommittedPrivateBytes() {
  std::size_t total = 0;
  MEMORY_BASIC_INFORMATION region{};
  std::uintptr_t address = 0;
  while (VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;  // the top of the address space
    address = next;
  }
  return total;
}

std::string TypeName(HANDLE handle) {
  alignas(8) unsigned char buffer[512];
  ULONG length = 0;
  if (NtQueryObject(handle, ObjectTypeInformation, buffer, sizeof buffer, &length) != 0) return "?";
  const auto& name = reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(buffer)->TypeName;
  std::string text;
  for (USHORT i = 0; i < name.Length / 2; ++i) text.push_back(static_cast<char>(name.Buffer[i]));
  return text;
}

// Kernel handles by the type of their object: the values that name an open
// object (handles are multiples of four). The system's own count is kept
// where it is filled in.
void CountKernelHandles(TProcessFigures& figures) {
  long open = 0;
  DWORD flags = 0;
  for (std::uintptr_t value = 4; value < 0x40000; value += 4) {
    const auto handle = reinterpret_cast<HANDLE>(value);
    if (!GetHandleInformation(handle, &flags)) continue;
    ++open;
    ++figures.HandlesByType[TypeName(handle)];
  }
  DWORD count = 0;
  figures.Handles = GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0 ? static_cast<long>(count) : open;
}

// The process's GDI handle table as Wine shares it through the process
// environment block (entries of 24 bytes, a type byte at offset 14), used
// where GetGuiResources answers nothing.
long GdiTableEntries() {
#ifdef _WIN64
  return -1;
#else
  PROCESS_BASIC_INFORMATION basic{};
  if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0)
    return -1;
  const auto* peb = reinterpret_cast<const std::uint8_t*>(basic.PebBaseAddress);
  const auto* table = *reinterpret_cast<const std::uint8_t* const*>(peb + 0x94);  // GdiSharedHandleTable
  if (!table) return -1;
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(table, &region, sizeof region) != sizeof region || region.State != MEM_COMMIT) return -1;
  const std::size_t readable = static_cast<const std::uint8_t*>(region.BaseAddress) + region.RegionSize - table;
  constexpr std::size_t kEntrySize = 24, kTypeOffset = 14, kEntries = 0x10000;
  long used = 0;
  for (std::size_t i = 0; i < kEntries && (i + 1) * kEntrySize <= readable; ++i)
    if (table[i * kEntrySize + kTypeOffset] != 0) ++used;
  return used;
#endif
}

// The table count is trusted only when ten new brushes show as ten more.
long GdiObjects() {
  if (const DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); count > 0)
    return static_cast<long>(count);
  const long before = GdiTableEntries();
  if (before < 0) return -1;
  std::vector<HBRUSH> brushes;
  brushes.reserve(10);
  for (int i = 0; i < 10; ++i) brushes.push_back(CreateSolidBrush(RGB(i, 0, 0)));
  const long during = GdiTableEntries();
  for (HBRUSH brush : brushes) DeleteObject(brush);
  return during - before == 10 ? before : -1;
}

BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++*reinterpret_cast<long*>(count);
  return TRUE;
}

BOOL CALLBACK CountOwnWindow(HWND window, LPARAM count) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return TRUE;
  ++*reinterpret_cast<long*>(count);
  EnumChildWindows(window, CountChild, count);
  return TRUE;
}

long UserObjects() {
  if (const DWORD count = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS); count > 0)
    return static_cast<long>(count);
  long windows = 0;
  EnumWindows(CountOwnWindow, reinterpret_cast<LPARAM>(&windows));
  HWND message = nullptr;
  while ((message = FindWindowExW(HWND_MESSAGE, message, nullptr, nullptr)) != nullptr)
    CountOwnWindow(message, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

}  // namespace

TProcessFigures MeasureProcess() {
  TProcessFigures figures;
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
    figures.WorkingSet = memory.WorkingSetSize;
  figures.PrivateBytes = memory.PrivateUsage > 0 ? memory.PrivateUsage : CommittedPrivateBytes();
  CountKernelHandles(figures);
  figures.GdiObjects = GdiObjects();
  figures.UserObjects = UserObjects();
  return figures;
}

}  // namespace guest
