#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/standard_font.h"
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

  // Handles: kHandleBase plus the object's place in the registry; an object
  // registered twice keeps its handle, nullptr gets 0.
  std::uint32_t GetObjectHandle(const reader::TPDFDocument* document);
  std::uint32_t GetObjectHandle(const fonts::TPDFFont* font);
  // nullptr for an invalid handle or one that names an object of another kind.
  reader::TPDFDocument* GetDocumentByHandle(std::uint32_t handle) const;
  fonts::TPDFFont* GetFontByHandle(std::uint32_t handle) const;
  int SelectDocument(std::uint32_t handle);
  int CountPages();
  int GetCurrentPage();
  int GoToPage(int page);

  // Fonts for writing text into the selected document's pages. A standard
  // font (0 Courier ... 4 Helvetica ... 12 Symbol, 13 ZapfDingbats) is added
  // to the document, selected, and its handle returned; 0 for another index.
  std::uint32_t AddStandardFont(int index);
  // 1 when the handle names one of the selected document's fonts: it becomes
  // the current font, enters the current page's resources and is prepared at
  // 12 points for appended text.
  int SelectFont(std::uint32_t handle);
  std::uint32_t GetCurrentFontHandle();
  fonts::TPDFFont* CurrentFont() const { return FCurrentFont; }
  // Adds Helvetica when there is no current font or the document has none.
  void EnsureFont();
  double GetTextSize();
  int SetTextSize(double size);
  int GetFontCount() const;
  fonts::TPDFFont* GetFont(int index) const;

  // Renders the page (clamped into the document) as a BMP file image into
  // the empty stream. 0 only when the page could not be rendered at all;
  // failures inside its content show in LastRenderError().
  int RenderPageImage(int dpi, int page, paint::TMemoryStream& stream, int format = 0);

  std::int32_t LoadErrorCode = 0;
  const std::string& LastRenderError() const { return FRenderError; }
  // The last page had no bitmap for want of memory (or over the size cap).
  bool LastRenderOutOfMemory() const { return FRenderOutOfMemory; }
  // The units of its work budget that the last page used (see TPDFRenderer).
  std::uint64_t LastRenderWork() const { return FRenderWork; }
  reader::TPDFDocument& SelectedDocument() { return *FSelected; }
  const std::filesystem::path& SelectedFileName() const { return FFileNames.at(FSelected); }

  paint::TGDIPlusSettings Settings;
  int PageBoxIndex = 2;  // CropBox
  double ResolutionScale = 1.0;
  int JpegQuality = 75;
  TRenderExtensions Extensions;

 private:
  enum class TKind { Document, Font };
  struct THandleEntry {
    const void* Object;
    TKind Kind;
  };
  std::uint32_t Register(const void* object, TKind kind);
  const void* ObjectByHandle(std::uint32_t handle, TKind kind) const;
  bool HasFont(const fonts::TPDFFont* font) const;
  // Makes sure the current page's /Resources /Font maps the font's name to it.
  void AddPageFont(const fonts::TPDFFont& font);

  std::vector<std::unique_ptr<reader::TPDFDocument>> FDocuments;
  // Each document's fonts, in the order they were added.
  std::map<const reader::TPDFDocument*, std::vector<std::unique_ptr<fonts::TPDFFont>>> FFonts;
  std::vector<THandleEntry> FHandles;
  fonts::TPDFFont* FCurrentFont = nullptr;
  reader::TPDFDocument* FSelected = nullptr;
  std::map<const reader::TPDFDocument*, std::filesystem::path> FFileNames;
  std::string FRenderError;
  bool FRenderOutOfMemory = false;
  std::uint64_t FRenderWork = 0;
  bool FComInitialised = false;
};

// The library object the viewer creates; the two layers over the core add
// nothing.
class TPDFToolkitVersion : public TPDFToolkitCore {};
class TPDFToolkit : public TPDFToolkitVersion {};

// The text stored as the blank document's producer and creator.
extern const char kLibraryIdentification[];

}  // namespace pdf::render
