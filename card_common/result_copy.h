#pragma once

#include <string_view>

namespace card_common {

// Copies an 8-bit (GBK) value into the caller's buffer of *length bytes,
// zero-terminated, and sets *length to the bytes copied. An empty value, or
// one that needs the whole buffer, copies a short message instead, cut to
// fit, and answers -1; a copied value answers 1.
int CopyResultToBuffer(std::string_view value, char* buffer, int* length);

}  // namespace card_common
