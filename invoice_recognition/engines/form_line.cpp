#include "invoice_recognition/engines/form_line.h"

#include <cstdint>

#include "invoice_recognition/engines/outside_calls.h"
#include "platform/module.h"

namespace invoice_recognition {

float EraseFormLines(MImage& binary) {
  using TEraseLine = int VAT_OUTSIDE_STDCALL(std::uint8_t * *rows, int* width, int* height, int* count, float* angle);
  if (binary.BitsPerPixel() != 1) return 0.0f;
  platform::TModule module = platform::TModule::Load("Form.dll");
  auto erase = module.Symbol<TEraseLine>("EraseLine");
  if (!erase) return 0.0f;
  int width = binary.Width();
  int height = binary.Height();
  int count = 0;
  float angle = 0.0f;
  erase(binary.Rows(), &width, &height, &count, &angle);
  return angle;
}

}  // namespace invoice_recognition
