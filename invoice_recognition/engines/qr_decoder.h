#pragma once
#include <cstdint>
#include <span>

#include "invoice_recognition/image/mimage.h"

namespace invoice_recognition {

// Decodes a QR code from 8-bit pixels without row padding into text: a
// zero-terminated 8-bit string, copied only when it is shorter than the
// buffer with its zero, else left empty (still a success). 0 success, -1 no
// pixels, -2 no code found or read, -3 illegal argument (no area, or more
// than 64 M pixels), -4 the decoder could not be set up, -5 any other
// exception (out of memory). On success symbol, when given, receives the
// code's bounding box in the pixels (right and bottom exclusive). The
// decoder behind it, quirc, is known only to qr_decoder.cpp.
int DecodeQrCode(int height, int width, const std::uint8_t* pixels, std::span<char> text, Box* symbol = nullptr);

}  // namespace invoice_recognition
