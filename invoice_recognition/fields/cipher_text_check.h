#pragma once
#include <string_view>

namespace invoice_recognition {

// The printed cipher text's own checksums over the 16 symbols 0-9 + - * / < >.
bool CheckCipherText(std::string_view text);
bool ByteSumCheck(std::string_view text);
bool FlagBit(std::string_view text);

}  // namespace invoice_recognition
