#include "platform/random.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
// bcrypt.h needs the types of windows.h.
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace platform {

void RandomBytes(std::span<std::uint8_t> buffer) {
#ifdef _WIN32
  std::size_t done = 0;
  while (done < buffer.size()) {
    ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(buffer.size() - done, 1u << 20));
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, buffer.data() + done, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      throw std::runtime_error("the system random source failed");
    done += chunk;
  }
#else
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t got = ::getrandom(buffer.data() + done, buffer.size() - done, 0);
    if (got <= 0) throw std::runtime_error("the system random source failed");
    done += static_cast<std::size_t>(got);
  }
#endif
}

std::vector<std::uint8_t> RandomBytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  RandomBytes(bytes);
  return bytes;
}

std::uint32_t RandomInRange(std::uint32_t low, std::uint32_t high) {
  if (low >= high) return low;
  std::uint64_t span = std::uint64_t{high} - low + 1;
  // Rejection sampling keeps every value equally likely.
  std::uint64_t limit = (std::uint64_t{1} << 32) - (std::uint64_t{1} << 32) % span;
  for (;;) {
    std::uint8_t bytes[4];
    RandomBytes(bytes);
    std::uint64_t value = std::uint64_t{bytes[0]} | bytes[1] << 8 | bytes[2] << 16 | std::uint64_t{bytes[3]} << 24;
    if (value < limit) return static_cast<std::uint32_t>(low + value % span);
  }
}

}  // namespace platform
