#pragma once

#include <string>

namespace card_common {

// Shows an error message to the user: a message box on Windows, standard
// error elsewhere. Texts are 8-bit (GBK).
void ShowErrorBox(const std::string& caption, const std::string& text);

}  // namespace card_common
