#include "invoice_recognition/engines/gray_core_engine.h"

#include <algorithm>
#include <cstring>

#include "invoice_recognition/engines/char_result.h"
#include "invoice_recognition/module_folder.h"
#include "platform/file.h"

namespace invoice_recognition {
namespace {

constexpr int kStateSize = 2048;
constexpr int kMaxSide = 255;
constexpr std::size_t kTransferSize = 65536;

}  // namespace

double Confidence(const CharResult& record) {
  const double s1 = record.scores[1];
  if (s1 == 0) return 0.0;
  return 1.0 - record.scores[0] / s1;
}

CGrayCoreEngine::~CGrayCoreEngine() { UnInit(); }

bool CGrayCoreEngine::Init(const std::filesystem::path& dictionaryFolder, std::string& message) {
  UnInit();
  platform::TModule module = platform::TModule::Load("Quillmere.dll");
  if (!module) {
    message = "LoadLibrary()失败";
    return false;
  }
  auto init = module.Symbol<TKernelInit>("Lumfield_KernelInit");
  auto setRange = module.Symbol<TSetRange>("Lumfield_SetRange");
  auto recognize = module.Symbol<TRecognize>("Lumfield_Recognize");
  auto end = module.Symbol<TKernelEnd>("Lumfield_KernelEnd");
  if (!init || !setRange || !recognize || !end) {
    message = "获取接口指针失败!";
    return false;
  }
  const auto dictionaryFile = FolderFile(dictionaryFolder, "Vossberg.lib");
  auto dictionary = dictionaryFile ? platform::ReadFileBytes(*dictionaryFile) : std::nullopt;
  if (!dictionary) {
    message = "打开字典文件失败!";
    return false;
  }
  std::memset(FState, 0, sizeof FState);
  if (init(FState, kStateSize, dictionary->data()) != 0) {
    message = "初始化灰度核心失败!";
    return false;
  }
  FDictionary = std::move(*dictionary);
  FModule = std::move(module);
  FKernelInit = init;
  FSetRange = setRange;
  FRecognize = recognize;
  FKernelEnd = end;
  return true;
}

void CGrayCoreEngine::UnInit() {
  if (FKernelEnd) FKernelEnd(FState);
  FKernelInit = nullptr;
  FSetRange = nullptr;
  FRecognize = nullptr;
  FKernelEnd = nullptr;
  FModule.Release();
  FDictionary.clear();
}

void CGrayCoreEngine::SetRange(TGrayRange range) {
  if (FSetRange) FSetRange(static_cast<int>(range), FState);
}

bool CGrayCoreEngine::Recognize(const MImage& gray, int left, int top, int right, int bottom, void* text,
                                void* scores) {
  if (left >= right || top >= bottom || !FRecognize || gray.BitsPerPixel() != 8) return false;
  // Only pixels inside the page go out; an area with none is a failed read.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, gray.Width());
  bottom = std::min(bottom, gray.Height());
  if (left >= right || top >= bottom) return false;
  const int columns = std::min(right - left, kMaxSide);
  const int rows = std::min(bottom - top, kMaxSide);
  std::vector<std::uint8_t> transfer(kTransferSize, 0);
  for (int y = 0; y < rows; ++y)
    std::memcpy(transfer.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(columns),
                gray.Row(top + y) + left, static_cast<std::size_t>(columns));
  return FRecognize(transfer.data(), rows, columns, text, scores, FState) == 0;
}

}  // namespace invoice_recognition
