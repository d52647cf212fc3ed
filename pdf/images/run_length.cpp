/*
 * Expands run-length data into a string in one pass, up to the end mark, the end of the input or
 * the size cap.
 */
#include "pdf/images/run_length.h"

#include <algorithm>

#include "pdf/reader/filters.h"

namespace pdf::images {

std::string RunLengthDecodeText(std::string_view data) {
  std::string out;
  std::size_t i = 0;
  while (i < data.size()) {
    int n = static_cast<std::uint8_t>(data[i++]);
    if (n == 128) break;
    if (n < 128) {
      std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n) + 1, data.size() - i);
      out.append(data, i, count);
      i += count;
    } else if (i < data.size()) {
      out.append(static_cast<std::size_t>(257 - n), data[i++]);
    }
    // Tested after each run, so the result passes the cap by at most one run, 128 bytes.
    if (out.size() > reader::kMaxDecodedSize) break;
  }
  return out;
}

}  // namespace pdf::images
