/*
 * Wraps zlib for whole buffers: compression throws on failure, while decompression returns
 * whatever bytes it could recover.
 */
#include "pdf/paint/flate.h"

#include <zlib.h>

#include <stdexcept>

namespace pdf::paint {

std::vector<std::uint8_t> FlateCompress(std::span<const std::uint8_t> data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("deflate failed");
  // compress2 has set size to the bytes really written, which is at most the bound.
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> FlateDecompress(std::span<const std::uint8_t> data, std::size_t limit) {
  std::vector<std::uint8_t> out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return out;
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  std::uint8_t chunk[16384];
  int status = Z_OK;
  while (status == Z_OK && out.size() < limit) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    std::size_t produced = sizeof chunk - z.avail_out;
    // Appending before the status is tested keeps the bytes that precede an error. With a limit of
    // 20000, a second full chunk adds only 3616 bytes.
    out.insert(out.end(), chunk, chunk + std::min(produced, limit - out.size()));
    // The input has run out; without this break the next line would keep the loop going forever.
    if (status == Z_BUF_ERROR && produced == 0) break;
    if (status == Z_BUF_ERROR) status = Z_OK;
  }
  inflateEnd(&z);
  return out;
}

}  // namespace pdf::paint
