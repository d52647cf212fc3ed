#pragma once
// The stand-in recognisers' character features, 288 values a glyph. The
// model generator (tools/make-character-models) computes the same values in
// Python; the two must stay in step.
#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace ocr_standins {

constexpr int kFeatureCount = 288;
constexpr int kGrid = 16;
constexpr int kSamples = 4;     // per cell and direction
constexpr int kInkLevel = 128;  // gray below this is ink
constexpr std::size_t kRecordValues = 289;

using TFeatures = std::array<std::int16_t, kFeatureCount>;

// ink(x, y) for x in [0, width), y in [0, height). False when there is no ink.
bool ComputeFeatures(int width, int height, const std::function<bool(int, int)>& ink, TFeatures& features);

struct TMatch {
  std::uint16_t label = 0;
  std::uint32_t distance = 0;       // to the nearest record
  std::uint32_t otherDistance = 0;  // to the nearest record of another label
};

// Nearest record of a model (records of 288 features and a label, 16-bit
// little-endian), among the labels that accept() lets through.
bool NearestRecord(std::span<const std::uint8_t> model, const TFeatures& features,
                   const std::function<bool(std::uint16_t)>& accept, TMatch& match);

// The two score words: the distances scaled into 16 bits.
void WriteScores(const TMatch& match, std::uint16_t* scores);

}  // namespace ocr_standins
