#include "pdf/render/toolkit.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>

#include "pdf/reader/text_helpers.h"
#include "platform/file.h"

namespace pdf::render {

const char kLibraryIdentification[] = "Pagewick PDF engine 1.0";

TPDFToolkitCore::TPDFToolkitCore() {
  HRESULT status = CoInitialize(nullptr);
  FComInitialised = status == S_OK || status == S_FALSE;
  auto blank = std::make_unique<reader::TPDFDocument>();
  blank->CreateBlankDocument();
  std::u16string identification(kLibraryIdentification, kLibraryIdentification + sizeof kLibraryIdentification - 1);
  for (const char* key : {"Producer", "Creator"})
    blank->SetInfoString(key, reader::EncodePDFTextString(identification, false));
  for (const char* key : {"CreationDate", "ModDate"}) blank->SetInfoString(key, reader::PDFDateNow());
  FSelected = blank.get();
  FFileNames[blank.get()] = std::filesystem::path();
  FDocuments.push_back(std::move(blank));
  SelectDocument(GetObjectHandle(FSelected));
  GoToPage(1);
}

TPDFToolkitCore::~TPDFToolkitCore() {
  for (auto& document : FDocuments) {
    try {
      document.reset();
    } catch (...) {
    }
  }
  if (FComInitialised) CoUninitialize();
}

std::uint32_t TPDFToolkitCore::GetObjectHandle(const reader::TPDFDocument* document) {
  if (!document) return 0;
  auto it = std::find(FHandles.begin(), FHandles.end(), document);
  if (it != FHandles.end()) return kHandleBase + static_cast<std::uint32_t>(it - FHandles.begin());
  FHandles.push_back(document);
  return kHandleBase + static_cast<std::uint32_t>(FHandles.size() - 1);
}

reader::TPDFDocument* TPDFToolkitCore::GetDocumentByHandle(std::uint32_t handle) const {
  if ((handle & kHandleBase) != kHandleBase) return nullptr;
  std::size_t index = handle & 0x07FFFFFF;
  if (index >= FHandles.size()) return nullptr;
  for (const auto& document : FDocuments)
    if (document.get() == FHandles[index]) return document.get();
  return nullptr;
}

int TPDFToolkitCore::SelectDocument(std::uint32_t handle) {
  reader::TPDFDocument* document = GetDocumentByHandle(handle);
  if (!document) return 0;
  FSelected = document;
  return 1;
}

int TPDFToolkitCore::OpenFile(const std::filesystem::path& file, const std::u16string& password) {
  if (!platform::FileExists(file)) return 0;
  std::optional<std::vector<std::uint8_t>> bytes = platform::ReadFileBytes(file);
  if (!bytes) return 0;
  int result = 0;
  try {
    result = OpenStream(std::string(bytes->begin(), bytes->end()), password);
  } catch (const std::exception&) {
    return 0;
  }
  if (result == 1) FFileNames[FSelected] = file;
  return result;
}

int TPDFToolkitCore::OpenStream(std::string bytes, const std::u16string& password) {
  LoadErrorCode = 0;
  auto document = std::make_unique<reader::TPDFDocument>();
  reader::TPDFDocument::TLoadResult result = document->LoadDocument(std::move(bytes), password);
  if (result == reader::TPDFDocument::kLoaded) {
    reader::TPDFDocument* loaded = document.get();
    FDocuments.push_back(std::move(document));
    FFileNames[loaded] = std::filesystem::path();
    SelectDocument(GetObjectHandle(loaded));
    return 1;
  }
  LoadErrorCode = result == reader::TPDFDocument::kNoPassword ? kNoPassword : kLoadFailed;
  return 0;
}

int TPDFToolkitCore::CountPages() { return FSelected->PageTree().GetTotalPages(); }
int TPDFToolkitCore::GetCurrentPage() { return FSelected->PageTree().CurrentPageNumber(); }
double TPDFToolkitCore::GetTextSize() { return FSelected->PageTree().Writer().FontSize(); }

int TPDFToolkitCore::GoToPage(int page) {
  FSelected->PageTree().SetCurrentPage(page);
  // The document's font list is empty on the viewer's road (only standard
  // fonts added for page writing fill it), so no font is selected here.
  return page == GetCurrentPage() ? 1 : 0;
}

int TPDFToolkitCore::RenderPageImage(int dpi, int page, paint::TMemoryStream& stream, int format) {
  FRenderError.clear();
  const int previous = GetCurrentPage();
  int result = 1;
  try {
    if (page <= 0) page = 1;
    if (page > CountPages()) page = CountPages();
    reader::TPDFOCGStateList states;
    FSelected->GetOCGStates(states);
    if (RenderPageToStream(FSelected->PageTree(), page, format, states, PageBoxIndex, FRenderError, stream, Settings,
                           JpegQuality, dpi * ResolutionScale, Extensions) == 0)
      result = 0;
  } catch (const std::exception& error) {
    // A page that cannot even be sized renders nothing; the caller sees why.
    FRenderError = std::string("Rendering exception: ") + error.what();
    result = 0;
  }
  GoToPage(previous);
  return result;
}

}  // namespace pdf::render
