#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/paint/gdiplus_settings.h"
#include "pdf/paint/memory_stream.h"
#include "pdf/reader/document.h"
#include "pdf/render/render_driver.h"

namespace pdf::render {

// The one object through which the viewer uses the PDF engine: it opens
// files into documents, selects pages and renders one page at a time. It
// owns every document it opened; nothing of it outlives its owner.
class TPDFToolkitCore {
 public:
  static constexpr std::uint32_t kHandleBase = 0x58000000;
  static constexpr std::int32_t kLoadFailed = 401;
  static constexpr std::int32_t kNoPassword = 404;

  TPDFToolkitCore();
  ~TPDFToolkitCore();
  TPDFToolkitCore(const TPDFToolkitCore&) = delete;
  TPDFToolkitCore& operator=(const TPDFToolkitCore&) = delete;

  // 1 when the file opened and its document is selected, else 0.
  int OpenFile(const std::filesystem::path& file, const std::u16string& password);
  int OpenStream(std::string bytes, const std::u16string& password);

  std::uint32_t GetObjectHandle(const reader::TPDFDocument* document);
  reader::TPDFDocument* GetDocumentByHandle(std::uint32_t handle) const;
  int SelectDocument(std::uint32_t handle);
  int CountPages();
  int GetCurrentPage();
  int GoToPage(int page);
  double GetTextSize();

  // Renders the page (clamped into the document) as a BMP file image into
  // the empty stream. 0 only when the page could not be rendered at all;
  // failures inside its content show in LastRenderError().
  int RenderPageImage(int dpi, int page, paint::TMemoryStream& stream, int format = 0);

  std::int32_t LoadErrorCode = 0;
  const std::string& LastRenderError() const { return FRenderError; }
  reader::TPDFDocument& SelectedDocument() { return *FSelected; }
  const std::filesystem::path& SelectedFileName() const { return FFileNames.at(FSelected); }

  paint::TGDIPlusSettings Settings;
  int PageBoxIndex = 2;  // CropBox
  double ResolutionScale = 1.0;
  int JpegQuality = 75;
  TRenderExtensions Extensions;

 private:
  std::vector<std::unique_ptr<reader::TPDFDocument>> FDocuments;
  std::vector<const void*> FHandles;
  reader::TPDFDocument* FSelected = nullptr;
  std::map<const reader::TPDFDocument*, std::filesystem::path> FFileNames;
  std::string FRenderError;
  bool FComInitialised = false;
};

// The text stored as the blank document's producer and creator.
extern const char kLibraryIdentification[];

}  // namespace pdf::render
