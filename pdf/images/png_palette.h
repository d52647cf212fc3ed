#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pdf/paint/color_manager.h"

namespace pdf::images {

// A palette entry as PNG stores it: red, green, blue.
using TPaletteEntry = std::array<std::uint8_t, 3>;

// A one-bit PNG (colour type 3) of packed rows, ceil(width / 8) bytes a row,
// bit 7 first, whose two palette entries are given.
std::vector<std::uint8_t> EncodeBilevelPng(std::span<const std::uint8_t> packedRows, int width, int height,
                                           const TPaletteEntry& entry0, const TPaletteEntry& entry1);

// A one-bit BMP file of the same rows, palette entry 0 black, 1 white.
std::vector<std::uint8_t> EncodeBilevelBmp(std::span<const std::uint8_t> packedRows, int width, int height);

enum class TPaletteCommand : std::uint8_t { Swap, SetTrans, Reset };

// The two colours that Reset writes back, saved by Swap and SetTrans.
struct TPaletteMemory {
  TPaletteEntry FResetEntry0{};
  TPaletteEntry FResetEntry1{};
};

// Recolours a two-entry PNG palette in place, so that a stencil mask encoded
// once draws in every fill colour:
// - Swap exchanges the two entries;
// - SetTrans paints the colour into the entry that is not black (entry 1
//   when entry 0 is black) and makes the other entry transparent through a
//   tRNS chunk, written over an existing one or inserted before the first IDAT;
// - Reset writes back the colours saved by the last Swap or SetTrans; the
//   tRNS chunk stays.
// The CRCs of the chunks touched are recomputed. A PNG without a palette of
// exactly two entries is left alone (false).
bool PatchPalette(std::vector<std::uint8_t>& png, TPaletteCommand command, paint::TColor colour,
                  TPaletteMemory& memory);

}  // namespace pdf::images
