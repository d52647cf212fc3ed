#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "card_client/card_services.h"
#include "card_client/msg_generator.h"
#include "card_client/pcsc_api.h"
#include "card_client/scr400_api.h"

// The card client's Windows edge: the reader libraries bound at load, the
// vendor's companion program, the progress window and message posting.
namespace card_client {

// The smart card service, winscard.dll.
TPcscApi& SystemPcsc();
// The vendor reader library, SCR400.dll.
TScr400Api& VendorLibrary();
// Starts program in a console of its own and waits until it is idle.
std::unique_ptr<TCompanionLauncher> MakeCompanionLauncher(std::filesystem::path program);
// owner: the window to centre on (0 for the screen).
std::unique_ptr<TProgressView> MakeProgressWindow(std::function<std::uintptr_t()> owner);
// Posts with PostMessageA.
TPostFunction WindowPoster();
// Ends every process whose executable is named so, ignoring letter case;
// answers how many were ended.
int KillProcessByName(std::string_view name);

}  // namespace card_client
