#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "invoice_recognition/engines/outside_calls.h"
#include "invoice_recognition/image/mimage.h"
#include "platform/module.h"

namespace invoice_recognition {

// Character ranges of the gray-level engine.
enum class TGrayRange { Cipher = 1, InvoiceCode = 2, InvoiceNumber = 8, MachineAndTaxNumbers = 16 };

// The outside gray-level recognition engine with its dictionary. Empty until
// Init succeeds; an empty engine recognises nothing.
class CGrayCoreEngine {
 public:
  using TKernelInit = short VAT_OUTSIDE_CDECL(void* state, int stateSize, const void* dictionary);
  using TSetRange = short VAT_OUTSIDE_CDECL(int range, void* state);
  using TRecognize = short VAT_OUTSIDE_CDECL(const std::uint8_t* pixels, int rows, int columns, void* text,
                                             void* scores, void* state);
  using TKernelEnd = short VAT_OUTSIDE_CDECL(void* state);

  virtual ~CGrayCoreEngine();
  // Loads the engine by the system's library search and the dictionary from
  // the folder. On failure the error text (UTF-8) is returned through
  // message, and the engine is empty.
  bool Init(const std::filesystem::path& dictionaryFolder, std::string& message);
  void UnInit();
  bool Ready() const { return FRecognize != nullptr; }

  void SetRange(TGrayRange range);
  // Recognises gray pixels [left, right) x [top, bottom), cut to 255 x 255
  // from the top-left corner, into the two 22-byte output areas.
  bool Recognize(const MImage& gray, int left, int top, int right, int bottom, void* text, void* scores);

 private:
  alignas(8) std::uint8_t FState[2048] = {};
  std::vector<std::uint8_t> FDictionary;
  platform::TModule FModule;
  TKernelInit* FKernelInit = nullptr;
  TSetRange* FSetRange = nullptr;
  TRecognize* FRecognize = nullptr;
  TKernelEnd* FKernelEnd = nullptr;
};

}  // namespace invoice_recognition
