#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace guest {

// What the process holds. A figure that can't be measured here is -1.
struct TProcessFigures {
  std::size_t PrivateBytes = 0;  // committed private memory
  std::size_t WorkingSet = 0;
  long Handles = -1;                          // kernel handles
  std::map<std::string, long> HandlesByType;  // "Event", "Thread", "File"...
  long GdiObjects = -1;                       // GDI objects owned by the process
  long UserObjects = -1;                      // USER objects; windows where the count of all is not to be had
};

TProcessFigures MeasureProcess();

}  // namespace guest
