#include "invoice_recognition/engines/engine_prt_mcode.h"

#include <algorithm>
#include <limits>

#include "invoice_recognition/segment/box_geometry.h"

namespace invoice_recognition {

CEnginePrtMCode::~CEnginePrtMCode() { Close(); }

bool CEnginePrtMCode::Open(std::span<const std::uint8_t> model) {
  if (FOpen) return true;
  platform::TModule module = platform::TModule::Load("Dimquarry.dll");
  if (!module) return false;
  auto init = module.Symbol<TInit>("VAT_TessgroveInitExKnn");
  auto recognize = module.Symbol<TRecognize>("VAT_RecognizeOneCharKnn");
  auto uninit = module.Symbol<TUnInit>("VAT_TessgroveUnInitKnn");
  if (!init || !recognize || !uninit || model.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return false;
  if (init(model.data(), static_cast<int>(model.size())) == 0) return false;
  FModule = std::move(module);
  FInit = init;
  FRecognize = recognize;
  FUnInit = uninit;
  FOpen = true;
  return true;
}

void CEnginePrtMCode::Close() {
  if (FOpen && FUnInit) FUnInit();
  FOpen = false;
  FInit = nullptr;
  FRecognize = nullptr;
  FUnInit = nullptr;
  FModule.Release();
}

bool CEnginePrtMCode::Recognize(MImage& gray, Box box, void* text, void* aux) {
  if (!FOpen || gray.BitsPerPixel() != 8) return false;
  // The recogniser gets no image size: only boxes inside the page go out.
  if (!ClipBox(box, gray.Width(), gray.Height())) return false;
  return FRecognize(gray.Rows(), box.left, box.top, box.right, box.bottom, text, aux) == 0;
}

void CEnginePrtMCode::Read(MImage& gray, const Box& box, CharResult& record, TReadMode mode) {
  record = CharResult{};
  if (mode != TReadMode::WithoutBox) {
    record.left = box.left;
    record.top = box.top;
    record.right = box.right;
    record.bottom = box.bottom;
  }
  if (!FOpen) return;
  if (!Recognize(gray, box, record.code, record.scores)) {
    record.code[0] = kFailedCode;
    record.scores[0] = kFailedScore;
  }
}

}  // namespace invoice_recognition
