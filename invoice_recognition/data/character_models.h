#pragma once
#include <cstdint>
#include <span>

namespace invoice_recognition {

// The built-in character models handed whole to the nearest-neighbour
// recogniser: records of 288 features and a label, 16-bit little-endian.
constexpr std::size_t kModelRecordBytes = 578;

std::span<const std::uint8_t> StatusModel();
std::span<const std::uint8_t> MarkModel();
std::span<const std::uint8_t> TaxIdModel();
std::span<const std::uint8_t> AmountModel();
std::span<const std::uint8_t> NumberModel();
std::span<const std::uint8_t> DateModel();
std::span<const std::uint8_t> CipherModel();

}  // namespace invoice_recognition
