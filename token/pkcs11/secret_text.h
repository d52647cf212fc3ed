#pragma once

#include <string>

namespace token::pkcs11 {

// Overwrites a secret's characters with zeros, through a volatile pointer so
// that the stores stay, and empties it.
inline void WipeText(std::string& text) {
  volatile char* at = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) at[i] = 0;
  text.clear();
}

}  // namespace token::pkcs11
