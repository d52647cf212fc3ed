#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace invoice_recognition {

// The caller's result buffer: UTF-16 slots, one character a position.
constexpr std::size_t kResultLength = 1201;
constexpr std::size_t kExtraLength = 836;
constexpr std::size_t kStatusIndex = 1200;
constexpr std::size_t kMarkFlagIndex = 834;

struct TSlot {
  std::size_t first;
  std::size_t width;
};
// By field record: cipher, code, number, date, machine, tax ids, amount, tax, total.
constexpr std::array<TSlot, 10> kFieldSlots = {{
    {176, 1024},
    {0, 16},
    {16, 16},
    {32, 16},
    {160, 16},
    {48, 32},
    {80, 32},
    {128, 16},
    {144, 16},
    {112, 16},
}};

// The values read from the QR code, 8-bit texts cut to 15 characters.
struct QrInvoiceInfo {
  char code[16] = {};
  char number[16] = {};
  char date[16] = {};
  char amount[16] = {};
  char reserved[16] = {};
};
static_assert(sizeof(QrInvoiceInfo) == 80);

}  // namespace invoice_recognition
