#pragma once

#include <ctime>

namespace card_common {

// The broken-down local time of a moment (now by default).
inline std::tm LocalTime(std::time_t moment = std::time(nullptr)) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &moment);
#else
  localtime_r(&moment, &local);
#endif
  return local;
}

}  // namespace card_common
