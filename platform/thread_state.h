#pragma once

namespace platform {

// Gives back what the threads library of this module holds for the calling
// thread: on Windows a duplicated thread handle and an event, which it
// releases when a thread ends but not when the module is unloaded. Called
// from DllMain when FreeLibrary unloads the module. Once the module's static
// objects are gone, this runs once more and the C++ runtime's reserve for
// exceptions is freed as well; so a host that loads and unloads the module
// again and again gathers neither handles nor memory.
void ReleaseCallingThreadState() noexcept;

}  // namespace platform
