// The scrolling control in a real window: what it reports, what it asks of
// the flat scroll bars, and the window it makes anew for another border.
#include "pdf_viewer/my_scrolling_control.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "tests/pdf_viewer/window_test_support.h"

namespace pdf_viewer {
namespace {

constexpr wchar_t kClassName[] = L"TestScrollPanel";

// A plain WinAPI function can't capture the fixture, so the recorded calls live at namespace
// scope. They outlast a test, which is why SetUp empties them.
std::vector<std::pair<UINT, INT_PTR>> PropertyCalls;
// Takes the place of FlatSB_SetScrollProp and keeps the property index and value in call order.
// The window and the redraw flag are dropped, so a test tells the two bars apart by the index
// alone.
BOOL WINAPI RecordScrollProp(HWND, UINT index, INT_PTR value, BOOL) {
  PropertyCalls.emplace_back(index, value);
  return FALSE;
}

using TEvent = std::tuple<TScrollBarKind, int, int>;
constexpr auto V = TScrollBarKind::Vertical, H = TScrollBarKind::Horizontal;

// Puts a 400 x 300 panel into a visible parent and collects its scroll reports in FEvents. The
// parent has to be visible, as a child window counts as visible only when its parents are.
class MyScrollPanelWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Patched before the panel exists, because making the panel already sends bar properties.
    test_support::PatchImport(GetModuleHandleW(nullptr), "comctl32.dll", "FlatSB_SetScrollProp",
                              reinterpret_cast<void*>(RecordScrollProp));
    TMyScrollingControl::RegisterClass(GetModuleHandleW(nullptr), kClassName);
    FParent = CreateWindowExW(0, L"STATIC", L"panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600,
                              500, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(FParent, nullptr);
    // Cleared before the panel is made and not after, so that the calls made at creation can be
    // counted.
    PropertyCalls.clear();
    Panel2 = std::make_unique<TMyScrollPanel>(FParent, GetModuleHandleW(nullptr), kClassName);
    MoveWindow(Panel2->Window(), 0, 0, 400, 300, TRUE);
    // Attached after the panel has its size, so FEvents starts with what the test itself does.
    Panel2->OnMyScroll = [this](TMyScrollingControl& sender, TScrollBarKind kind, int previous, int position) {
      EXPECT_EQ(&sender, Panel2.get());
      FEvents.emplace_back(kind, previous, position);
    };
  }
  void TearDown() override {
    // The panel goes first: destroying the parent also destroys its child windows, which would
    // leave the panel holding a dead handle.
    Panel2.reset();
    DestroyWindow(FParent);
  }
  // Coordinates are those of the panel's client area. The parent is whatever window the panel has
  // at the time of the call.
  HWND Child(const wchar_t* windowClass, int x, int y, int width, int height) {
    return CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_VISIBLE, x, y, width, height, Panel2->Window(), nullptr,
                           nullptr, nullptr);
  }
  // GetWindowRect answers in screen coordinates; mapping both corners makes the result comparable
  // with the numbers given to Child.
  RECT ChildRect(HWND child) {
    RECT box{};
    GetWindowRect(child, &box);
    MapWindowPoints(nullptr, Panel2->Window(), reinterpret_cast<POINT*>(&box), 2);
    return box;
  }
  // Reads the position from the window's own bar. It differs from the control's Position() when
  // the layout runs right to left.
  int BarPosition(int bar) { return GetScrollPos(Panel2->Window(), bar); }
  // SendMessageW returns after the message is handled, so a test can check the outcome on the next
  // line.
  void Scroll(UINT message, WORD code) { SendMessageW(Panel2->Window(), message, code, 0); }

  HWND FParent = nullptr;
  std::unique_ptr<TMyScrollPanel> Panel2;
  std::vector<TEvent> FEvents;
};

TEST_F(MyScrollPanelWindow, ReportsEachPositionChangeWithItsBar) {
  Panel2->SetLogicSize(1000, 2000);
  // Asked for rather than written as a number, since the height left beside the horizontal bar
  // depends on the system's bar size.
  const int view = Panel2->VertScrollBar().ViewSize();
  Scroll(WM_VSCROLL, SB_LINEDOWN);
  Scroll(WM_VSCROLL, SB_PAGEDOWN);
  Scroll(WM_VSCROLL, SB_BOTTOM);
  Scroll(WM_VSCROLL, SB_BOTTOM);  // no change, no report
  const int end = Panel2->VertScrollBar().CalculatedRange();
  EXPECT_EQ(BarPosition(SB_VERT), end);
  Scroll(WM_HSCROLL, SB_LINEDOWN);
  // The whole logical area as seen from the view: scrolled by 8 and end, its left top corner lies
  // at -8, -end, and its size stays 1000 x 2000.
  RECT area = Panel2->ScrolledClientRect();
  EXPECT_EQ((std::vector<LONG>{area.left, area.top, area.right, area.bottom}),
            (std::vector<LONG>{-8, -end, 1000 - 8, 2000 - end}));
  Panel2->SetLogicSize(1000, 600);  // the document shrank: the position is pulled back
  // A line is 8 and a page is a full view. The last report comes from shrinking: the furthest
  // position falls from 2000 - view to 600 - view, while the horizontal one stays at 8 and reports
  // nothing.
  const std::vector<TEvent> expected = {
      {V, 0, 8}, {V, 8, 8 + view}, {V, 8 + view, end}, {H, 0, 8}, {V, end, 600 - view}};
  EXPECT_EQ(FEvents, expected);
  EXPECT_EQ(BarPosition(SB_VERT), 600 - view);
}

// Nine setters lead to seven calls: the second Flat and the size of 0 change nothing and must stay
// silent.
TEST_F(MyScrollPanelWindow, FlatBarLooksAreSentOnceAndThenOnlyWhenTheyChange) {
  EXPECT_EQ(PropertyCalls.size(), 10u);  // every property of both bars, once, at creation
  PropertyCalls.clear();
  Panel2->VertScrollBar().SetStyle(TScrollBarStyle::Flat);
  Panel2->VertScrollBar().SetStyle(TScrollBarStyle::Flat);
  // A COLORREF keeps blue in its third byte, so this blue is expected as 0xFF0000.
  Panel2->VertScrollBar().SetColor(RGB(0, 0, 255));
  Panel2->HorzScrollBar().SetSize(0);  // already the system's
  Panel2->HorzScrollBar().SetThumbSize(30);
  // Zero stands for the system's size. The bar must be sent the resolved metric, not the 0.
  Panel2->HorzScrollBar().SetThumbSize(0);
  Panel2->HorzScrollBar().SetStyle(TScrollBarStyle::HotTrack);
  Panel2->VertScrollBar().SetButtonSize(25);
  // Gives up the blue set above; the system colour is sent as its current RGB value.
  Panel2->VertScrollBar().SetParentColor(true);
  const std::vector<std::pair<UINT, INT_PTR>> expected = {
      {WSB_PROP_VSTYLE, FSB_FLAT_MODE},
      {WSB_PROP_VBKGCOLOR, 0xFF0000},
      {WSB_PROP_CXHTHUMB, 30},
      {WSB_PROP_CXHTHUMB, GetSystemMetrics(SM_CXHTHUMB)},
      {WSB_PROP_HSTYLE, FSB_ENCARTA_MODE},
      {WSB_PROP_CYVSCROLL, 25},
      {WSB_PROP_VBKGCOLOR, static_cast<INT_PTR>(GetSysColor(COLOR_BTNHIGHLIGHT))},
  };
  EXPECT_EQ(PropertyCalls, expected);
}

TEST_F(MyScrollPanelWindow, ABorderOrThreeDChangeMakesTheWindowAnewAndKeepsItsState) {
  // Made before the border changes, so it has to be carried over to each new window.
  HWND child = Child(L"STATIC", 10, 10, 50, 20);
  Panel2->SetLogicSize(1000, 2000);
  Panel2->VertScrollBar().SetPosition(300);
  // Kept only for comparison: after the change this handle is dead, and Window() has to be asked
  // again.
  HWND old = Panel2->Window();
  RECT before{};
  GetWindowRect(old, &before);

  Panel2->SetBorderStyle(TBorderStyle::Single);
  HWND window = Panel2->Window();
  EXPECT_NE(window, old);
  EXPECT_FALSE(IsWindow(old));
  EXPECT_EQ(GetParent(child), window);
  EXPECT_TRUE(IsWindowVisible(window));
  RECT after{};
  GetWindowRect(window, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  // With the 3D look on, a single border is the sunken client edge, and the plain WS_BORDER must
  // be absent.
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_FALSE(GetWindowLongPtrW(window, GWL_STYLE) & WS_BORDER);
  EXPECT_EQ(BarPosition(SB_VERT), 300);
  Scroll(WM_VSCROLL, SB_LINEDOWN);  // the new window is the one that scrolls
  EXPECT_EQ(Panel2->VertScrollBar().Position(), 308);

  // Without the 3D look the same single border turns into WS_BORDER. The border style itself isn't
  // set again.
  Panel2->SetCtl3D(false);
  EXPECT_FALSE(GetWindowLongPtrW(Panel2->Window(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(GetWindowLongPtrW(Panel2->Window(), GWL_STYLE) & WS_BORDER);
  Panel2->SetBorderStyle(TBorderStyle::None);
  EXPECT_FALSE(GetWindowLongPtrW(Panel2->Window(), GWL_STYLE) & WS_BORDER);
  EXPECT_EQ(GetParent(child), Panel2->Window());
}

TEST_F(MyScrollPanelWindow, RightToLeftMirrorsTheChildrenAndTheHorizontalBar) {
  HWND child = Child(L"STATIC", 10, 10, 50, 20);
  Panel2->SetLogicSize(1000, 100);
  Panel2->SetRightToLeft(true);
  EXPECT_TRUE(GetWindowLongPtrW(Panel2->Window(), GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR);
  // Mirrored within the logical width of 1000, not the narrower client area: 1000 - 10 - 50 = 940.
  EXPECT_EQ(ChildRect(child).left, 1000 - 10 - 50);
  const int end = Panel2->HorzScrollBar().CalculatedRange();
  EXPECT_EQ(BarPosition(SB_HORZ), end);  // the logical start is at the bar's right end
  Scroll(WM_HSCROLL, SB_LINELEFT);       // moves away from the start
  EXPECT_EQ(Panel2->HorzScrollBar().Position(), 8);
  EXPECT_EQ(BarPosition(SB_HORZ), end - 8);
  // The bar's left end is the logical end, so SB_LEFT leads to the largest position.
  Scroll(WM_HSCROLL, SB_LEFT);
  EXPECT_EQ(Panel2->HorzScrollBar().Position(), end);
  // Turning back keeps the logical position at end, and the bar now shows it unmirrored.
  Panel2->SetRightToLeft(false);
  EXPECT_EQ(ChildRect(child).left, 10);
  EXPECT_EQ(BarPosition(SB_HORZ), end);
}

TEST_F(MyScrollPanelWindow, AChildThatTakesTheFocusIsScrolledIntoViewWithItsMargin) {
  Panel2->SetLogicSize(2000, 2000);
  Panel2->VertScrollBar().SetMargin(10);
  Panel2->HorzScrollBar().SetMargin(4);
  const int viewHeight = Panel2->VertScrollBar().ViewSize(), viewWidth = Panel2->HorzScrollBar().ViewSize();
  HWND edit = Child(L"EDIT", 20, 500, 100, 20);
  SetFocus(edit);
  // The edit's bottom is at 520; with the margin of 10, 530 must meet the lower edge of the view.
  // Across, 20 to 120 already fits with its margin, so that bar stays at 0.
  EXPECT_EQ(Panel2->VertScrollBar().Position(), 500 + 20 + 10 - viewHeight);
  EXPECT_EQ(Panel2->HorzScrollBar().Position(), 0);
  FEvents.clear();
  HWND label = Child(L"STATIC", 600, 0, 50, 20);  // takes no focus: scrolled in by its owner
  Panel2->VertScrollBar().SetPosition(0);
  Panel2->ScrollInView(label);
  // The right edge is 600 + 50, plus the margin of 4, brought to the right edge of the view.
  EXPECT_EQ(Panel2->HorzScrollBar().Position(), 650 + 4 - viewWidth);
  // Moving the vertical bar back may have been reported before, so only the last event is
  // compared.
  EXPECT_EQ(FEvents.back(), TEvent(H, 0, 650 + 4 - viewWidth));
}

TEST_F(MyScrollPanelWindow, AScaleChangeResetsThePositionsAndScalesRangesSetDirectly) {
  Panel2->SetLogicSize(1000, 2000);
  Panel2->HorzScrollBar().SetPosition(100);
  Panel2->VertScrollBar().SetPosition(200);
  FEvents.clear();
  // Both positions go back to 0, the horizontal one reported first. The ranges stay as they are
  // while they follow the logical size.
  Panel2->ChangeScale(3, 2);
  EXPECT_EQ(FEvents, (std::vector<TEvent>{{H, 100, 0}, {V, 200, 0}}));
  EXPECT_EQ(Panel2->VertScrollBar().Range(), 2000);  // the owner sets the logical size anew
  // Setting one range directly ends the following for both bars. That's why the next scale change
  // doubles the horizontal range too, from 1000 to 2000.
  Panel2->VertScrollBar().SetRange(3000);
  EXPECT_FALSE(Panel2->AutoRange());
  Panel2->ChangeScale(2, 1);
  EXPECT_EQ(Panel2->VertScrollBar().Range(), 6000);
  EXPECT_EQ(Panel2->HorzScrollBar().Range(), 2000);
  // Reads the range back from the window, to see that the scaled value reached the bar and not
  // just the control.
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE;
  GetScrollInfo(Panel2->Window(), SB_VERT, &info);
  EXPECT_EQ(info.nMax, 6000);
}

}  // namespace
}  // namespace pdf_viewer
