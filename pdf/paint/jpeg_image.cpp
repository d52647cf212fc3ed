#include "pdf/paint/jpeg_image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "base/rounding.h"

namespace pdf::paint {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return.
// It jumps back to the setjmp in the routines below; those frames hold no
// object with a destructor, so nothing is skipped on the way.
struct TErrorManager {
  jpeg_error_mgr Public;
  std::jmp_buf Jump;
};

void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<TErrorManager*>(info->err)->Jump, 1); }
void Silent(j_common_ptr) {}
void SilentLevel(j_common_ptr, int) {}

void Silence(TErrorManager& errors) {
  jpeg_std_error(&errors.Public);
  errors.Public.error_exit = ErrorExit;
  errors.Public.output_message = Silent;
  errors.Public.emit_message = SilentLevel;
}

// Where decoded rows go; filled by the caller of the C-style routine.
struct TDecodeTarget {
  TPixelImage* Image;
  std::vector<std::uint8_t>* Row;  // room for one output row
  int Components = 0;
  int Width = 0, Height = 0;
  bool HeaderOnly = false;
  bool Grayscale = false, Progressive = false;
};

// Copies one decoded scanline into the picture; CMYK rows are kept raw in
// `cmyk` and converted by the caller.
void StoreRow(TDecodeTarget& target, int y, const std::uint8_t* samples, std::vector<std::uint8_t>* cmyk) {
  std::uint8_t* out = target.Image->Row(y);
  const int w = target.Width;
  if (target.Components == 1) {
    for (int x = 0; x < w; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = samples[x];
  } else if (target.Components == 3) {
    for (int x = 0; x < w; ++x)
      out[3 * x] = samples[3 * x + 2], out[3 * x + 1] = samples[3 * x + 1], out[3 * x + 2] = samples[3 * x];
  } else if (cmyk) {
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
  if (setjmp(errors.Jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&info, JPEG_APP0 + 14, 256);
  jpeg_read_header(&info, TRUE);
  target.Width = static_cast<int>(info.image_width);
  target.Height = static_cast<int>(info.image_height);
  target.Grayscale = info.jpeg_color_space == JCS_GRAYSCALE;
  target.Progressive = jpeg_has_multiple_scans(&info);
  if (target.HeaderOnly) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
    info.out_color_space = JCS_CMYK;
  else if (info.num_components == 1)
    info.out_color_space = JCS_GRAYSCALE;
  else
    info.out_color_space = JCS_RGB;
  info.buffered_image = target.Progressive;
  jpeg_start_decompress(&info);
  target.Components = info.output_components;
  target.Width = static_cast<int>(info.output_width);
  target.Height = static_cast<int>(info.output_height);
  try {
    prepare(target, cmyk);  // no libjpeg frame lies between here and the caller
  } catch (...) {
    jpeg_destroy_decompress(&info);
    throw;
  }
  JSAMPROW row = target.Row->data();
  if (target.Progressive) {
    // Take in every scan first, then read out the final picture once.
    int status;
    do {
      status = jpeg_consume_input(&info);
    } while (status != JPEG_REACHED_EOI && status != JPEG_SUSPENDED);
    jpeg_start_output(&info, info.input_scan_number);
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
  target.Row->assign(static_cast<std::size_t>(target.Width) * std::max(target.Components, 1), 0);
  if (target.Components == 4) cmyk->assign(static_cast<std::size_t>(target.Width) * target.Height * 4, 0);
}

struct TEncodeResult {
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
};

bool EncodeWithLibjpeg(const TPixelView& view, int quality, int density, std::uint8_t* row, TEncodeResult& result) {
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
  jpeg_set_quality(&info, quality, TRUE);
  info.density_unit = 1;  // dots per inch
  info.X_density = info.Y_density = static_cast<UINT16>(density);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < view.Height; ++y) {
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

}  // namespace

TPDFJPEGImage::TPDFJPEGImage() : FData(std::make_shared<TJPEGData>()) {}

void TPDFJPEGImage::LoadFromBytes(std::vector<std::uint8_t> bytes) {
  FData = std::make_shared<TJPEGData>();
  FData->Bytes = std::move(bytes);
  FBitmap.reset();
  FSource.reset();
  if (FData->Bytes.empty()) return;
  TPixelImage none;
  std::vector<std::uint8_t> row;
  TDecodeTarget target{&none, &row};
  target.HeaderOnly = true;
  if (DecodeWithLibjpeg(FData->Bytes.data(), FData->Bytes.size(), target, nullptr, Prepare)) {
    FData->Width = target.Width;
    FData->Height = target.Height;
    FData->Grayscale = target.Grayscale;
    FData->Progressive = target.Progressive;
  }
}

void TPDFJPEGImage::AssignBitmap(const TPixelView& bitmap) {
  FData = std::make_shared<TJPEGData>();
  TPixelImage copy(bitmap.Width, bitmap.Height);
  for (int y = 0; y < bitmap.Height; ++y)
    std::memcpy(copy.Row(y), bitmap.Row(y), static_cast<std::size_t>(bitmap.Width) * 3);
  FSource = std::move(copy);
  FBitmap.reset();
}

std::vector<std::uint8_t> TPDFJPEGImage::SaveToBytes() const {
  if (FData->Bytes.empty() && FSource && FSource->Width() > 0) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(FSource->Width()) * 3);
    TEncodeResult result;
    bool ok = EncodeWithLibjpeg(FSource->View(), Quality, Density, row.data(), result);
    if (ok && result.Buffer) {
      FData->Bytes.assign(result.Buffer, result.Buffer + result.Size);
      FData->Width = FSource->Width();
      FData->Height = FSource->Height();
    }
    std::free(result.Buffer);
  }
  return FData->Bytes;
}

void TPDFJPEGImage::Decode() const {
  if (FBitmap) return;
  ++FDecodeCount;
  TPixelImage image;
  std::vector<std::uint8_t> row, cmyk;
  TDecodeTarget target{&image, &row};
  if (!FData->Bytes.empty()) DecodeWithLibjpeg(FData->Bytes.data(), FData->Bytes.size(), target, &cmyk, Prepare);
  if (target.Components == 4 && !cmyk.empty()) {
    for (int y = 0; y < image.Height(); ++y) {
      std::uint8_t* out = image.Row(y);
      const std::uint8_t* in = cmyk.data() + static_cast<std::size_t>(y) * image.Width() * 4;
      for (int x = 0; x < image.Width(); ++x) {
        double v[4];
        for (int i = 0; i < 4; ++i) v[i] = FInverted ? 1 - in[4 * x + i] / 255.0 : in[4 * x + i] / 255.0;
        TColor c = FManager->RGBToColor(FManager->CMYKToRGB({v[0], v[1], v[2], v[3]}));
        out[3 * x] = static_cast<std::uint8_t>(BlueOf(c));
        out[3 * x + 1] = static_cast<std::uint8_t>(GreenOf(c));
        out[3 * x + 2] = static_cast<std::uint8_t>(RedOf(c));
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

int TPDFJPEGImage::Width() const { return FBitmap ? FBitmap->Width() : FSource ? FSource->Width() : FData->Width; }
int TPDFJPEGImage::Height() const { return FBitmap ? FBitmap->Height() : FSource ? FSource->Height() : FData->Height; }
bool TPDFJPEGImage::Empty() const {
  return FData->Bytes.empty() && (!FSource || FSource->Width() == 0) && (!FBitmap || FBitmap->Width() == 0);
}

void TPDFJPEGImage::SetInverted() {
  if (FInverted) return;
  FBitmap.reset();
  FInverted = true;
  Decode();
}

void TPDFJPEGImage::SetColorManager(const TPDFColorManager* manager) {
  if (manager) FManager = manager;
}

}  // namespace pdf::paint
