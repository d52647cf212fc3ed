#pragma once
#include <cstdint>
#include <span>

#include "invoice_recognition/engines/char_result.h"
#include "invoice_recognition/engines/outside_calls.h"
#include "invoice_recognition/image/mimage.h"
#include "platform/module.h"

namespace invoice_recognition {

// The outside nearest-neighbour recogniser, opened with one character model
// for the duration of one field.
class CEnginePrtMCode {
 public:
  using TInit = int VAT_OUTSIDE_STDCALL(const void* model, int size);
  using TRecognize = int VAT_OUTSIDE_STDCALL(std::uint8_t** rows, int left, int top, int right, int bottom, void* text,
                                             void* aux);
  using TUnInit = void VAT_OUTSIDE_STDCALL();

  virtual ~CEnginePrtMCode();
  bool Open(std::span<const std::uint8_t> model);
  void Close();
  bool IsOpen() const { return FOpen; }
  // Reads one box of the gray page (clipped to it) into text and aux, two
  // zeroed 22-byte areas. False for a failed call or an empty box.
  bool Recognize(MImage& gray, Box box, void* text, void* aux);
  // Reads one box into a fresh record, the second output going to the
  // record's scores. Not open: the record stays zeroed. A failed read
  // leaves the failure code.
  enum class TReadMode { WithBox, WithoutBox };
  void Read(MImage& gray, const Box& box, CharResult& record, TReadMode mode);

 private:
  platform::TModule FModule;
  TInit* FInit = nullptr;
  TRecognize* FRecognize = nullptr;
  TUnInit* FUnInit = nullptr;
  bool FOpen = false;
};

}  // namespace invoice_recognition
