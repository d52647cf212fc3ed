/*
 * Holds the open documents and the fonts added to each, and hands them to callers as 32-bit
 * handles. One document is selected at a time, and the page, font and render calls work on it; the
 * constructor creates a blank one so that a selection exists from the start. A handle is turned
 * back into a pointer only after the lists that own the objects confirm it. Selecting a document,
 * page or font also keeps the current font and the page writer in step. Rendering leaves its error
 * details in members and returns to the page that was current before.
 */
#include "pdf/render/toolkit.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <new>

#include "pdf/reader/page_tree.h"
#include "pdf/reader/text_helpers.h"
#include "pdf/reader/wide_file.h"
#include "pdf/render/render_error.h"
#include "platform/file.h"

namespace pdf::render {

const char kLibraryIdentification[] = "Pagewick PDF engine 1.0";

TPDFToolkitCore::TPDFToolkitCore() {
  HRESULT status = CoInitialize(nullptr);
  // S_FALSE means that COM was already initialised on this thread, and it still needs a matching
  // CoUninitialize. A failed call must not be matched.
  FComInitialised = status == S_OK || status == S_FALSE;
  auto blank = std::make_unique<reader::TPDFDocument>();
  blank->CreateBlankDocument();
  // The length leaves out the terminating zero. Widening char by char is enough because the text
  // is plain ASCII.
  std::u16string identification(kLibraryIdentification, kLibraryIdentification + sizeof kLibraryIdentification - 1);
  for (const char* key : {"Producer", "Creator"})
    blank->SetInfoString(key, reader::EncodePDFTextString(identification, false));
  for (const char* key : {"CreationDate", "ModDate"}) blank->SetInfoString(key, reader::PDFDateNow());
  FSelected = blank.get();
  FFileNames[blank.get()] = std::filesystem::path();
  FDocuments.push_back(std::move(blank));
  // SelectDocument finds its target by searching FDocuments, so the document has to be in the list
  // by now.
  SelectDocument(GetObjectHandle(FSelected));
  GoToPage(1);
}

// Fonts are built on the structure of their document and therefore go before the documents. COM is
// released last, which must happen on the thread that initialised it.
TPDFToolkitCore::~TPDFToolkitCore() {
  FCurrentFont = nullptr;
  FFonts.clear();
  for (auto& document : FDocuments) {
    try {
      document.reset();
    } catch (...) {
    }
  }
  if (FComInitialised) CoUninitialize();
}

// The handle is kHandleBase plus the position in FHandles: the third distinct object gets
// kHandleBase + 2, and gets it again when registered again. Entries must therefore keep their
// positions. Null gives 0, which callers read as no object.
std::uint32_t TPDFToolkitCore::Register(const void* object, TKind kind) {
  if (!object) return 0;
  auto it = std::find_if(FHandles.begin(), FHandles.end(), [&](const THandleEntry& e) { return e.Object == object; });
  if (it != FHandles.end()) return kHandleBase + static_cast<std::uint32_t>(it - FHandles.begin());
  FHandles.push_back({object, kind});
  return kHandleBase + static_cast<std::uint32_t>(FHandles.size() - 1);
}

std::uint32_t TPDFToolkitCore::GetObjectHandle(const reader::TPDFDocument* document) {
  return Register(document, TKind::Document);
}

std::uint32_t TPDFToolkitCore::GetObjectHandle(const fonts::TPDFFont* font) { return Register(font, TKind::Font); }

const void* TPDFToolkitCore::ObjectByHandle(std::uint32_t handle, TKind kind) const {
  if ((handle & kHandleBase) != kHandleBase) return nullptr;
  // The low 27 bits are the index, so kHandleBase must have none of them set for this to undo
  // Register.
  std::size_t index = handle & 0x07FFFFFF;
  // The kind is compared too, so a font's handle asked for as a document gives null.
  if (index >= FHandles.size() || FHandles[index].Kind != kind) return nullptr;
  return FHandles[index].Object;
}

// The pointer from the handle table is only compared, not followed; what is returned comes from
// the list that owns the document.
reader::TPDFDocument* TPDFToolkitCore::GetDocumentByHandle(std::uint32_t handle) const {
  const void* object = ObjectByHandle(handle, TKind::Document);
  for (const auto& document : FDocuments)
    if (object && document.get() == object) return document.get();
  return nullptr;
}

// Searches the fonts of all documents; SelectFont narrows the result to the selected one with
// HasFont.
fonts::TPDFFont* TPDFToolkitCore::GetFontByHandle(std::uint32_t handle) const {
  const void* object = ObjectByHandle(handle, TKind::Font);
  if (!object) return nullptr;
  for (const auto& [document, list] : FFonts)
    for (const auto& font : list)
      if (font.get() == object) return font.get();
  return nullptr;
}

int TPDFToolkitCore::SelectDocument(std::uint32_t handle) {
  reader::TPDFDocument* document = GetDocumentByHandle(handle);
  if (!document) return 0;
  FSelected = document;
  // The current font must belong to the selected document, so it becomes the first font added
  // there, or null when there is none.
  FCurrentFont = GetFont(0);
  return 1;
}

int TPDFToolkitCore::GetFontCount() const {
  auto it = FFonts.find(FSelected);
  return it == FFonts.end() ? 0 : static_cast<int>(it->second.size());
}

fonts::TPDFFont* TPDFToolkitCore::GetFont(int index) const {
  // A lookup with find, unlike the index operator, does not create an empty list for a document
  // without fonts.
  auto it = FFonts.find(FSelected);
  if (it == FFonts.end() || index < 0 || index >= static_cast<int>(it->second.size())) return nullptr;
  return it->second[static_cast<std::size_t>(index)].get();
}

bool TPDFToolkitCore::HasFont(const fonts::TPDFFont* font) const {
  auto it = FFonts.find(FSelected);
  if (!font || it == FFonts.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const auto& f) { return f.get() == font; });
}

std::uint32_t TPDFToolkitCore::AddStandardFont(int index) {
  static const char* const kNames[] = {"Courier",     "Courier-Bold",   "Courier-BoldOblique",   "Courier-Oblique",
                                       "Helvetica",   "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
                                       "Times-Roman", "Times-Bold",     "Times-Italic",          "Times-BoldItalic",
                                       "Symbol",      "ZapfDingbats"};
  if (index < 0 || index > 13) return 0;
  auto font = std::make_unique<fonts::TPDFFont>(FSelected->Structure(), "TovelF" + reader::MakeTempFileStem());
  // The table counts from 0 and the font's number from 1: index 4 is Helvetica with number 5.
  font->InitStandardFont(kNames[index], index + 1);
  fonts::TPDFFont* added = font.get();
  // The list must own the font before SelectFont runs, since the handle is resolved through
  // FFonts.
  FFonts[FSelected].push_back(std::move(font));
  std::uint32_t handle = GetObjectHandle(added);
  SelectFont(handle);
  return handle;
}

// Enters the font in the resources of the current page, creating the font dictionary when there is
// none. It has to run for each page on which the font is used, which is why GoToPage selects the
// font again.
void TPDFToolkitCore::AddPageFont(const fonts::TPDFFont& font) {
  reader::TPDFStructure& structure = FSelected->Structure();
  reader::TPDFDictionary* resources = FSelected->PageTree().GetPageResources();
  if (!resources) return;
  auto* fontDictionary = reader::As<reader::TPDFDictionary>(resources->GetValue("Font", true));
  if (!fontDictionary) {
    fontDictionary = structure.NewDictionary();
    resources->SetValue("Font", fontDictionary);
  }
  const reader::TPDFIndRef* reference = font.Reference();
  const int number = reference ? reference->RefNumber() : 0;
  const int generation = reference ? reference->RefGeneration() : 0;
  reader::TPDFObject* entry = fontDictionary->GetValue(font.ResourceName(), false);
  auto* existing = reader::As<reader::TPDFIndRef>(entry);
  // Writes when the name is missing or refers to another object. A matching reference or a direct
  // entry is left alone.
  if (!entry || (existing && (existing->RefNumber() != number || existing->RefGeneration() != generation)))
    fontDictionary->SetValue(font.ResourceName(), structure.NewIndRef(number, generation));
}

// Sets the size to 12 every time, so a caller that wants another size must set it afterwards.
// Handle 0, or a font of another document, returns 0 and changes nothing.
int TPDFToolkitCore::SelectFont(std::uint32_t handle) {
  fonts::TPDFFont* font = GetFontByHandle(handle);
  if (!HasFont(font)) return 0;
  FCurrentFont = font;
  AddPageFont(*font);
  FSelected->PageTree().Writer().SetFont(font, font->ResourceName(), 12);
  return 1;
}

std::uint32_t TPDFToolkitCore::GetCurrentFontHandle() { return FCurrentFont ? GetObjectHandle(FCurrentFont) : 0; }

void TPDFToolkitCore::EnsureFont() {
  // Index 4 is Helvetica; AddStandardFont also makes it current and adds it to the page.
  if (!FCurrentFont || GetFontCount() == 0) AddStandardFont(4);
}

// Can change the document: without a current font, Helvetica is added to it first.
int TPDFToolkitCore::SetTextSize(double size) {
  EnsureFont();
  if (!FCurrentFont) return 0;
  FSelected->PageTree().Writer().SetFont(FCurrentFont, FCurrentFont->ResourceName(), size);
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
  // OpenStream has just selected the new document and stored an empty path for it, which the real
  // path now replaces.
  if (result == 1) FFileNames[FSelected] = file;
  return result;
}

// The document joins the list only once it has loaded. On failure it is freed here, and the
// earlier selection stays.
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
  // A missing password gets a code of its own, so that the caller can tell it from other load
  // failures.
  LoadErrorCode = result == reader::TPDFDocument::kNoPassword ? kNoPassword : kLoadFailed;
  return 0;
}

int TPDFToolkitCore::CountPages() { return FSelected->PageTree().GetTotalPages(); }
int TPDFToolkitCore::GetCurrentPage() { return FSelected->PageTree().CurrentPageNumber(); }
double TPDFToolkitCore::GetTextSize() { return FSelected->PageTree().Writer().FontSize(); }

int TPDFToolkitCore::GoToPage(int page) {
  FSelected->PageTree().SetCurrentPage(page);
  const int current = GetCurrentPage();
  // Read before SelectFont, which resets the size to 12: a size of 18 would otherwise be lost at
  // each page change.
  const double size = GetTextSize();
  // A loaded document has no fonts of its own, so this selects nothing.
  SelectFont(GetCurrentFontHandle());
  // A size of 0 is not put back, which also keeps SetTextSize from adding a font.
  if (size > 0) SetTextSize(size);
  return page == current ? 1 : 0;
}

// Returns 1 on success and 0 on failure. Results of the previous call are cleared first, so the
// error members describe this call alone.
int TPDFToolkitCore::RenderPageImage(int dpi, int page, paint::TMemoryStream& stream, int format) {
  FRenderError.clear();
  FRenderOutOfMemory = false;
  FRenderWork = 0;
  const int previous = GetCurrentPage();
  int result = 1;
  try {
    if (page <= 0) page = 1;
    // In a document of 5 pages, page 0 renders page 1 and page 9 renders page 5.
    if (page > CountPages()) page = CountPages();
    reader::TPDFOCGStateList states;
    FSelected->GetOCGStates(states);
    if (RenderPageToStream(FSelected->PageTree(), page, format, states, PageBoxIndex, FRenderError, stream, Settings,
                           JpegQuality, dpi * ResolutionScale, Extensions, &FRenderWork) == 0)
      result = 0;
  } catch (const std::exception& error) {
    // A page that cannot even be sized renders nothing; the caller sees why.
    FRenderError = std::string("Rendering exception: ") + error.what();
    // Both exception types mean that memory ran out, which the caller can then tell from a page
    // with broken content.
    FRenderOutOfMemory =
        dynamic_cast<const EPageMemory*>(&error) != nullptr || dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
    result = 0;
  }
  // Runs after a caught failure too, so that a render does not move the caller's current page.
  GoToPage(previous);
  return result;
}

}  // namespace pdf::render
