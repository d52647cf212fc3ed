// Renders every PDF file of a folder through the whole renderer, each in a
// process of its own with a time limit, and reports the files that crash
// the renderer, let an exception escape or hang it:
//   render_mutants FOLDER [SECONDS] [DPI] [PAGES]
// defaults 60 s a file, 72 dpi, the first 4 pages. Exits 0 when no file
// crashed or hung. `render_mutants --render FILE DPI PAGES` is one child.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/paint/memory_stream.h"
#include "pdf/render/standard_extensions.h"
#include "pdf/render/toolkit.h"
#include "tests/support/ran_to_end.h"

namespace {

// What a child's exit code says.
constexpr DWORD kRendered = 0;
constexpr DWORD kNotLoaded = 1;
constexpr DWORD kThrew = 3;

DWORD RenderOne(const std::filesystem::path& file, int dpi, int pages) {
  try {
    pdf::render::TPDFToolkitCore toolkit;
    toolkit.Extensions = pdf::render::StandardExtensions();
    if (toolkit.OpenFile(file, u"") != 1) return kNotLoaded;
    const int last = std::min(toolkit.CountPages(), pages);
    for (int page = 1; page <= last; ++page) {
      pdf::paint::TMemoryStream stream;
      toolkit.RenderPageImage(dpi, page, stream);
    }
    return kRendered;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "exception: %s\n", error.what());
    return kThrew;
  }
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// What a child's run says: its exit code, WAIT_TIMEOUT when it did not end
// in time (it is ended then), or the system's error when it did not start.
struct TChildResult {
  bool Started = false;
  DWORD Code = 0;
};

TChildResult RenderInChild(const std::filesystem::path& file, int seconds, int dpi, int pages) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = Quoted(self) + L" --render " + Quoted(file.wstring()) + L" " + std::to_wstring(dpi) + L" " +
                         std::to_wstring(pages);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return {false, GetLastError()};
  DWORD code = WAIT_TIMEOUT;
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(seconds) * 1000) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &code);
  else
    TerminateProcess(process.hProcess, 9);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {true, code};
}

std::string Narrow(const std::filesystem::path& path) {
  const std::wstring wide = path.wstring();
  return std::string(wide.begin(), wide.end());
}

int Run(const std::filesystem::path& folder, int seconds, int dpi, int pages) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  int rendered = 0, refused = 0, faults = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& file : files) {
    const TChildResult child = RenderInChild(file, seconds, dpi, pages);
    const DWORD code = child.Code;
    if (child.Started && code == kRendered) {
      ++rendered;
    } else if (child.Started && code == kNotLoaded) {
      ++refused;
    } else {
      ++faults;
      char what[48];
      if (!child.Started)
        std::snprintf(what, sizeof what, "not started, error %lu", static_cast<unsigned long>(code));
      else if (code == WAIT_TIMEOUT)
        std::snprintf(what, sizeof what, "hangs");
      else if (code == kThrew)
        std::snprintf(what, sizeof what, "an exception escaped");
      else
        std::snprintf(what, sizeof what, "crashed, exit code 0x%08lX", static_cast<unsigned long>(code));
      std::printf("%s: %s\n", Narrow(file.filename()).c_str(), what);
      std::fflush(stdout);
    }
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu files in %.0f s: %d rendered, %d refused as damaged, %d crashed, hung or did not start\n",
              files.size(), elapsed, rendered, refused, faults);
  return faults == 0 ? 0 : 1;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc == 5 && std::wstring(argv[1]) == L"--render")
    return static_cast<int>(RenderOne(argv[2], _wtoi(argv[3]), _wtoi(argv[4])));
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "usage: render_mutants FOLDER [SECONDS] [DPI] [PAGES]\n");
    return 2;
  }
  // A crash shows as the child's exit code, not as a dialogue that waits.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  test_support::TRanToEnd end;
  const int result =
      Run(argv[1], argc > 2 ? _wtoi(argv[2]) : 60, argc > 3 ? _wtoi(argv[3]) : 72, argc > 4 ? _wtoi(argv[4]) : 4);
  end.Reached();
  return result;
}
