// The small window shown while the master file's binary file is read: a
// navy gauge over the whole client area, 340 by 32 pixels.
#include <windows.h>

#include <algorithm>

#include "card_client/windows_bindings.h"
#include "platform/window_owner.h"

namespace card_client {

namespace {

constexpr wchar_t kClassName[] = L"TfrmShowProgress";
constexpr wchar_t kCaption[] = L"frmShowProgress";
constexpr int kClientWidth = 340;
constexpr int kClientHeight = 32;
constexpr COLORREF kNavy = RGB(0, 0, 128);

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

// Runs the calling thread's pending messages. A quit request is put back for
// the host's own loop.
void ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

class TProgressWindow final : public TProgressView {
 public:
  explicit TProgressWindow(std::function<std::uintptr_t()> owner) : FOwner(std::move(owner)) {}
  ~TProgressWindow() override { Destroy(); }

  void ShowProgress(int position, bool show) override {
    if (!FWindow && !Create()) return;
    FPosition = position;
    InvalidateRect(FWindow, nullptr, FALSE);
    if (show) {
      ShowWindow(FWindow, SW_SHOWNOACTIVATE);
      UpdateWindow(FWindow);
      SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      SetCapture(FWindow);
    } else {
      ShowWindow(FWindow, SW_HIDE);
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      ReleaseCapture();
    }
    ProcessMessages();
  }

  void SetMaximum(int maximum) override { FMaximum = std::max(maximum, 1); }

  void Destroy() override {
    if (FWindow) DestroyWindow(FWindow);
    FWindow = nullptr;
    FPosition = 0;
    FMaximum = 100;
  }

 private:
  bool Create() {
    static const ATOM registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = &TProgressWindow::WindowProc;
      windowClass.hInstance = ThisModule();
      windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      windowClass.lpszClassName = kClassName;
      return RegisterClassW(&windowClass);
    }();
    if (!registered) return false;
    const DWORD style = WS_POPUP | WS_SYSMENU | WS_THICKFRAME;
    RECT frame = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&frame, style, FALSE);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const HWND owner = reinterpret_cast<HWND>(FOwner ? FOwner() : 0);
    RECT centre{};
    if (!owner || !IsWindow(owner) || !GetWindowRect(owner, &centre))
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &centre, 0);
    const int left = centre.left + (centre.right - centre.left - width) / 2;
    const int top = centre.top + (centre.bottom - centre.top - height) / 2;
    FWindow = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, kCaption, style, left, top, width, height,
                              IsWindow(owner) ? owner : nullptr, nullptr, ThisModule(), this);
    return FWindow != nullptr;
  }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = platform::WindowOwner<TProgressWindow>(window, message, lParam);
    switch (message) {
      case WM_PAINT:
        if (self) self->Paint(window);
        SetCapture(window);
        return 0;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        SetCapture(window);
        return 0;
      case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      case WM_CLOSE:
        return 0;  // the reading ends it
      default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
  }

  void Paint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT bar = client;
    const int position = std::clamp(FPosition, 0, FMaximum);
    bar.right = client.left + MulDiv(client.right - client.left, position, FMaximum);
    HBRUSH navy = CreateSolidBrush(kNavy);
    FillRect(dc, &bar, navy);
    DeleteObject(navy);
    EndPaint(window, &paint);
  }

  std::function<std::uintptr_t()> FOwner;
  HWND FWindow = nullptr;
  int FPosition = 0;
  int FMaximum = 100;
};

}  // namespace

std::unique_ptr<TProgressView> MakeProgressWindow(std::function<std::uintptr_t()> owner) {
  return std::make_unique<TProgressWindow>(std::move(owner));
}

TPostFunction WindowPoster() {
  return [](std::uintptr_t window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    PostMessageA(reinterpret_cast<HWND>(window), message, wParam, lParam);
  };
}

}  // namespace card_client
