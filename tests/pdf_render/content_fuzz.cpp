// Content-stream tokens and operands from outside bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/render/content_tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  pdf::render::TContentTokenizer tokens(text);
  pdf::render::TOperandStack operands;
  // Starting from 0 holds the first token to the same rule as later ones: it must use up input.
  std::size_t last = 0;
  for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next()) {
    if (tokens.Position() <= last) __builtin_trap();  // every token moves on
    last = tokens.Position();
    operands.Push(token);
    // Tokens are pushed whatever their kind, so PopNumber also meets operands that aren't numbers.
    if (operands.Count() > 6) operands.PopNumber();
  }
  return 0;
}
