#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Fills the buffer from the operating system's cryptographic random source.
// Raises std::runtime_error if the source fails: keys are never made from
// anything weaker.
void RandomBytes(std::span<std::uint8_t> buffer);
std::vector<std::uint8_t> RandomBytes(std::size_t count);
// A uniformly drawn value in [low, high].
std::uint32_t RandomInRange(std::uint32_t low, std::uint32_t high);

}  // namespace platform
