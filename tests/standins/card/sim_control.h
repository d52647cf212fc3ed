#pragma once

#include "tests/standins/card/sim_card.h"

// The one simulated card of a stand-in DLL, and the calls through which a
// test host sets it up and reads its trace. The card starts as the default
// script's.
namespace standins {

TSimCard& TheCard();

// The exit code of a process that called a reader function while it was
// ending, when the real reader libraries may be detached already.
inline constexpr unsigned kCalledWhileEnding = 70;
// Ends the process at once with kCalledWhileEnding when it is ending; every
// reader function of the stand-ins calls it first.
void RefuseWhileEnding();

}  // namespace standins

extern "C" {
// Replaces the card with a scripted one (sim_card.h); 0, or -1 for a script
// it can't read.
int __stdcall SimCardLoad(const char* script);
// The trace lines joined by "\n", cut to size - 1 bytes; answers the full
// length.
int __stdcall SimCardTrace(char* buffer, int size);
// The authentication answer to a challenge with a directory's key, 16
// hexadecimal characters and a zero.
int __stdcall SimCardAuthenticate(const char* challenge, int directory, int kid, char* answer);
// The records of a record file joined by ",".
int __stdcall SimCardRecords(int directory, int sfi, char* buffer, int size);
}
