#include "card_common/result_copy.h"

#include <cstring>
#include <string>

namespace card_common {
namespace {

// "未取到相应的内容" and "分配的内存过小" in GBK.
constexpr char kNoContent[] = "\xCE\xB4\xC8\xA1\xB5\xBD\xCF\xE0\xD3\xA6\xB5\xC4\xC4\xDA\xC8\xDD";
constexpr char kBufferTooSmall[] = "\xB7\xD6\xC5\xE4\xB5\xC4\xC4\xDA\xB4\xE6\xB9\xFD\xD0\xA1";

}  // namespace

int CopyResultToBuffer(std::string_view value, char* buffer, int* length) {
  if (!length) return -1;
  const int size = *length;
  if (!buffer || size < 1) {
    *length = 0;
    return -1;
  }
  std::string_view output;
  int result = -1;
  const auto cut = [size](std::string_view message) {
    return message.substr(0, std::min(message.size(), static_cast<std::size_t>(size - 1)));
  };
  if (value.empty()) {
    output = cut(kNoContent);
  } else if (value.size() < static_cast<std::size_t>(size)) {
    output = value;
    result = 1;
  } else {
    output = cut(kBufferTooSmall);
  }
  std::memcpy(buffer, output.data(), output.size());
  buffer[output.size()] = '\0';
  *length = static_cast<int>(output.size());
  return result;
}

}  // namespace card_common
