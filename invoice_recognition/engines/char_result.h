#pragma once
#include <cstdint>

namespace invoice_recognition {

// One recognised character as the outside recognisers fill it (60 bytes;
// the layout is shared with them).
struct CharResult {
  std::uint16_t code[11] = {};    // first output area; code[0] is the character
  std::uint16_t scores[11] = {};  // second output area; scores[0] / scores[1] give the confidence
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};
static_assert(sizeof(CharResult) == 60);

// What a failed recognition call leaves in a record.
constexpr std::uint16_t kFailedCode = 0x0A0D;
constexpr std::uint16_t kFailedScore = 0xFFFF;

// 1 - s0 / s1 in floating point; a zeroed record has confidence 0.
double Confidence(const CharResult& record);

}  // namespace invoice_recognition
