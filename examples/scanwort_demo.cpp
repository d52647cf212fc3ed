// Loads Scanwort.dll as an invoicing host would, initialises its engine and
// recognises a scanned invoice once from a file and once from memory. The
// outside recognition engines here are the stand-ins of the tests.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "include/Scanwort.h"

namespace {

using TInit = int(__stdcall*)();
using TRecognizeFile = int(__stdcall*)(const wchar_t*, int, wchar_t*, wchar_t*);
using TRecognizeMemory = int(__stdcall*)(const unsigned char* const*, int, int, int, int, wchar_t*, wchar_t*);

std::string Slot(const std::vector<wchar_t>& result, int first, int width) {
  std::string text;
  for (int i = first; i < first + width && result[static_cast<std::size_t>(i)] != 0; ++i)
    text.push_back(static_cast<char>(result[static_cast<std::size_t>(i)]));
  return text;
}

void Show(const char* how, int code, const std::vector<wchar_t>& result, const std::vector<wchar_t>& extra) {
  std::printf("%s: %d\n", how, code);
  const struct {
    const char* name;
    int first, width;
  } slots[] = {{"invoice code", SCANWORT_SLOT_INVOICE_CODE, 16},
               {"invoice number", SCANWORT_SLOT_INVOICE_NUMBER, 16},
               {"date", SCANWORT_SLOT_DATE, 16},
               {"buyer tax id", SCANWORT_SLOT_BUYER_TAX_ID, 32},
               {"seller tax id", SCANWORT_SLOT_SELLER_TAX_ID, 32},
               {"amount", SCANWORT_SLOT_AMOUNT, 16},
               {"tax", SCANWORT_SLOT_TAX, 16},
               {"total", SCANWORT_SLOT_TOTAL, 16},
               {"machine number", SCANWORT_SLOT_MACHINE_NUMBER, 16},
               {"cipher", SCANWORT_SLOT_CIPHER, 1024}};
  for (const auto& slot : slots) std::printf("  %-15s %s\n", slot.name, Slot(result, slot.first, slot.width).c_str());
  std::printf("  %-15s %d\n", "cipher status", result[SCANWORT_SLOT_STATUS]);
  std::printf("  %-15s %s\n", "mark flag", extra[SCANWORT_EXTRA_MARK_FLAG] == L'1' ? "set" : "not set");
}

}  // namespace

int main() {
  const HMODULE library = LoadLibraryA("Scanwort.dll");
  if (!library) {
    std::printf("Scanwort.dll did not load\n");
    return 1;
  }
  const auto init = reinterpret_cast<TInit>(reinterpret_cast<void*>(GetProcAddress(library, "VAT_Init")));
  const auto uninit = reinterpret_cast<TInit>(reinterpret_cast<void*>(GetProcAddress(library, "VAT_UnInit")));
  const auto fromFile =
      reinterpret_cast<TRecognizeFile>(reinterpret_cast<void*>(GetProcAddress(library, "VAT_RecognizeImage")));
  const auto fromMemory =
      reinterpret_cast<TRecognizeMemory>(reinterpret_cast<void*>(GetProcAddress(library, "VAT_RecognizeImageMemory")));
  if (!init || !uninit || !fromFile || !fromMemory) {
    std::printf("an export is missing\n");
    return 1;
  }
  std::printf("VAT_Init: %d\n", init());
  std::vector<wchar_t> result(SCANWORT_RESULT_LENGTH), extra(SCANWORT_EXTRA_LENGTH);
  Show("VAT_RecognizeImage(invoice.png)", fromFile(L"invoice.png", 0, result.data(), extra.data()), result, extra);

  // The same page as a host's own 8-bit rows: a white page with a black box
  // holds no invoice, so every slot stays empty.
  const int width = 2480, height = 1500;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height, 255);
  for (int y = 600; y < 700; ++y)
    for (int x = 1000; x < 1400; ++x) pixels[static_cast<std::size_t>(y) * width + x] = 0;
  std::vector<const unsigned char*> rows;
  rows.reserve(height);
  for (int y = 0; y < height; ++y) rows.push_back(pixels.data() + static_cast<std::size_t>(y) * width);
  std::vector<wchar_t> blank(SCANWORT_RESULT_LENGTH), blankExtra(SCANWORT_EXTRA_LENGTH);
  Show("VAT_RecognizeImageMemory(blank page)",
       fromMemory(rows.data(), width, height, 8, 0, blank.data(), blankExtra.data()), blank, blankExtra);
  std::printf("VAT_UnInit: %d\n", uninit());
  FreeLibrary(library);
  return 0;
}
