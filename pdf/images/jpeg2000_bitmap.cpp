/*
 * Reads JPEG 2000 data from memory through OpenJPEG into four interleaved bytes a pixel, and
 * writes such pixels back out as a JP2 file. Load wraps LoadOrThrow, which has DecodeImage check
 * the size and decode, then maps the components to byte positions, spreads subsampled ones over
 * the full size and converts gray or YCbCr. SaveJp2 goes the other way and uses none of the
 * object's pixels. The colour order is blue, green, red, opacity in both directions. OpenJPEG
 * reaches the bytes through callbacks with a position, and its handles are held by unique_ptr, so
 * an exception at any step releases them.
 */
#include "pdf/images/jpeg2000_bitmap.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "pdf/images/image_decoder.h"

namespace pdf::images {

namespace {

// A read cursor over the caller's bytes, which it does not own. The callbacks below keep Position
// at or below Size, so Size - Position cannot wrap.
struct TMemory {
  const std::uint8_t* Data;
  std::size_t Size;
  std::size_t Position;
};

OPJ_SIZE_T ReadMemory(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* memory = static_cast<TMemory*>(user);
  // OpenJPEG takes a read result of -1 as the end of the stream; empty data gives it at once.
  if (memory->Position >= memory->Size) return static_cast<OPJ_SIZE_T>(-1);
  std::size_t n = std::min<std::size_t>(count, memory->Size - memory->Position);
  std::memcpy(buffer, memory->Data + memory->Position, n);
  memory->Position += n;
  return n;
}

OPJ_OFF_T SkipMemory(OPJ_OFF_T count, void* user) {
  auto* memory = static_cast<TMemory*>(user);
  // A move back stops at the start and a move forward at the end, and the distance really moved is
  // returned. With Size 100 and Position 90, a skip of 20 moves 10 and returns 10.
  if (count < 0) {
    std::size_t back = std::min<std::size_t>(static_cast<std::size_t>(-count), memory->Position);
    memory->Position -= back;
    return -static_cast<OPJ_OFF_T>(back);
  }
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), memory->Size - memory->Position);
  memory->Position += n;
  return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL SeekMemory(OPJ_OFF_T position, void* user) {
  auto* memory = static_cast<TMemory*>(user);
  // The end itself is a valid target: the next read then reports the end of the stream.
  if (position < 0 || static_cast<std::size_t>(position) > memory->Size) return OPJ_FALSE;
  memory->Position = static_cast<std::size_t>(position);
  return OPJ_TRUE;
}

struct TCodecDeleter {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct TStreamDeleter {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct TImageDeleter {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// Drops the library's messages; failures are seen through return values and become EJpeg2000Error.
void Quiet(const char*, void*) {}

// What decoding one image may hold: a 400 dpi A4 colour page fits.
constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 28;

// Scales a sample of component.prec bits to 0..255, rounding down: at 12 bits, 4095 gives 255 and
// 2048 gives 127. The precision must be 1 to 31, which LoadOrThrow checks before calling; 64-bit
// arithmetic leaves room for the multiplication by 255.
std::uint8_t ToByte(OPJ_INT32 sample, const opj_image_comp_t& component) {
  std::int64_t value = sample;
  // Signed samples are centred on zero, so half the range is added: at 8 bits, -128 becomes 0 and
  // 127 becomes 255.
  if (component.sgnd) value += std::int64_t{1} << (component.prec - 1);
  if (component.prec == 8) return static_cast<std::uint8_t>(value & 0xFF);
  std::int64_t maximum = (std::int64_t{1} << component.prec) - 1;
  value = std::clamp<std::int64_t>(value, 0, maximum);
  return static_cast<std::uint8_t>(value * 255 / maximum);
}

// The whole image of a JP2 file or a bare codestream, refused beyond the
// decoder's pixel limit before it is decoded.
std::unique_ptr<opj_image_t, TImageDeleter> DecodeImage(std::span<const std::uint8_t> data) {
  static constexpr std::uint8_t kJp2[8] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
  static constexpr std::uint8_t kCodestream[4] = {0xFF, 0x4F, 0xFF, 0x51};
  OPJ_CODEC_FORMAT format;
  // The size is tested before each comparison, so short or empty data ends in the exception
  // instead of being read past its end.
  if (data.size() >= 8 && std::memcmp(data.data(), kJp2, 8) == 0) {
    format = OPJ_CODEC_JP2;
  } else if (data.size() >= 4 && std::memcmp(data.data(), kCodestream, 4) == 0) {
    format = OPJ_CODEC_J2K;
  } else {
    throw EJpeg2000Error("Unknown JPEG 2000 file type");
  }
  std::unique_ptr<opj_codec_t, TCodecDeleter> codec(opj_create_decompress(format));
  if (!codec) throw EJpeg2000Error("JPEG 2000 image decoding failed");
  opj_set_info_handler(codec.get(), Quiet, nullptr);
  opj_set_warning_handler(codec.get(), Quiet, nullptr);
  opj_set_error_handler(codec.get(), Quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) throw EJpeg2000Error("JPEG 2000 image decoding failed");
  // The stream keeps a pointer to this local; being declared before the stream, it is destroyed
  // after it.
  TMemory memory{data.data(), data.size(), 0};
  std::unique_ptr<opj_stream_t, TStreamDeleter> stream(opj_stream_create(64 * 1024, OPJ_TRUE));
  opj_stream_set_user_data(stream.get(), &memory, nullptr);
  // The library works out how many bytes are left from this length.
  opj_stream_set_user_data_length(stream.get(), data.size());
  opj_stream_set_read_function(stream.get(), ReadMemory);
  opj_stream_set_skip_function(stream.get(), SkipMemory);
  opj_stream_set_seek_function(stream.get(), SeekMemory);
  opj_image_t* raw = nullptr;
  if (!opj_read_header(stream.get(), codec.get(), &raw)) throw EJpeg2000Error("JPEG 2000 image decoding failed");
  // Owned from here on, so the refusals below free it.
  std::unique_ptr<opj_image_t, TImageDeleter> image(raw);
  // The size is the image's extent on the reference grid, not that of a component. Widening first
  // makes x1 below x0 a negative number, which is refused, rather than a huge unsigned one.
  const std::int64_t width = static_cast<std::int64_t>(image->x1) - image->x0;
  const std::int64_t height = static_cast<std::int64_t>(image->y1) - image->y0;
  if (width <= 0 || height <= 0 || static_cast<std::uint64_t>(width * height) > TPDFImageDecoder::kMaxPixels)
    throw EJpeg2000Error("JPEG 2000 image decoding failed");
  // The codec holds four bytes a sample of each component, and the bitmap
  // four a pixel: an image that needs more than kMaxBytes is refused.
  const std::uint64_t bytes = static_cast<std::uint64_t>(width * height) * (4 * std::uint64_t{image->numcomps} + 4);
  // Three components take 16 bytes a pixel, which allows 16,777,216 pixels; four take 20, which
  // allows 13,421,772.
  if (bytes > kMaxBytes) throw EJpeg2000Error("JPEG 2000 image decoding failed");
  if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
    throw EJpeg2000Error("JPEG 2000 image decoding failed");
  return image;
}

// YCbCr samples, as the channels hold them (Y in red), to RGB.
void SyccToRgb(std::vector<std::uint8_t>& pixels) {
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    // All three samples are read before any is written, since the results go into the same bytes.
    // With Y 128, Cb 128 and Cr 255, red comes to 306 and is clamped to 255, green is 37 and blue
    // 128. The fourth byte is left alone.
    double yv = pixels[i + 2], cb = pixels[i + 1] - 128.0, cr = pixels[i] - 128.0;
    auto clamp = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    pixels[i + 2] = clamp(yv + 1.402 * cr);
    pixels[i + 1] = clamp(yv - 0.34414 * cb - 0.71414 * cr);
    pixels[i] = clamp(yv + 1.772 * cb);
  }
}

}  // namespace

// Only EJpeg2000Error becomes false; others, such as a failed allocation, pass through.
// LoadOrThrow raises it before touching any field, so after false the earlier bitmap is still
// there.
bool TJpeg2000Bitmap::Load(std::span<const std::uint8_t> data, bool cmyk) {
  try {
    LoadOrThrow(data, cmyk);
    return true;
  } catch (const EJpeg2000Error&) {
    return false;
  }
}

void TJpeg2000Bitmap::LoadOrThrow(std::span<const std::uint8_t> data, bool cmyk) {
  const std::unique_ptr<opj_image_t, TImageDeleter> image = DecodeImage(data);
  const std::int64_t width = static_cast<std::int64_t>(image->x1) - image->x0;
  const std::int64_t height = static_cast<std::int64_t>(image->y1) - image->y0;
  const int count = static_cast<int>(image->numcomps);
  if (count <= 0) throw EJpeg2000Error("JPEG 2000 image decoding failed");
  FWidth = static_cast<int>(width);
  FHeight = static_cast<int>(height);
  // This is the file's component count; FPixels has four bytes a pixel whatever it is.
  FChannels = count;
  FPixels.assign(static_cast<std::size_t>(FWidth) * FHeight * 4, 0);
  // three components are colour, four colour and opacity or CMYK; any other
  // count is gray, from the first component
  const bool gray = count < 3 || count > 4;
  const bool sycc = image->color_space == OPJ_CLRSPC_SYCC && count >= 3;
  int colour = 0;
  for (int index = 0; index < (gray ? 1 : count); ++index) {
    const opj_image_comp_t& component = image->comps[index];
    // A component without usable samples is passed over and its byte keeps the 0 from the fill.
    // The precision bounds also keep the shifts in ToByte valid.
    if (component.data == nullptr || component.w == 0 || component.h == 0 || component.prec < 1 || component.prec > 31)
      continue;
    int target;
    if (gray) {
      target = 0;
    } else if (component.alpha) {
      // An opacity component goes to the last byte wherever it stands in the file, and uses up no
      // colour position.
      target = 3;
    } else if (cmyk && count == 4) {
      // CMYK is stored in reverse: components 0, 1, 2, 3 go to bytes 3, 2, 1, 0.
      target = count - 1 - index;
    } else {
      // The first three colours go to bytes 2, 1, 0, and a fourth one not marked as opacity to
      // byte 3.
      target = colour < 3 ? 2 - colour : 3;
      ++colour;
    }
    // A subsampled component has one sample for every dx columns and dy rows, so with dx 2 pixels
    // 0 and 1 share sample 0. The lower bound of 1 prevents a division by zero.
    const std::int64_t dx = std::max<OPJ_UINT32>(component.dx, 1);
    const std::int64_t dy = std::max<OPJ_UINT32>(component.dy, 1);
    // the component's column of each pixel, worked out once
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(FWidth));
    for (int x = 0; x < FWidth; ++x)
      columns[x] =
          static_cast<std::uint32_t>(std::min<std::int64_t>(x / dx, static_cast<std::int64_t>(component.w) - 1));
    for (int y = 0; y < FHeight; ++y) {
      // Rows beyond the component's last one repeat it, as the columns do.
      std::int64_t cy = std::min<std::int64_t>(y / dy, static_cast<std::int64_t>(component.h) - 1);
      const OPJ_INT32* in = component.data + cy * component.w;
      std::uint8_t* out = FPixels.data() + static_cast<std::size_t>(y) * FWidth * 4 + target;
      // Unsigned 8-bit samples need neither shift nor scaling, so this gives what ToByte would
      // without a call for each sample.
      if (!component.sgnd && component.prec == 8) {
        for (std::uint32_t column : columns) {
          *out = static_cast<std::uint8_t>(in[column]);
          out += 4;
        }
      } else {
        for (std::uint32_t column : columns) {
          *out = ToByte(in[column], component);
          out += 4;
        }
      }
    }
  }
  if (gray) {
    for (std::uint8_t *pixel = FPixels.data(), *end = pixel + FPixels.size(); pixel != end; pixel += 4)
      pixel[1] = pixel[2] = pixel[0];
  }
  // Has to wait until every component is stored, as each result mixes several of them.
  if (sycc) SyccToRgb(FPixels);
}

std::vector<std::uint8_t> TJpeg2000Bitmap::SaveJp2(int width, int height, int channels,
                                                   std::span<const std::uint8_t> pixels, bool lossless, int quality) {
  // The input has four bytes a pixel even for three channels; the fourth is then ignored.
  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) ||
      pixels.size() < static_cast<std::size_t>(width) * height * 4)
    throw EJpeg2000Error("Failed to create JPEG 2000 image struct for saving");
  opj_image_cmptparm_t parts[4];
  std::memset(parts, 0, sizeof(parts));
  for (int i = 0; i < channels; ++i) {
    parts[i].dx = parts[i].dy = 1;
    parts[i].w = static_cast<OPJ_UINT32>(width);
    parts[i].h = static_cast<OPJ_UINT32>(height);
    parts[i].prec = 8;
    parts[i].sgnd = 0;
  }
  std::unique_ptr<opj_image_t, TImageDeleter> image(
      opj_image_create(static_cast<OPJ_UINT32>(channels), parts, OPJ_CLRSPC_SRGB));
  if (!image) throw EJpeg2000Error("Failed to create JPEG 2000 image struct for saving");
  // opj_image_create sets up the components only; the image's own extent must be filled in as
  // well.
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);
  if (channels == 4) image->comps[3].alpha = 1;
  // Component i comes from byte kByte[i], which undoes the order used in loading.
  static constexpr int kByte[4] = {2, 1, 0, 3};
  for (int i = 0; i < channels; ++i)
    for (std::size_t p = 0; p < static_cast<std::size_t>(width) * height; ++p)
      image->comps[i].data[p] = pixels[p * 4 + kByte[i]];
  std::unique_ptr<opj_codec_t, TCodecDeleter> codec(opj_create_compress(OPJ_CODEC_JP2));
  opj_set_info_handler(codec.get(), Quiet, nullptr);
  opj_set_warning_handler(codec.get(), Quiet, nullptr);
  opj_set_error_handler(codec.get(), Quiet, nullptr);
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.cp_disto_alloc = 1;
  parameters.numresolution = 6;
  // Each level beyond the first halves the image, and the smallest must still have a pixel each
  // way. For 20 x 300, six levels give a width of 20 >> 5 = 0, so five are used.
  while (parameters.numresolution > 1 &&
         ((width >> (parameters.numresolution - 1)) < 1 || (height >> (parameters.numresolution - 1)) < 1))
    --parameters.numresolution;
  double n = static_cast<double>(width) * height * channels;
  // The rate is a compression ratio, raw bytes over a target size, and 0 asks for lossless. For
  // 1000 x 1000 with 3 channels at quality 80, the target is 3000000 * 100 / 1225 + 834, about
  // 245732 bytes, a ratio near 12.2.
  parameters.tcp_rates[0] =
      lossless ? 0 : static_cast<float>(n / (n * 100 / std::pow(115.0 - quality, 2) + 550 + 142.0 * (channels - 1)));
  // The fixed part of the target outweighs tiny images: 10 x 10 with 3 channels at quality 80
  // gives about 0.35, raised to 1.
  if (!lossless && parameters.tcp_rates[0] < 1) parameters.tcp_rates[0] = 1;
  if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
    throw EJpeg2000Error("JPEG 2000 image encoding failed");
  std::vector<std::uint8_t> out;
  // Position is separate from the size because the JP2 writer goes back to fill in lengths it
  // learns later.
  struct TOut {
    std::vector<std::uint8_t>* Bytes;
    std::size_t Position;
  } sink{&out, 0};
  std::unique_ptr<opj_stream_t, TStreamDeleter> stream(opj_stream_create(64 * 1024, OPJ_FALSE));
  opj_stream_set_user_data(stream.get(), &sink, nullptr);
  opj_stream_set_write_function(stream.get(), [](void* buffer, OPJ_SIZE_T count, void* user) -> OPJ_SIZE_T {
    auto* s = static_cast<TOut*>(user);
    // Grows only when the write passes the end: with 100 bytes held, 4 bytes written at 20
    // overwrite and the size stays 100.
    if (s->Bytes->size() < s->Position + count) s->Bytes->resize(s->Position + count);
    std::memcpy(s->Bytes->data() + s->Position, buffer, count);
    s->Position += count;
    return count;
  });
  opj_stream_set_skip_function(stream.get(), [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T {
    auto* s = static_cast<TOut*>(user);
    s->Position = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(s->Position) + count);
    // Skipping past the end fills the gap with zeros, which a later write can replace.
    if (s->Bytes->size() < s->Position) s->Bytes->resize(s->Position);
    return count;
  });
  opj_stream_set_seek_function(stream.get(), [](OPJ_OFF_T position, void* user) -> OPJ_BOOL {
    auto* s = static_cast<TOut*>(user);
    s->Position = static_cast<std::size_t>(position);
    if (s->Bytes->size() < s->Position) s->Bytes->resize(s->Position);
    return OPJ_TRUE;
  });
  // The three calls must run in this order; the last one finishes the file and flushes the stream,
  // so out is complete only after it.
  if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
      !opj_end_compress(codec.get(), stream.get()))
    throw EJpeg2000Error("JPEG 2000 image encoding failed");
  return out;
}

}  // namespace pdf::images
