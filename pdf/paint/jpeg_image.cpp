/*
 * Decodes and encodes JPEG data through libjpeg and keeps the results cached in the image object.
 * Compressed bytes live in a shared FData, an assigned bitmap waits in FSource until bytes are
 * asked for, and FBitmap holds the decoded picture, which is made on first use. libjpeg errors
 * leave the C-style routines by a long jump, so buffers with destructors belong to their callers
 * and are passed in. Pixels are stored blue first, while libjpeg works red first, so rows are
 * swapped both ways. CMYK data takes a detour: its raw samples are collected first and converted
 * through the colour manager after libjpeg has finished.
 */
#include "pdf/paint/jpeg_image.h"

#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>

#ifdef _WIN32
#include <windows.h>
#endif

#include <jpeglib.h>

#include "base/rounding.h"

namespace pdf::paint {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return.
// It jumps back to the setjmp in the routines below; those frames hold no
// object with a destructor, so nothing is skipped on the way.
struct TErrorManager {
  // Must stay the first member: libjpeg only knows the address of this part, and ErrorExit casts
  // it back to the whole structure.
  jpeg_error_mgr Public;
  std::jmp_buf Jump;
};

void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<TErrorManager*>(info->err)->Jump, 1); }
void Silent(j_common_ptr) {}
void SilentLevel(j_common_ptr, int) {}

void Silence(TErrorManager& errors) {
  // Fills in the whole handler table, so the three replacements have to come after it.
  jpeg_std_error(&errors.Public);
  errors.Public.error_exit = ErrorExit;
  errors.Public.output_message = Silent;
  errors.Public.emit_message = SilentLevel;
}

// Reports decoding progress to the image's event; the event's abort (or any
// other exception) ends decoding through the error jump, and the exception
// is kept to be dealt with once libjpeg's frames are gone.
struct TProgress {
  // Must stay first, because ReportProgress casts libjpeg's pointer to it back to TProgress.
  jpeg_progress_mgr Public;
  const std::function<void(int)>* Event = nullptr;
  std::jmp_buf* Jump = nullptr;
  std::chrono::steady_clock::time_point Last{};
  bool Reported = false;
  std::exception_ptr Failure;
};

void ReportProgress(j_common_ptr info) {
  TProgress& progress = *reinterpret_cast<TProgress*>(info->progress);
  const jpeg_progress_mgr& p = progress.Public;
  const auto now = std::chrono::steady_clock::now();
  // The first call always reports; later ones are dropped until half a second has passed since the
  // last report.
  if (progress.Reported && now - progress.Last < std::chrono::milliseconds(500)) return;
  progress.Reported = true;
  progress.Last = now;
  const int passes = std::max(p.total_passes, 1);
  const double within = p.pass_limit > 0 ? static_cast<double>(p.pass_counter) / static_cast<double>(p.pass_limit) : 0;
  // With one of two passes complete and the second half done, (1 + 0.5) * 100 / 2 gives 75. The
  // clamp keeps the event's argument within 0 to 100 when the pass counts run past their estimate.
  const int percent = std::clamp(static_cast<int>((p.completed_passes + within) * 100 / passes), 0, 100);
  try {
    (*progress.Event)(percent);
    return;
  } catch (...) {
    // The exception is only stored here. The jump waits until the handler has been left, since
    // jumping out of a catch block would skip the end of the handler, and a C++ exception must not
    // travel through libjpeg's C frames.
    progress.Failure = std::current_exception();
  }
  std::longjmp(*progress.Jump, 1);
}

// The largest picture decoded: 384 MB as 24-bit pixels.
constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{1} << 27;

// How to decode, from the image's settings.
struct TDecodeOptions {
  int ScaleDenominator = 1;
  bool Fast = false;
  bool Smoothing = true;
  bool GrayOutput = false;
  bool EightBit = false;
  const std::function<void(int)>* Progress = nullptr;
};

// Where decoded rows go; filled by the caller of the C-style routine.
struct TDecodeTarget {
  TPixelImage* Image;
  // The caller owns this buffer, so a jump out of libjpeg cannot skip its destructor.
  std::vector<std::uint8_t>* Row;  // room for one output row
  int Components = 0;
  int Width = 0, Height = 0;
  bool HeaderOnly = false;
  bool Grayscale = false, Progressive = false;
  TDecodeOptions Options{};
  // The palette of quantised output: one row per output colour component.
  JSAMPARRAY Colormap = nullptr;
  int ColormapComponents = 0;
  std::exception_ptr Failure{};
};

// Copies one decoded scanline into the picture; CMYK rows are kept raw in
// `cmyk` and converted by the caller.
void StoreRow(TDecodeTarget& target, int y, const std::uint8_t* samples, std::vector<std::uint8_t>* cmyk) {
  std::uint8_t* out = target.Image->Row(y);
  const int w = target.Width;
  // Tested before the component count, because quantised output also has one component per pixel,
  // but that sample is a palette index and not a grey level. In a colour palette row 0 is red and
  // row 2 is blue, hence the reversed order.
  if (target.Colormap) {
    JSAMPARRAY map = target.Colormap;
    const bool gray = target.ColormapComponents == 1;
    for (int x = 0; x < w; ++x) {
      const int i = samples[x];
      out[3 * x] = map[gray ? 0 : 2][i], out[3 * x + 1] = map[gray ? 0 : 1][i], out[3 * x + 2] = map[0][i];
    }
  } else if (target.Components == 1) {
    for (int x = 0; x < w; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = samples[x];
  } else if (target.Components == 3) {
    for (int x = 0; x < w; ++x)
      out[3 * x] = samples[3 * x + 2], out[3 * x + 1] = samples[3 * x + 1], out[3 * x + 2] = samples[3 * x];
  } else if (cmyk) {
    // The cast comes first so that the offset is computed in size_t; a large picture would
    // overflow int.
    std::memcpy(cmyk->data() + static_cast<std::size_t>(y) * w * 4, samples, static_cast<std::size_t>(w) * 4);
  }
}

// Returns false when libjpeg gave up; rows decoded before that stay.
bool DecodeWithLibjpeg(const std::uint8_t* data, std::size_t size, TDecodeTarget& target,
                       std::vector<std::uint8_t>* cmyk, void (*prepare)(TDecodeTarget&, std::vector<std::uint8_t>*)) {
  jpeg_decompress_struct info;
  TErrorManager errors;
  Silence(errors);
  info.err = &errors.Public;
  TProgress progress;
  // Has to be set before the first libjpeg call that can fail. A fatal error comes back here with
  // a non-zero value; an exception from the progress event is handed on through target.Failure,
  // which stays empty for libjpeg's own errors.
  if (setjmp(errors.Jump)) {
    target.Failure = progress.Failure;
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&info, JPEG_APP0 + 14, 256);
  const TDecodeOptions& options = target.Options;
  if (options.Progress && *options.Progress) {
    // Attached only after jpeg_create_decompress, which clears the structure except for the error
    // manager and would wipe an earlier pointer.
    progress.Public.progress_monitor = ReportProgress;
    progress.Event = options.Progress;
    progress.Jump = &errors.Jump;
    info.progress = &progress.Public;
  }
  jpeg_read_header(&info, TRUE);
  target.Width = static_cast<int>(info.image_width);
  target.Height = static_cast<int>(info.image_height);
  target.Grayscale = info.jpeg_color_space == JCS_GRAYSCALE;
  target.Progressive = jpeg_has_multiple_scans(&info);
  // libjpeg can turn YCCK into CMYK but neither of them into RGB, so both come out as four raw
  // samples and are converted in Decode.
  const bool cmykData = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  if (cmykData)
    info.out_color_space = JCS_CMYK;
  else if (info.num_components == 1 || options.GrayOutput)
    info.out_color_space = JCS_GRAYSCALE;
  else
    info.out_color_space = JCS_RGB;
  // These settings must lie between jpeg_read_header, which fills in defaults, and
  // jpeg_start_decompress, which acts on them.
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(options.ScaleDenominator);
  info.do_fancy_upsampling = options.Smoothing ? TRUE : FALSE;
  // A palette of CMYK values could not go through the colour manager's
  // conversion, so CMYK output keeps its samples.
  if (!cmykData && (options.EightBit || info.out_color_space == JCS_GRAYSCALE)) {
    // From here on each output sample is an index into a palette of at most 236 entries.
    info.quantize_colors = TRUE;
    info.desired_number_of_colors = 236;
  }
  // Trades quality for time: a less exact transform, and a palette fixed in advance with ordered
  // dithering instead of one fitted to the picture in an extra pass.
  if (options.Fast) {
    info.dct_method = JDCT_IFAST;
    info.two_pass_quantize = FALSE;
    info.dither_mode = JDITHER_ORDERED;
  }
  if (target.HeaderOnly) {
    // Applies the scale without decoding, rounding up: a width of 1001 at one eighth gives 126.
    jpeg_calc_output_dimensions(&info);
    target.Width = static_cast<int>(info.output_width);
    target.Height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    return true;
  }
  // Decoding allocates the whole picture, and for progressive data all of
  // its coefficients too: a header that claims more than a 32-bit host can
  // hold is refused as damaged data would be.
  if (static_cast<std::uint64_t>(info.image_width) * info.image_height > kMaxDecodedPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Must be set before jpeg_start_decompress; it allows the scans to be read in separately from
  // the output pass below.
  info.buffered_image = target.Progressive;
  jpeg_start_decompress(&info);
  target.Components = info.output_components;
  target.Width = static_cast<int>(info.output_width);
  target.Height = static_cast<int>(info.output_height);
  try {
    // Called only now because the buffers depend on the output size and component count, which
    // jpeg_start_decompress settles. An allocation failure is a C++ exception, so info is
    // destroyed by hand before it goes on.
    prepare(target, cmyk);  // no libjpeg frame lies between here and the caller
  } catch (...) {
    jpeg_destroy_decompress(&info);
    throw;
  }
  // Taken after prepare, which resizes the vector and may move its storage.
  JSAMPROW row = target.Row->data();
  if (target.Progressive) {
    // Take in every scan first, then read out the final picture once.
    int status;
    do {
      status = jpeg_consume_input(&info);
    } while (status != JPEG_REACHED_EOI && status != JPEG_SUSPENDED);
    jpeg_start_output(&info, info.input_scan_number);
  }
  // Read after the output pass has begun, since a palette fitted to the picture does not exist
  // earlier. It belongs to info, so target.Colormap may be used only until info is destroyed.
  if (info.quantize_colors) {
    target.Colormap = info.colormap;
    target.ColormapComponents = info.out_color_components;
  }
  while (info.output_scanline < info.output_height) {
    int y = static_cast<int>(info.output_scanline);
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    StoreRow(target, y, row, cmyk);
  }
  if (target.Progressive) jpeg_finish_output(&info);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

void Prepare(TDecodeTarget& target, std::vector<std::uint8_t>* cmyk) {
  *target.Image = TPixelImage(target.Width, target.Height, 0xFF);
  // The row is sized by components per pixel, at least one; rows that are never decoded keep the
  // 0xFF fill of the picture set above.
  target.Row->assign(static_cast<std::size_t>(target.Width) * std::max(target.Components, 1), 0);
  if (target.Components == 4) cmyk->assign(static_cast<std::size_t>(target.Width) * target.Height * 4, 0);
}

struct TEncodeResult {
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
};

bool EncodeWithLibjpeg(const TPixelView& view, int quality, int density, bool gray, std::uint8_t* row,
                       TEncodeResult& result) {
  jpeg_compress_struct info;
  TErrorManager errors;
  Silence(errors);
  info.err = &errors.Public;
  if (setjmp(errors.Jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &result.Buffer, &result.Size);
  info.image_width = static_cast<JDIMENSION>(view.Width);
  info.image_height = static_cast<JDIMENSION>(view.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // jpeg_set_defaults picks a colour space and density itself, so the grey, quality and density
  // settings all have to follow it. The input stays RGB in either case and libjpeg derives the
  // grey values.
  if (gray) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
  jpeg_set_quality(&info, quality, TRUE);
  info.density_unit = 1;  // dots per inch
  info.X_density = info.Y_density = static_cast<UINT16>(density);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < view.Height; ++y) {
    // Each row is copied into the caller's buffer with red and blue exchanged, leaving the source
    // view unchanged.
    const std::uint8_t* in = view.Row(y);
    for (int x = 0; x < view.Width; ++x)
      row[3 * x] = in[3 * x + 2], row[3 * x + 1] = in[3 * x + 1], row[3 * x + 2] = in[3 * x];
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

TDecodeOptions OptionsOf(const TPDFJPEGImage& image) {
  TDecodeOptions options;
  // The enumeration value serves as a power of two: a value of 3 gives 1 << 3, one eighth of the
  // size.
  options.ScaleDenominator = 1 << static_cast<int>(image.Scale());
  options.Fast = image.Performance() == TPDFJPEGImage::TPerformance::BestSpeed;
  options.Smoothing = image.Smoothing();
  options.GrayOutput = image.GrayscaleOutput();
  options.EightBit = image.PixelFormat() == TPDFJPEGImage::TPixelFormat::Bits8;
  // Points into the image, so the options must not outlive it.
  options.Progress = &image.OnProgress;
  return options;
}

}  // namespace

TPDFJPEGImage::TPDFJPEGImage() : FData(std::make_shared<TJPEGData>()) {}

TPDFJPEGImage::TPixelFormat TPDFJPEGImage::DefaultPixelFormat() {
#ifdef _WIN32
  // Determined once per process; a later change of the display's colour depth is not noticed.
  // Without a screen context the answer is 24 bits.
  static const TPixelFormat format = [] {
    HDC screen = GetDC(nullptr);
    if (!screen) return TPixelFormat::Bits24;
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits <= 8 ? TPixelFormat::Bits8 : TPixelFormat::Bits24;
  }();
  return format;
#else
  return TPixelFormat::Bits24;
#endif
}

// Drops what was derived with the old settings, while the compressed bytes and the assigned bitmap
// stay. The setters call it only on a real change, so repeating a value costs no new decoding.
void TPDFJPEGImage::SettingChanged() {
  FBitmap.reset();
  FScaledSize.reset();
}

void TPDFJPEGImage::SetScale(TScale scale) {
  if (scale != FScale) FScale = scale, SettingChanged();
}
void TPDFJPEGImage::SetPerformance(TPerformance performance) {
  if (performance != FPerformance) FPerformance = performance, SettingChanged();
}
void TPDFJPEGImage::SetPixelFormat(TPixelFormat format) {
  if (format != FPixelFormat) FPixelFormat = format, SettingChanged();
}
void TPDFJPEGImage::SetGrayscaleOutput(bool gray) {
  if (gray != FGrayscale) FGrayscale = gray, SettingChanged();
}
void TPDFJPEGImage::SetSmoothing(bool smoothing) {
  if (smoothing != FSmoothing) FSmoothing = smoothing, SettingChanged();
}

void TPDFJPEGImage::LoadFromBytes(std::vector<std::uint8_t> bytes) {
  // A new data object is made instead of changing the old one, which other images may share
  // through Assign.
  FData = std::make_shared<TJPEGData>();
  FData->Bytes = std::move(bytes);
  FBitmap.reset();
  FSource.reset();
  FScaledSize.reset();
  if (FData->Bytes.empty()) return;
  TPixelImage none;
  std::vector<std::uint8_t> row;
  TDecodeTarget target{&none, &row};
  target.HeaderOnly = true;
  // Reads only the header at full size. When that fails the bytes are still kept, but no
  // dimensions are recorded.
  if (DecodeWithLibjpeg(FData->Bytes.data(), FData->Bytes.size(), target, nullptr, Prepare)) {
    FData->Width = target.Width;
    FData->Height = target.Height;
    FData->Grayscale = target.Grayscale;
    FData->Progressive = target.Progressive;
  }
}

void TPDFJPEGImage::ReadData(base::TByteReader& in) {
  const std::uint32_t length = in.U32LE();
  LoadFromBytes(in.CopyBytes(length));
}

void TPDFJPEGImage::WriteData(std::vector<std::uint8_t>& out) const {
  const std::vector<std::uint8_t> bytes = SaveToBytes();
  const auto length = static_cast<std::uint32_t>(bytes.size());
  // The length goes out as four bytes, lowest first, as ReadData expects: 300 bytes give 2C 01 00
  // 00. SaveToBytes has run before, so a bitmap not yet encoded is compressed at this point.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(length >> shift));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void TPDFJPEGImage::Assign(const TPDFJPEGImage& source) {
  if (&source == this) return;
  // The compressed data is shared and not copied, so bytes encoded later through one image also
  // appear in the other.
  FData = source.FData;
  FBitmap = source.FBitmap;
  FSource = source.FSource;
  FInverted = source.FInverted;
  FScaledSize.reset();
}

void TPDFJPEGImage::Draw(TPDFGenericCanvas& canvas, double left, double top, double right, double bottom) const {
  const TPixelImage& picture = Bitmap();
  if (picture.Width() <= 0 || picture.Height() <= 0) return;
  // The decoded picture is sent as a BMP, not the JPEG bytes, so scale, grey output and inversion
  // show in what is drawn.
  const TEncodedGraphic decoded(EncodeBmp24(picture.View()));
  canvas.DrawGraphic(decoded, left, top, right, top, left, bottom);
}

bool TPDFJPEGImage::Equals(const TPDFJPEGImage& other) const {
  if (FData == other.FData) return true;
  // Images without bytes are equal only when they share the same data object; their bitmaps are
  // not compared.
  return !FData->Bytes.empty() && FData->Bytes == other.FData->Bytes;
}

void TPDFJPEGImage::AssignBitmap(const TPixelView& bitmap) {
  // Detaches from shared data and leaves the bytes empty, which marks FSource as the current
  // picture for Bitmap and SaveToBytes.
  FData = std::make_shared<TJPEGData>();
  TPixelImage copy(bitmap.Width, bitmap.Height);
  for (int y = 0; y < bitmap.Height; ++y)
    std::memcpy(copy.Row(y), bitmap.Row(y), static_cast<std::size_t>(bitmap.Width) * 3);
  FSource = std::move(copy);
  FBitmap.reset();
}

std::vector<std::uint8_t> TPDFJPEGImage::SaveToBytes() const {
  // Encoding happens once, on demand; later calls return the stored bytes, so Quality and Density
  // count only at the first one. Once bytes exist, Bitmap decodes them instead of returning
  // FSource.
  if (FData->Bytes.empty() && FSource && FSource->Width() > 0) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(FSource->Width()) * 3);
    TEncodeResult result;
    bool ok = EncodeWithLibjpeg(FSource->View(), Quality, Density, FGrayscale, row.data(), result);
    // libjpeg's memory destination allocates with malloc.
    const std::unique_ptr<unsigned char, decltype(&std::free)> buffer(result.Buffer, &std::free);
    if (ok && buffer) {
      FData->Bytes.assign(buffer.get(), buffer.get() + result.Size);
      FData->Width = FSource->Width();
      FData->Height = FSource->Height();
      FData->Grayscale = FGrayscale;
    }
  }
  return FData->Bytes;
}

void TPDFJPEGImage::Decode() const {
  if (FBitmap) return;
  ++FDecodeCount;
  TPixelImage image;
  std::vector<std::uint8_t> row, cmyk;
  TDecodeTarget target{&image, &row};
  target.Options = OptionsOf(*this);
  if (!FData->Bytes.empty()) DecodeWithLibjpeg(FData->Bytes.data(), FData->Bytes.size(), target, &cmyk, Prepare);
  // An exception other than EAbort leaves before FBitmap is set, so the next request decodes
  // again. After an abort or a libjpeg error the partial picture is stored and not retried.
  if (target.Failure) {
    try {
      std::rethrow_exception(target.Failure);
    } catch (const EAbort&) {
      // Aborted from the progress event: keep what was decoded.
    }
  }
  if (target.Components == 4 && !cmyk.empty()) {
    // The colour manager costs far more than a look-up, and pictures repeat
    // their colours (data that ends early decodes as one flat colour to the
    // last row): a row like the one above is copied, a pixel like its left
    // neighbour takes its colour, and each other colour is converted once
    // while it stays in a small table keyed by its four samples.
    constexpr int kCacheBits = 12;
    struct TCached {
      std::uint32_t Key;
      TColor Color;
      bool Used;
    };
    std::vector<TCached> cache(std::size_t{1} << kCacheBits, TCached{0, 0, false});
    auto convert = [&](std::uint32_t key) {
      double v[4];
      for (int i = 0; i < 4; ++i) {
        // Unpacks the samples in the order they were packed below: samples 1, 2, 0, 0 form key
        // 513, whose low byte is 1 and next byte 2. Inverted data turns 1/255 into 254/255.
        const double sample = static_cast<std::uint8_t>(key >> (8 * i)) / 255.0;
        v[i] = FInverted ? 1 - sample : sample;
      }
      return Manager().RGBToColor(Manager().CMYKToRGB({v[0], v[1], v[2], v[3]}));
    };
    const std::size_t rowSamples = static_cast<std::size_t>(image.Width()) * 4;
    for (int y = 0; y < image.Height(); ++y) {
      std::uint8_t* out = image.Row(y);
      const std::uint8_t* in = cmyk.data() + static_cast<std::size_t>(y) * rowSamples;
      if (y > 0 && std::memcmp(in, in - rowSamples, rowSamples) == 0) {
        std::memcpy(out, image.Row(y - 1), static_cast<std::size_t>(image.Width()) * 3);
        continue;
      }
      std::uint32_t lastKey = 0;
      TColor last = 0;
      for (int x = 0; x < image.Width(); ++x) {
        const std::uint8_t* sample = in + 4 * x;
        const std::uint32_t key = static_cast<std::uint32_t>(sample[0]) | static_cast<std::uint32_t>(sample[1]) << 8 |
                                  static_cast<std::uint32_t>(sample[2]) << 16 |
                                  static_cast<std::uint32_t>(sample[3]) << 24;
        // The test for x == 0 is needed because lastKey starts at 0, which is also a valid key;
        // without it a row that begins with four zero samples would take the initial colour
        // unconverted.
        if (x == 0 || key != lastKey) {
          // The multiplication wraps at 32 bits and its top 12 bits pick one of 4096 slots.
          // Different keys can meet in one slot, so the full key is compared and the newer colour
          // replaces the older.
          TCached& slot = cache[(key * 2654435761u) >> (32 - kCacheBits)];
          if (!slot.Used || slot.Key != key) slot = TCached{key, convert(key), true};
          lastKey = key;
          last = slot.Color;
        }
        out[3 * x] = static_cast<std::uint8_t>(BlueOf(last));
        out[3 * x + 1] = static_cast<std::uint8_t>(GreenOf(last));
        out[3 * x + 2] = static_cast<std::uint8_t>(RedOf(last));
      }
    }
  }
  FBitmap = std::move(image);
}

const TPixelImage& TPDFJPEGImage::Bitmap() const {
  if (FSource && FData->Bytes.empty()) return *FSource;
  Decode();
  return *FBitmap;
}

std::vector<std::uint8_t> TPDFJPEGImage::SaveAsBitmap() const { return EncodeBmp24(Bitmap().View()); }

std::pair<int, int> TPDFJPEGImage::DataSize() const {
  if (FScale == TScale::FullSize || FData->Bytes.empty()) return {FData->Width, FData->Height};
  if (!FScaledSize) {
    TPixelImage none;
    std::vector<std::uint8_t> row;
    TDecodeTarget target{&none, &row};
    target.HeaderOnly = true;
    target.Options = OptionsOf(*this);
    // A size query must not fire the image's progress event.
    target.Options.Progress = nullptr;
    if (!DecodeWithLibjpeg(FData->Bytes.data(), FData->Bytes.size(), target, nullptr, Prepare))
      target.Width = target.Height = 0;
    // A failed header is cached as 0 by 0 too, so it is not parsed again until the data or a
    // setting changes.
    FScaledSize = std::pair{target.Width, target.Height};
  }
  return *FScaledSize;
}

// Prefers the decoded picture, then the assigned one, and only then the header, so asking for the
// size does not start a full decode.
int TPDFJPEGImage::Width() const { return FBitmap ? FBitmap->Width() : FSource ? FSource->Width() : DataSize().first; }
int TPDFJPEGImage::Height() const {
  return FBitmap ? FBitmap->Height() : FSource ? FSource->Height() : DataSize().second;
}
bool TPDFJPEGImage::Empty() const {
  return FData->Bytes.empty() && (!FSource || FSource->Width() == 0) && (!FBitmap || FBitmap->Width() == 0);
}

void TPDFJPEGImage::SetInverted() {
  if (FInverted) return;
  // Must precede Decode, which returns at once while a bitmap is present. The flag itself takes
  // effect only in the CMYK conversion.
  FBitmap.reset();
  FInverted = true;
  Decode();
}

void TPDFJPEGImage::SetColorManager(const TPDFColorManager* manager) {
  // Null is ignored and leaves the current manager in place.
  if (manager) FManager = manager;
}

}  // namespace pdf::paint
