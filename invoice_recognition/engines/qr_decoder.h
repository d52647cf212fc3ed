#pragma once
#include <cstdint>
#include <span>

namespace invoice_recognition {

// Decodes a QR code from 8-bit pixels without row padding into text (a
// zero-terminated 8-bit string; left empty when the text does not fit).
// 0 success, -1 no pixels, -2 no code found or read, -3 illegal argument,
// -4 other decoder failure, -5 any other exception.
int DecodeQrCode(int height, int width, const std::uint8_t* pixels, std::span<char> text);

}  // namespace invoice_recognition
