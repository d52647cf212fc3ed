// The exported functions of Scanwort.dll: convert, forward, guard.
#include <windows.h>

#include "include/Scanwort.h"
#include "invoice_recognition/image/image_file.h"
#include "invoice_recognition/module_folder.h"
#include "invoice_recognition/recognizer.h"
#include "platform/code_page.h"
#include "platform/export_guard.h"
#include "platform/thread_state.h"

namespace {

using namespace invoice_recognition;

// The library's state: the engine lives from VAT_Init to VAT_UnInit, the QR
// record for one recognition.
CGrayCoreEngine& Engine() {
  // Built on first use and kept from then on, so VAT_Init, both recognition calls and VAT_UnInit
  // work on this one engine.
  static CGrayCoreEngine engine;
  return engine;
}
QrInvoiceInfo& QrRecord() {
  static QrInvoiceInfo record;
  return record;
}

int Recognize(const std::uint8_t* const* rows, int width, int height, int bits, wchar_t* result, wchar_t* extra) {
  // Both output buffers are tested before the engine or the QR record is touched, as a result
  // needs somewhere to go.
  if (result == nullptr || extra == nullptr) return RecognitionNoImage;
  TRecognitionState state{Engine(), QrRecord(), GetModuleFolder()};
  // The casts below reinterpret the caller's buffers in place, which needs wchar_t to be two bytes
  // wide, as it is on Windows.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return RecognizeInvoice(rows, width, height, bits, reinterpret_cast<char16_t*>(result),
                          reinterpret_cast<char16_t*>(extra), state);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // A null reserved means the library is unloaded while the process runs on; when the process
  // itself ends it is non-null and the release is left out.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) platform::ReleaseCallingThreadState();
  return TRUE;
}

extern "C" int __stdcall VAT_Init() {
  // Callers get 0 for a ready engine and 4 for a failed one; the guard is handed the same 4.
  return platform::Guarded(4, [] {
    std::string message;
    if (Engine().Init(GetModuleFolder(), message)) return 0;
    // The user reads it in the system's own 8-bit code page.
    ::MessageBoxA(nullptr, platform::Utf16ToAnsi(platform::Utf8ToUtf16(message)).c_str(), "Error", MB_OK);
    return 4;
  });
}

extern "C" int __stdcall VAT_UnInit() {
  platform::Guarded([] { Engine().UnInit(); });
  return 0;
}

extern "C" int __stdcall VAT_RecognizeImageMemory(const unsigned char* const* rows, int width, int height,
                                                  int bitsPerPixel, int, wchar_t* result, wchar_t* extra) {
  return platform::Guarded(static_cast<int>(RecognitionNoImage),
                           [&] { return Recognize(rows, width, height, bitsPerPixel, result, extra); });
}

extern "C" int __stdcall VAT_RecognizeImage(const wchar_t* path, int, wchar_t* result, wchar_t* extra) {
  return platform::Guarded(static_cast<int>(RecognitionNoImage), [&] {
    // Tested before the path object is built, since std::filesystem::path must not be given a null
    // pointer.
    if (path == nullptr) return static_cast<int>(RecognitionNoImage);
    const auto image = LoadFromFile(std::filesystem::path(path));
    if (!image) return static_cast<int>(RecognitionNoImage);
    // The image lives in this lambda until recognition has returned, so the rows passed on stay
    // valid throughout.
    return Recognize(image->Rows(), image->Width(), image->Height(), image->BitsPerPixel(), result, extra);
  });
}
