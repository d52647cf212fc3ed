// A host that treats the five libraries as the invoicing application does,
// many times over in one process: loads them all from its own folder, uses
// each on the stand-in devices and files there, unloads them, and checks
// that every library is really gone and that nothing grows from one round
// to the next: memory, kernel handles, GDI and USER objects.
//
//   guest_host [ROUNDS [LIBRARY...]]     (default 100 rounds, all five)
//
// Run it from a folder whose path holds Chinese characters and blanks: each
// export that takes a path is given one inside it.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "tests/guest/dll_uses.h"
#include "tests/guest/process_figures.h"
#include "tests/support/ran_to_end.h"

namespace {

std::string Count(long value) { return value < 0 ? std::string("n/a") : std::to_string(value); }

void Print(const char* when, const guest::TProcessFigures& f) {
  std::printf("%-18s private %7.1f MB  working set %7.1f MB  handles %5s  GDI %5s  USER %5s\n", when,
              f.PrivateBytes / 1048576.0, f.WorkingSet / 1048576.0, Count(f.Handles).c_str(),
              Count(f.GdiObjects).c_str(), Count(f.UserObjects).c_str());
  std::fflush(stdout);
}

// A leaked page or picture is megabytes a round. Below this the heap's own
// slack and what the token's cryptography keeps per load (some 170 KB a
// round, not yet explained) stay unnoticed.
constexpr long long kMemorySlackPerRound = 256 * 1024;
constexpr long kObjectSlack = 2;

struct TLibraryUse {
  const wchar_t* Name;
  std::string (*Use)(HMODULE, const std::filesystem::path&);
};
constexpr TLibraryUse kLibraries[] = {
    {L"Cardmoss.dll", guest::UseCardmoss}, {L"Drivemoss.dll", guest::UseDrivemoss},
    {L"Sealmoor.dll", guest::UseSealmoor}, {L"Scanwort.dll", guest::UseScanwort},
    {L"Pagewick.dll", guest::UsePagewick},
};

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

// One round: all five loaded, each used, all unloaded. Every fault is
// printed; the answer says whether there was none.
bool Round(const std::filesystem::path& folder, int round, const std::vector<const TLibraryUse*>& libraries) {
  bool ok = true;
  const auto fail = [&](const std::string& what) {
    std::printf("\nround %d: %s\n", round, what.c_str());
    ok = false;
  };
  std::vector<HMODULE> loaded;
  for (const TLibraryUse* library : libraries) {
    HMODULE module = LoadLibraryW((folder / library->Name).c_str());
    if (!module) fail(Narrow(library->Name) + " did not load, error " + std::to_string(GetLastError()));
    loaded.push_back(module);
  }
  // Each step is shown before it runs, so that a log ends where a host
  // would have died.
  std::printf("round %d:", round);
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    if (!loaded[i]) continue;
    std::printf(" %s", Narrow(libraries[i]->Name).c_str());
    std::fflush(stdout);
    try {
      if (const std::string failure = libraries[i]->Use(loaded[i], folder); !failure.empty())
        fail(Narrow(libraries[i]->Name) + ": " + failure);
    } catch (const std::exception& error) {
      fail(Narrow(libraries[i]->Name) + ": the host's own step failed: " + error.what());
    }
  }
  std::printf(", unloading\n");
  std::fflush(stdout);
  for (HMODULE module : loaded)
    if (module) FreeLibrary(module);
  for (const TLibraryUse* library : libraries)
    if (GetModuleHandleW(library->Name)) fail(Narrow(library->Name) + " is still loaded after FreeLibrary");
  if (const std::string failure = guest::CheckAfterUnload(); !failure.empty()) fail(failure);
  return ok;
}

// Objects that stay behind each time a module is unloaded, through no code
// of ours; they are shown, not counted as growth.
struct TKnownResidue {
  const char* Type;
  const char* Why;
};
constexpr TKnownResidue kKnownResidue[] = {
    {"Semaphore", "a module's threads library keeps the two semaphores of its key lock once one was made"},
    {"Mutant", "Wine's print spooler opens a named mutex each time it is loaded"},
};

// Growth over the rounds after the first ones: a leak of one object a round
// shows as the number of rounds, of one buffer as its size times as many.
bool Grows(const guest::TProcessFigures& settled, const guest::TProcessFigures& last, int span) {
  const long long memory = static_cast<long long>(last.PrivateBytes) - static_cast<long long>(settled.PrivateBytes);
  std::printf("growth over %d rounds: private %+lld KB", span, memory / 1024);
  bool ok = memory <= span * kMemorySlackPerRound;
  const struct {
    const char* Name;
    long Settled, Last;
  } counts[] = {{"handles", settled.Handles, last.Handles},
                {"GDI", settled.GdiObjects, last.GdiObjects},
                {"USER", settled.UserObjects, last.UserObjects}};
  for (const auto& count : counts)
    if (count.Settled >= 0 && count.Last >= 0) std::printf(", %s %+ld", count.Name, count.Last - count.Settled);
  ok = ok && last.GdiObjects - settled.GdiObjects <= kObjectSlack &&
       last.UserObjects - settled.UserObjects <= kObjectSlack;
  std::printf("\n");
  for (const auto& [type, number] : last.HandlesByType) {
    const auto before = settled.HandlesByType.find(type);
    const long growth = number - (before == settled.HandlesByType.end() ? 0 : before->second);
    if (growth == 0) continue;
    const TKnownResidue* known = nullptr;
    for (const TKnownResidue& residue : kKnownResidue)
      if (type == residue.Type) known = &residue;
    std::printf("  %-12s %+ld%s%s\n", type.c_str(), growth, known ? ": " : "", known ? known->Why : "");
    if (!known && growth > kObjectSlack) ok = false;
  }
  if (!ok) std::printf("the process grows from round to round\n");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  test_support::TRanToEnd end;
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
  std::vector<const TLibraryUse*> libraries;
  for (const TLibraryUse& library : kLibraries) {
    const std::string name = Narrow(library.Name);
    bool chosen = argc <= 2;
    for (int i = 2; i < argc; ++i) chosen = chosen || name.starts_with(argv[i]);
    if (chosen) libraries.push_back(&library);
  }
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  const std::filesystem::path folder = std::filesystem::path(program).parent_path();
  const std::wstring name = folder.wstring();
  const bool wide = std::any_of(name.begin(), name.end(), [](wchar_t c) { return c > 0x7F; });
  const bool blank = name.find(L' ') != std::wstring::npos;
  std::printf("host folder: %s (%s Chinese characters, %s blanks)\n", platform::Utf16ToUtf8(folder.u16string()).c_str(),
              wide ? "with" : "without", blank ? "with" : "without");
  SetCurrentDirectoryW(folder.c_str());

  // The configuration that the card library asks for, as the demo writes it.
  if (!std::filesystem::exists(folder / "code.cfg")) std::ofstream(folder / "code.cfg") << "9000\r\n6A83\r\n";
  if (!std::filesystem::exists(folder / "comport.ini"))
    std::ofstream(folder / "comport.ini") << "[LogInfo]\r\nhaslog=1\r\n";

  // The first rounds load what stays for the process (system libraries,
  // fonts, the C runtime's pools); growth is counted from the tenth on.
  constexpr int kSettled = 10;
  bool ok = true;
  guest::TProcessFigures settled{}, last{};
  Print("before", guest::MeasureProcess());
  for (int round = 1; round <= rounds; ++round) {
    ok = Round(folder, round, libraries) && ok;
    if (round != 1 && round != kSettled && round != rounds) continue;
    last = guest::MeasureProcess();
    Print(("after round " + std::to_string(round)).c_str(), last);
    if (round == kSettled) settled = last;
  }
  if (rounds > kSettled) ok = Grows(settled, last, rounds - kSettled) && ok;
  std::printf("%s\n", ok ? "every round passed" : "FAILED");
  end.Reached();
  return ok ? 0 : 1;
}
