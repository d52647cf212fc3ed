/*
 * Inflates and deflates zlib streams in memory through zlib's streaming interface. Each of the two
 * text functions wraps its z_stream in an owner that ends it on every exit, then loops: supply
 * input when the last part is used up, enlarge the output when it is full, call zlib, and count
 * what was written. Running out of memory is caught and turned into an empty result. The predicted
 * variant chains inflation with the predictor step.
 */
#include <zlib.h>

#include <algorithm>
#include <new>

#include "pdf/reader/filters.h"

namespace pdf::reader {
namespace {

// Ends the zlib state only if it was set up. Copying is barred because zlib's internal state keeps
// a pointer back to its z_stream, so a copy could not be used or ended.
class TInflater {
 public:
  TInflater() { FReady = inflateInit(&FStream) == Z_OK; }
  ~TInflater() {
    if (FReady) inflateEnd(&FStream);
  }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
  bool Ready() const { return FReady; }
  z_stream& Stream() { return FStream; }

 private:
  z_stream FStream{};
  bool FReady = false;
};

class TDeflater {
 public:
  TDeflater() { FReady = deflateInit(&FStream, Z_DEFAULT_COMPRESSION) == Z_OK; }
  ~TDeflater() {
    if (FReady) deflateEnd(&FStream);
  }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;
  bool Ready() const { return FReady; }
  z_stream& Stream() { return FStream; }

 private:
  z_stream FStream{};
  bool FReady = false;
};

// zlib counts in 32-bit units; feed it at most this much at once.
constexpr std::size_t kChunk = std::size_t{1} << 30;

}  // namespace

std::string FlateDecompressText(std::string_view bytes) {
  if (bytes.empty()) return {};
  try {
    TInflater inflater;
    if (!inflater.Ready()) return {};
    z_stream& stream = inflater.Stream();
    std::string out;
    // Start near the input size and grow geometrically.
    std::size_t step = std::max<std::size_t>(((bytes.size() + 255) / 256) * 256, 4096);
    std::size_t used = 0;
    std::size_t fed = 0;
    while (true) {
      // For 5000 input bytes the buffer starts at 5120 and then doubles to 10240. A full buffer at
      // the size limit fails the whole call instead of giving partial output.
      if (used == out.size()) {
        if (out.size() >= kMaxDecodedSize) return {};
        std::size_t grow = std::max(step, out.size());
        out.resize(std::min(out.size() + grow, kMaxDecodedSize));
      }
      if (stream.avail_in == 0 && fed < bytes.size()) {
        std::size_t part = std::min(kChunk, bytes.size() - fed);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + fed));
        stream.avail_in = static_cast<uInt>(part);
        fed += part;
      }
      std::size_t room = std::min(kChunk, out.size() - used);
      stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
      stream.avail_out = static_cast<uInt>(room);
      int result = inflate(&stream, Z_NO_FLUSH);
      used += room - stream.avail_out;
      if (result == Z_STREAM_END || result == Z_DATA_ERROR) break;
      if (result == Z_BUF_ERROR) {
        // No progress possible: the input ended before the end marker.
        if (stream.avail_in == 0 && fed >= bytes.size()) break;
        if (stream.avail_out != 0) break;
        continue;
      }
      // Also covers a stream that asks for a preset dictionary, which gives nothing back.
      if (result != Z_OK) return {};
      // All input is consumed and zlib left room unused, so no output is pending: the stream was
      // cut off.
      if (stream.avail_in == 0 && fed >= bytes.size() && stream.avail_out != 0) break;
    }
    out.resize(used);
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string FlateCompressText(std::string_view bytes) {
  try {
    TDeflater deflater;
    if (!deflater.Ready()) return {};
    z_stream& stream = deflater.Stream();
    // The extra bytes keep the size above zero, so the doubling below makes room. The length is
    // capped because uLong has only 32 bits on some platforms.
    std::string out(deflateBound(&stream, static_cast<uLong>(std::min(bytes.size(), kChunk))) + 256, '\0');
    std::size_t used = 0;
    std::size_t fed = 0;
    int flush = Z_NO_FLUSH;
    while (true) {
      if (stream.avail_in == 0 && fed < bytes.size()) {
        std::size_t part = std::min(kChunk, bytes.size() - fed);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + fed));
        stream.avail_in = static_cast<uInt>(part);
        fed += part;
      }
      // Finishing starts only once zlib has taken the last part; empty input finishes at once and
      // still gives a valid zlib stream.
      if (stream.avail_in == 0 && fed >= bytes.size()) flush = Z_FINISH;
      if (used == out.size()) out.resize(out.size() * 2);
      std::size_t room = std::min(kChunk, out.size() - used);
      stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
      stream.avail_out = static_cast<uInt>(room);
      int result = deflate(&stream, flush);
      used += room - stream.avail_out;
      if (result == Z_STREAM_END) break;
      if (result != Z_OK && result != Z_BUF_ERROR) return {};
    }
    out.resize(used);
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string FlateDecodePredicted(std::string_view bytes, const TPDFFlateParms& parameters) {
  return UndoPredictor(FlateDecompressText(bytes), parameters);
}

}  // namespace pdf::reader
