/*
 * Shows a PDF file in a modal window whose pages are all rendered to bitmaps when it opens. View
 * clears the old state and ShowModal disables the thread's other windows, posts WM_LOAD_PDF and
 * runs a message loop; that message starts LoadAndRenderPdf, which fills FPages and handles
 * waiting messages between pages. Closing the window just sets FCloseRequested, which ends the
 * loop once control is back in it. FPages owns the bitmaps and the viewer control asks for them by
 * index through OnNeedPage, so both must be filled and cleared in step.
 */
#include "pdf_viewer/frm_main.h"

#include <commctrl.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "pdf/paint/memory_stream.h"
#include "pdf/render/standard_extensions.h"
#include "pdf/render/toolkit.h"
#include "pdf_viewer/printing.h"
#include "platform/code_page.h"
#include "platform/export_guard.h"
#include "platform/file.h"
#include "platform/window_owner.h"

namespace pdf_viewer {

namespace {

constexpr wchar_t kFormClass[] = L"PagewickViewerForm";
constexpr wchar_t kPanelClass[] = L"PagewickButtonPanel";
constexpr wchar_t kDefaultCaption[] = L"PDF查看器";
constexpr COLORREF kCaptionColor = RGB(0x22, 0x83, 0xB7);
constexpr COLORREF kDownColor = RGB(0xDA, 0xEA, 0xF5);
constexpr int kPanelWidth = 80;
constexpr int kStatusHeight = 21;
constexpr int kFirstPanelWidth = 100;
constexpr int kSecondPanelWidth = 50;
// A button's control id is this base plus its index; DrawButton and PanelProc subtract it again.
constexpr int kButtonIdBase = 100;

// Buttons with the same Group other than 0 exclude one another, while Group 0 marks a plain
// command. Down is the state the button starts with, and Top its offset within the panel.
struct TButtonLayout {
  const wchar_t* Caption;
  int Top;
  int Group;
  bool Down;
  TGlyph Glyph;
};

// One index serves this table, FButtons and the btn constants, so the order here must agree with
// those constants.
constexpr TButtonLayout kButtons[] = {
    {L"适应页面", 6, 1, false, TGlyph::FitPage},        {L"适应宽度", 57, 1, true, TGlyph::FitWidth},
    {L"原始尺寸", 109, 1, false, TGlyph::OriginalSize}, {L"单页显示", 161, 2, true, TGlyph::SinglePage},
    {L"双页显示", 213, 2, false, TGlyph::DoublePage},   {L"打印输出", 268, 0, false, TGlyph::Print},
};

std::wstring Wide(std::string_view ansi) {
  // wchar_t has 16 bits on Windows, so the UTF-16 units can be copied one by one, surrogate pairs
  // included.
  const std::u16string text = platform::AnsiToUtf16(ansi);
  return {text.begin(), text.end()};
}

std::wstring MessageOf(const std::exception& error) {
  // Running out of memory gets a message the user can understand; other texts are taken as UTF-8.
  if (dynamic_cast<const std::bad_alloc*>(&error)) return L"内存不足";
  const std::u16string text = platform::Utf8ToUtf16(error.what());
  return {text.begin(), text.end()};
}

BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM list) {
  // Windows that are already disabled aren't collected, so ShowModal won't enable one that its
  // program had disabled for reasons of its own.
  if (IsWindowVisible(window) && IsWindowEnabled(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

TfrmMain::TfrmMain(HINSTANCE instance) : FInstance(instance) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW form{};
  form.cbSize = sizeof(form);
  form.lpfnWndProc = WindowProc;
  form.hInstance = instance;
  form.hCursor = LoadCursor(nullptr, IDC_ARROW);
  form.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  form.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  form.lpszClassName = kFormClass;
  WNDCLASSEXW panel = form;
  panel.lpfnWndProc = PanelProc;
  panel.hIcon = nullptr;
  panel.lpszClassName = kPanelClass;
  for (const WNDCLASSEXW* windowClass : {&form, &panel})
    if (!RegisterClassExW(windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      throw std::runtime_error("the viewer's window classes could not be registered");
  TMyImageViewer::RegisterClass(instance);

  FFont = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"宋体");
  // Passes this along so that WindowProc can find its object. The window is created hidden, and
  // ShowModal shows it.
  FWindow = CreateWindowExW(0, kFormClass, kDefaultCaption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 192, 130, 928, 480,
                            nullptr, nullptr, instance, this);
  if (!FWindow) throw std::runtime_error("the viewer window could not be created");
  CreateControls();
}

TfrmMain::~TfrmMain() {
  // The viewer control goes first, because its window is a child of the form's.
  FViewer.reset();
  if (FWindow) {
    // With the owner cleared, messages sent while the window is destroyed go to DefWindowProcW and
    // not to an object that is being taken apart.
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    DestroyWindow(FWindow);
  }
  if (FFont) DeleteObject(FFont);
}

// To be called when no window of these classes is left, since Windows refuses to unregister a
// class still in use.
void TfrmMain::UnregisterClasses(HINSTANCE instance) {
  UnregisterClassW(kFormClass, instance);
  UnregisterClassW(kPanelClass, instance);
  TMyImageViewer::UnregisterClass(instance);
}

void TfrmMain::CreateControls() {
  StatusBar1 = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, FWindow, nullptr, FInstance,
                               nullptr);
  // Right edges of the two parts: the first ends at 100 pixels, and -1 lets the second run to the
  // end of the bar.
  int edges[] = {kFirstPanelWidth, -1};
  SendMessageW(StatusBar1, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  SendMessageW(StatusBar1, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
  SetStatus(0, L" 当前PDF文件");
  // A child of the status bar, so it moves with it and lies over the second part. It stays hidden
  // until a file is being loaded.
  ProgressBar1 = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | PBS_SMOOTH, 0, 0, 0, 0, StatusBar1, nullptr,
                                 FInstance, nullptr);
  SetWindowLongPtrW(ProgressBar1, GWL_EXSTYLE, GetWindowLongPtrW(ProgressBar1, GWL_EXSTYLE) & ~WS_EX_STATICEDGE);

  Panel2 = CreateWindowExW(0, kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kPanelWidth, 100,
                           FWindow, nullptr, FInstance, this);
  for (int i = 0; i < ButtonCount; ++i) {
    // The buttons are children of the panel, so their WM_COMMAND and WM_DRAWITEM messages arrive
    // in PanelProc, not in the form.
    FButtons[i].Window = CreateWindowExW(
        0, L"BUTTON", kButtons[i].Caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 5, kButtons[i].Top, 70, 48, Panel2,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonIdBase + i)), FInstance, nullptr);
    FButtons[i].Down = kButtons[i].Down;
    FButtons[i].Group = kButtons[i].Group;
  }
  FViewer = std::make_unique<TMyImageViewer>(FWindow, FInstance);
  FViewer->OnNeedPage = [this](int index) { SupplyPageBitmap(index); };
  ArrangeControls();
}

void TfrmMain::ArrangeControls() {
  // WM_SIZE can arrive while the window is still being created, before there are controls to
  // place.
  if (!StatusBar1 || !Panel2) return;
  RECT client{};
  GetClientRect(FWindow, &client);
  MoveWindow(StatusBar1, 0, client.bottom - kStatusHeight, client.right, kStatusHeight, TRUE);
  // A client area of 900 x 440 leaves a height of 419 above the status bar, the panel at x = 820
  // and 820 pixels for the viewer. The lower limit of 0 covers a window smaller than its bars.
  const int height = std::max(0, static_cast<int>(client.bottom) - kStatusHeight);
  MoveWindow(Panel2, std::max(0, static_cast<int>(client.right) - kPanelWidth), 0, kPanelWidth, height, TRUE);
  if (FViewer)
    MoveWindow(FViewer->Window(), 0, 0, std::max(0, static_cast<int>(client.right) - kPanelWidth), height, TRUE);
  PlaceProgressBar();
}

void TfrmMain::PlaceProgressBar() {
  RECT bar{};
  GetClientRect(StatusBar1, &bar);
  // In a bar of 900 x 21 this gives x = 105, a width of 793 and a height of 13, which leaves 2
  // pixels free at the right.
  MoveWindow(ProgressBar1, kFirstPanelWidth + 5, 5, std::max(0, static_cast<int>(bar.right) - kFirstPanelWidth - 7),
             std::max(0, static_cast<int>(bar.bottom) - 8), TRUE);
}

void TfrmMain::DrawButton(const DRAWITEMSTRUCT& item) {
  const int index = static_cast<int>(item.CtlID) - kButtonIdBase;
  if (index < 0 || index >= ButtonCount) return;
  const TButtonState& button = FButtons[static_cast<std::size_t>(index)];
  HDC dc = item.hDC;
  RECT box = item.rcItem;
  const bool enabled = !(item.itemState & ODS_DISABLED);
  // A chosen mode and a button held down by the mouse look alike; both also shift picture and
  // caption by one pixel.
  const bool pressed = button.Down || (item.itemState & ODS_SELECTED);
  if (pressed) {
    // A light tint of the caption colour, so that the chosen mode stands out.
    HBRUSH tint = CreateSolidBrush(kDownColor);
    FillRect(dc, &box, tint);
    DeleteObject(tint);
    DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
  } else {
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
  }
  const COLORREF color = enabled ? kCaptionColor : GetSysColor(COLOR_GRAYTEXT);
  const int offset = pressed ? 1 : 0;
  // Centres the 32 pixel picture: in a button 70 wide it starts at 19. The caption follows at 34,
  // right below the picture's 2 + 32.
  DrawGlyph(dc, kButtons[index].Glyph, box.left + (box.right - box.left - 32) / 2 + offset, box.top + 2 + offset,
            color);
  HGDIOBJ previous = SelectObject(dc, FFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  RECT text{box.left + offset, box.top + 34 + offset, box.right + offset, box.bottom};
  DrawTextW(dc, kButtons[index].Caption, -1, &text, DT_CENTER | DT_TOP | DT_SINGLELINE);
  SelectObject(dc, previous);
}

void TfrmMain::Click(int index) {
  TButtonState& button = FButtons[static_cast<std::size_t>(index)];
  if (button.Group != 0) {
    for (TButtonState& other : FButtons)
      if (other.Group == button.Group && other.Down != (&other == &button)) {
        other.Down = &other == &button;
        InvalidateRect(other.Window, nullptr, TRUE);
      }
  }
  // The flags are up to date by now; the handlers read them and aren't told which button was
  // clicked.
  if (button.Group == 1) btnFitPageClick();
  if (button.Group == 2) btnSinglePageClick();
  if (index == btnPrint) btnPrintClick();
}

void TfrmMain::btnFitPageClick() {
  FViewer->SetFitMode(FButtons[btnFitPage].Down    ? TFitMode::Page
                      : FButtons[btnFitWidth].Down ? TFitMode::Width
                                                   : TFitMode::Original);
}

void TfrmMain::btnSinglePageClick() {
  if (FButtons[btnSinglePage].Down) {
    FViewer->SetPageMode(TPageMode::Single);
    EnableWindow(FButtons[btnOrgSize].Window, TRUE);
    return;
  }
  // Two pages across are always fitted: original size gives way to fit width.
  if (FButtons[btnOrgSize].Down) Click(btnFitWidth);
  FViewer->SetPageMode(TPageMode::Double);
  // Disabled while two pages are shown, so that the combination excluded above can't be chosen
  // afterwards.
  EnableWindow(FButtons[btnOrgSize].Window, FALSE);
}

void TfrmMain::btnPrintClick() {
  try {
    wchar_t caption[256] = {};
    GetWindowTextW(FWindow, caption, 256);
    PrintPages(FWindow, FPages, caption);
  } catch (const std::exception& error) {
    ShowMessage(MessageOf(error));
  }
}

void TfrmMain::MouseWheel(int delta, POINT screen) {
  RECT viewer{};
  GetWindowRect(FViewer->Window(), &viewer);
  // Windows sends wheel messages to the window with the focus, wherever the pointer is, so its
  // screen position decides whether the viewer scrolls.
  if (PtInRect(&viewer, screen)) FViewer->WheelScroll(delta);
}

void TfrmMain::ResetViewer() {
  // The viewer is reset first, because SupplyPageBitmap has handed it pointers into FPages.
  FViewer->Reset();
  FPages.clear();
  FPages.shrink_to_fit();
  FFileName.clear();
  FDpi = 0;
  SetStatus(0, L" 当前PDF文件");
  SetStatus(1, L"");
}

void TfrmMain::SupplyPageBitmap(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < FPages.size())
    FViewer->SetPageBitmap(index, &FPages[static_cast<std::size_t>(index)]);
}

void TfrmMain::SetStatus(int panel, const std::wstring& text) {
  SendMessageW(StatusBar1, SB_SETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(text.c_str()));
}

void TfrmMain::ShowMessage(const std::wstring& text) {
  wchar_t caption[256] = {};
  GetWindowTextW(FWindow, caption, 256);
  MessageBoxW(FWindow, text.c_str(), caption, MB_OK);
}

void TfrmMain::ProcessMessages() {
  MSG message;
  // Handles what is waiting and returns without blocking, so the load can call it between pages.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Taking WM_QUIT out of the queue uses it up, so it is noted here and posted again at the end
    // of ShowModal.
    if (message.message == WM_QUIT) {
      // Passed on to the host's loop once the window is closed.
      FQuitReceived = true;
      FQuitCode = message.wParam;
      FCloseRequested = true;
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

int TfrmMain::View(const char* fileName, int dpi, const char* caption) {
  if (FModal) return 1;  // called again from inside our own message loop
  ResetViewer();
  // Set before loading, because ShowMessage uses the window's title for its boxes. A null or empty
  // caption selects the default one.
  SetWindowTextW(FWindow, caption && *caption ? Wide(caption).c_str() : kDefaultCaption);
  FFileName = fileName ? fileName : "";
  FDpi = dpi;
  ShowModal();
  // The result is 1 for a failed load too; the user has been told of it in a message box.
  return 1;
}

void TfrmMain::ShowModal() {
  // The host's other windows wait while the viewer is open.
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&disabled));
  disabled.erase(std::remove(disabled.begin(), disabled.end(), FWindow), disabled.end());
  HWND previousActive = GetActiveWindow();
  for (HWND window : disabled) EnableWindow(window, FALSE);

  // Has to be set before the loop starts, since Handle ignores WM_LOAD_PDF and WM_CLOSE while it
  // is false.
  FModal = true;
  FCloseRequested = false;
  FQuitReceived = false;
  ShowWindow(FWindow, SW_SHOWMAXIMIZED);
  SetForegroundWindow(FWindow);
  // Posted and not called directly, so that loading runs inside the message loop below.
  PostMessageW(FWindow, WM_LOAD_PDF, 0, 0);
  MSG message;
  while (!FCloseRequested) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      FQuitReceived = true;
      FQuitCode = message.wParam;
      break;
    }
    // GetMessageW returns -1 on an error, and message then holds nothing to dispatch.
    if (got < 0) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Guarded, so that an exception here can't skip the lines that give the host its windows back.
  platform::Guarded([&] { ResetViewer(); });
  // The windows are enabled before the form is hidden; otherwise Windows would find none of them
  // fit to activate and could bring another program to the front. Any of them may have been
  // destroyed meanwhile.
  for (HWND window : disabled)
    if (IsWindow(window)) EnableWindow(window, TRUE);
  ShowWindow(FWindow, SW_HIDE);
  if (previousActive && IsWindow(previousActive)) SetActiveWindow(previousActive);
  FModal = false;
  if (FQuitReceived) PostQuitMessage(static_cast<int>(FQuitCode));
}

int TfrmMain::LoadAndRenderPdf() {
  // Posted messages are handed out before WM_PAINT, so the new window hasn't been painted yet;
  // this lets it appear before the work begins.
  ProcessMessages();
  const std::wstring name = Wide(FFileName);
  try {
    // Lives for this load only: the bitmaps in FPages are all that is left of the document
    // afterwards.
    pdf::render::TPDFToolkit toolkit;
    toolkit.Extensions = pdf::render::StandardExtensions();
    pdf::paint::TMemoryStream stream;
    const std::filesystem::path path = platform::PathFromAnsi(FFileName);
    std::error_code error;
    // With the error code given, a path that can't be examined counts as missing and doesn't
    // throw.
    if (FFileName.empty() || !std::filesystem::is_regular_file(path, error)) {
      SetStatus(0, L"文件不存在");
      ShowMessage(L"文件" + name + L" 不存在");
      return 1;
    }
    const int dpi = FDpi == 0 ? kDefaultDpi : FDpi;
    if (toolkit.OpenFile(path, u"") != 1) {
      SetStatus(0, L"载入文件出错");
      ShowMessage(L"载入文件" + name + L" 出错");
      return 1;
    }
    const int count = toolkit.CountPages();
    ShowWindow(ProgressBar1, SW_SHOW);
    SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, std::max(count - 1, 0));
    SendMessageW(ProgressBar1, PBM_SETPOS, 0, 0);
    SetStatus(0, L"正在载入文件...");
    ProcessMessages();
    // A page without a bitmap (too large, or no memory for it) is left out
    // and the others still load; the user is told once, at the end.
    bool pageOutOfMemory = false;
    try {
      // Toolkit pages count from 1 and FPages from 0, without gaps: if page 2 of 3 is left out,
      // page 3 gets index 1. The viewer adds its pages in the same step, so its indices agree.
      for (int page = 1; page <= count; ++page) {
        stream.Clear();
        toolkit.RenderPageImage(dpi, page, stream, 0);
        pageOutOfMemory = pageOutOfMemory || toolkit.LastRenderOutOfMemory();
        if (stream.Size() > 0) {
          try {
            TPageBitmap bitmap = LoadBmp(stream.Bytes());
            // The encoded image goes as soon as it is decoded, so the page isn't held twice for
            // longer than needed.
            stream.Clear();
            if (!bitmap.Empty()) {
              // Read before the move, which takes the bitmap's contents away. The page is in
              // FPages before AddPage, so a request for it can be answered at once.
              const int width = bitmap.Width(), height = bitmap.Height();
              FPages.push_back(std::move(bitmap));
              FViewer->AddPage(width, height);
            }
          } catch (const std::bad_alloc&) {
            pageOutOfMemory = true;
          } catch (const std::exception&) {
            // not a bitmap the viewer can show: the page is left out
          }
        }
        stream.Clear();
        SendMessageW(ProgressBar1, PBM_DELTAPOS, 1, 0);
        ProcessMessages();
      }
    } catch (...) {
      ShowWindow(ProgressBar1, SW_HIDE);
      throw;
    }
    ShowWindow(ProgressBar1, SW_HIDE);
    if (pageOutOfMemory) ShowMessage(L"内存不足");
    SetStatus(0, L"当前PDF文件");
    SetStatus(1, name);
  } catch (const std::exception& error) {
    ShowMessage(MessageOf(error));
  }
  return 1;
}

LRESULT TfrmMain::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      ArrangeControls();
      return 0;
    // Not passed to DefWindowProcW, which would destroy the window while the loop and the form
    // still use it.
    case WM_CLOSE:
      // The modal loop hides the window once the load loop has finished.
      if (FModal) FCloseRequested = true;
      return 0;
    case WM_MOUSEWHEEL:
      // The casts to short keep the sign: coordinates are negative on a monitor to the left of or
      // above the primary one.
      MouseWheel(GET_WHEEL_DELTA_WPARAM(wParam),
                 {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_LOAD_PDF:
      if (FModal) return LoadAndRenderPdf();
      return 0;
    default:
      return DefWindowProcW(FWindow, message, wParam, lParam);
  }
}

LRESULT CALLBACK TfrmMain::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = platform::WindowOwner<TfrmMain>(window, message, lParam);
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  // CreateWindowExW hasn't returned yet, but Handle already needs the window for the messages sent
  // during creation.
  if (message == WM_NCCREATE) self->FWindow = window;
  // An exception must not pass through the system code that calls this procedure, so it ends here
  // with a result of 0.
  return platform::Guarded(LRESULT{0}, [&] { return self->Handle(message, wParam, lParam); });
}

LRESULT CALLBACK TfrmMain::PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = platform::WindowOwner<TfrmMain>(window, message, lParam);
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  // The return type is spelled out because the branches return int, BOOL and LRESULT values.
  return platform::Guarded(LRESULT{0}, [&]() -> LRESULT {
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT box{};
        GetClientRect(window, &box);
        DrawEdge(dc, &box, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_RECT);
        EndPaint(window, &paint);
        return 0;
      }
      case WM_DRAWITEM:
        self->DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      case WM_COMMAND:
        // For a control's message the high word is the notification and the low word its id; 103
        // is the button with index 3.
        if (HIWORD(wParam) == BN_CLICKED) {
          const int index = LOWORD(wParam) - kButtonIdBase;
          if (index >= 0 && index < ButtonCount) self->Click(index);
        }
        return 0;
      default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
  });
}

}  // namespace pdf_viewer
