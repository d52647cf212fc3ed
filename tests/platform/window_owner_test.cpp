#include "platform/window_owner.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct TOwner {
  int Value = 0;
};

// The owner that the window procedure found for each message, in order; the
// window's first messages come before CreateWindowExW returns.
std::vector<std::pair<UINT, TOwner*>> gSeen;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  gSeen.emplace_back(message, platform::WindowOwner<TOwner>(window, message, lParam));
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateRecordingWindow(TOwner* owner) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = RecordingProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"WindowOwnerTest";
  RegisterClassW(&windowClass);
  return CreateWindowExW(0, L"WindowOwnerTest", L"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                         windowClass.hInstance, owner);
}

TEST(WindowOwner, IsFoundFromTheFirstMessageUntilTheOwnerLetsGo) {
  TOwner owner;
  gSeen.clear();
  HWND window = CreateRecordingWindow(&owner);
  ASSERT_NE(window, nullptr);
  std::size_t created = 0;
  for (const auto& [message, found] : gSeen) {
    // WM_GETMINMAXINFO comes before WM_NCCREATE, when there is no owner yet.
    if (message == WM_GETMINMAXINFO) continue;
    EXPECT_EQ(found, &owner) << "message " << message;
    created += message == WM_NCCREATE || message == WM_CREATE;
  }
  EXPECT_EQ(created, 2u);

  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  gSeen.clear();
  SendMessageW(window, WM_NULL, 0, 0);
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].second, nullptr);
  DestroyWindow(window);
}

TEST(WindowOwner, IsNullForAWindowMadeWithoutOne) {
  gSeen.clear();
  HWND window = CreateRecordingWindow(nullptr);
  ASSERT_NE(window, nullptr);
  for (const auto& [message, found] : gSeen) EXPECT_EQ(found, nullptr) << "message " << message;
  DestroyWindow(window);
}

}  // namespace
