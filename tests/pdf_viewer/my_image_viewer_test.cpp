// The scrolling page control in a real window: dragging the thumb of a bar
// that doesn't track only reports the drag, and smooth page moves end where
// a plain one does.
#include "pdf_viewer/my_image_viewer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace pdf_viewer {
namespace {

using namespace std::chrono_literals;

class MyImageViewerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    TMyImageViewer::RegisterClass(GetModuleHandleW(nullptr));
    FParent = CreateWindowExW(0, L"STATIC", L"pages", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600,
                              500, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(FParent, nullptr);
    FViewer = std::make_unique<TMyImageViewer>(FParent, GetModuleHandleW(nullptr));
    MoveWindow(FViewer->Window(), 0, 0, 500, 400, TRUE);
    for (int i = 0; i < 100; ++i) FViewer->AddPage(400, 400);  // 41200 pixels high
  }
  void TearDown() override {
    FViewer.reset();
    DestroyWindow(FParent);
  }
  // Runs the driver on its own thread while this one pumps messages.
  void Drive(const std::function<void()>& driver) {
    std::atomic<bool> done = false;
    std::thread thread([&] {
      driver();
      done = true;
    });
    MSG message;
    while (!done) {
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      std::this_thread::sleep_for(5ms);
    }
    thread.join();
  }

  HWND FParent = nullptr;
  std::unique_ptr<TMyImageViewer> FViewer;
};

void Mouse(DWORD flags, int x = 0, int y = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_ABSOLUTE) {
    input.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  SendInput(1, &input, sizeof(input));
  std::this_thread::sleep_for(300ms);
}

TEST_F(MyImageViewerWindow, WithoutTrackingTheThumbOnlyReportsItsDrag) {
  FViewer->VertScrollBar().SetTracking(false);
  std::vector<int> reported;
  FViewer->OnMyThumbTrack = [&](TMyScrollingControl&, TScrollBarKind kind, int position) {
    EXPECT_EQ(kind, TScrollBarKind::Vertical);
    reported.push_back(position);
  };
  int whileDragging = -1;
  Drive([&] {
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof(bar);
    GetScrollBarInfo(FViewer->Window(), OBJID_VSCROLL, &bar);
    const int x = (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2;
    Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, bar.rcScrollBar.top + (bar.xyThumbTop + bar.xyThumbBottom) / 2);
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, bar.rcScrollBar.bottom + 30);
    whileDragging = FViewer->Scroll().Vertical.Position;
    Mouse(MOUSEEVENTF_LEFTUP);
  });
  EXPECT_EQ(whileDragging, 0);
  ASSERT_FALSE(reported.empty());
  const int end = FViewer->Scroll().Vertical.CalculatedRange();
  EXPECT_GT(end, 32767);
  EXPECT_EQ(reported.back(), end);
  EXPECT_EQ(FViewer->Scroll().Vertical.Position, end);  // where the thumb was let go
}

TEST_F(MyImageViewerWindow, SmoothPageMovesEndWhereAPlainOneDoes) {
  const int page = FViewer->Scroll().Vertical.ViewSize;
  SendMessageW(FViewer->Window(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(FViewer->Scroll().Vertical.Position, page);
  FViewer->VertScrollBar().SetSmooth(true);
  const auto start = std::chrono::steady_clock::now();
  SendMessageW(FViewer->Window(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);  // twelve steps at least 10 ms apart
  EXPECT_EQ(FViewer->Scroll().Vertical.Position, 2 * page);
  SendMessageW(FViewer->Window(), WM_VSCROLL, SB_LINEUP, 0);
  // With smooth scrolling the line step is a tenth of the page step.
  EXPECT_EQ(FViewer->Scroll().Vertical.Position, 2 * page - page * 9 / 10 / 10);
}

}  // namespace
}  // namespace pdf_viewer
