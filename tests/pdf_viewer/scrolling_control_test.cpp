// The scrolling control in a real window: what it reports, what it asks of
// the flat scroll bars, and the window it makes anew for another border.
#include "pdf_viewer/scrolling_control.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "tests/pdf_viewer/import_patch.h"

namespace pdf_viewer {
namespace {

constexpr wchar_t kClassName[] = L"TestScrollPanel";

// Filled by the free function below, which has no fixture to write to. It is shared by all tests
// here, so SetUp has to clear it.
std::vector<std::pair<UINT, INT_PTR>> PropertyCalls;
// Called in place of the comctl32 function. It notes what would be set, in order, and doesn't pass
// the call on, so the bars keep their look.
BOOL WINAPI RecordScrollProp(HWND, UINT index, INT_PTR value, BOOL) {
  PropertyCalls.emplace_back(index, value);
  return FALSE;
}

using TEvent = std::tuple<TScrollBarKind, int, int>;
constexpr auto V = TScrollBarKind::Vertical, H = TScrollBarKind::Horizontal;

// Gives each test a fresh panel in a shown top-level window and gathers what OnMyScroll reports as
// bar, previous and new position.
class ScrollPanelWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The import has to be redirected before the panel is made, or the properties sent at creation
    // would go unrecorded.
    test_support::PatchImport(GetModuleHandleW(nullptr), "comctl32.dll", "FlatSB_SetScrollProp",
                              reinterpret_cast<void*>(RecordScrollProp));
    TScrollingControl::RegisterClass(GetModuleHandleW(nullptr), kClassName);
    FParent = CreateWindowExW(0, L"STATIC", L"panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600,
                              500, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(FParent, nullptr);
    PropertyCalls.clear();
    // The recorder was emptied just before, so what it holds after this line is what making the
    // panel sent.
    FPanel = std::make_unique<TScrollPanel>(FParent, GetModuleHandleW(nullptr), kClassName);
    MoveWindow(FPanel->Window(), 0, 0, 400, 300, TRUE);
    // The handler captures the fixture, which owns the panel and so outlives it.
    FPanel->OnMyScroll = [this](TScrollingControl& sender, TScrollBarKind kind, int previous, int position) {
      EXPECT_EQ(&sender, FPanel.get());
      FEvents.emplace_back(kind, previous, position);
    };
  }
  void TearDown() override {
    // Frees the panel while its window still has a parent; DestroyWindow on the parent takes
    // remaining child windows with it.
    FPanel.reset();
    DestroyWindow(FParent);
  }
  HWND Child(const wchar_t* windowClass, int x, int y, int width, int height) {
    return CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_VISIBLE, x, y, width, height, FPanel->Window(), nullptr,
                           nullptr, nullptr);
  }
  // Converts from screen to the panel's client coordinates, so that the left edge can be compared
  // with the x given to Child.
  RECT ChildRect(HWND child) {
    RECT box{};
    GetWindowRect(child, &box);
    MapWindowPoints(nullptr, FPanel->Window(), reinterpret_cast<POINT*>(&box), 2);
    return box;
  }
  // Asks the window and not the control, to see what the user's bar really shows.
  int BarPosition(int bar) { return GetScrollPos(FPanel->Window(), bar); }
  // Sent, not posted: the scroll is done when this returns. The upper half of wParam stays 0, so
  // codes that carry a thumb position aren't served.
  void Scroll(UINT message, WORD code) { SendMessageW(FPanel->Window(), message, code, 0); }

  HWND FParent = nullptr;
  std::unique_ptr<TScrollPanel> FPanel;
  std::vector<TEvent> FEvents;
};

TEST_F(ScrollPanelWindow, ReportsEachPositionChangeWithItsBar) {
  FPanel->SetLogicSize(1000, 2000);
  // Depends on the height of the system's horizontal bar, so the expected positions are written in
  // terms of it.
  const int view = FPanel->VertScrollBar().ViewSize();
  Scroll(WM_VSCROLL, SB_LINEDOWN);
  Scroll(WM_VSCROLL, SB_PAGEDOWN);
  Scroll(WM_VSCROLL, SB_BOTTOM);
  Scroll(WM_VSCROLL, SB_BOTTOM);  // no change, no report
  const int end = FPanel->VertScrollBar().CalculatedRange();
  EXPECT_EQ(BarPosition(SB_VERT), end);
  Scroll(WM_HSCROLL, SB_LINEDOWN);
  FPanel->SetLogicSize(1000, 600);  // the document shrank: the position is pulled back
  // Five reports for six actions, as the second SB_BOTTOM moves nothing. Shrinking to 600 pulls
  // the vertical position from end to 600 - view and leaves the horizontal 8 alone.
  const std::vector<TEvent> expected = {
      {V, 0, 8}, {V, 8, 8 + view}, {V, 8 + view, end}, {H, 0, 8}, {V, end, 600 - view}};
  EXPECT_EQ(FEvents, expected);
  EXPECT_EQ(BarPosition(SB_VERT), 600 - view);
}

TEST_F(ScrollPanelWindow, FlatBarLooksAreSentOnceAndThenOnlyWhenTheyChange) {
  EXPECT_EQ(PropertyCalls.size(), 10u);  // every property of both bars, once, at creation
  PropertyCalls.clear();
  FPanel->VertScrollBar().SetStyle(TScrollBarStyle::Flat);
  FPanel->VertScrollBar().SetStyle(TScrollBarStyle::Flat);
  FPanel->VertScrollBar().SetColor(RGB(0, 0, 255));
  FPanel->HorzScrollBar().SetSize(0);  // already the system's
  FPanel->HorzScrollBar().SetThumbSize(30);
  FPanel->HorzScrollBar().SetThumbSize(0);
  FPanel->HorzScrollBar().SetStyle(TScrollBarStyle::HotTrack);
  FPanel->VertScrollBar().SetButtonSize(25);
  FPanel->VertScrollBar().SetParentColor(true);
  // The repeated Flat and the size that was already 0 have no entry. Blue comes out as 0xFF0000
  // because a COLORREF holds red in its lowest byte, and the thumb size of 0 is sent as the
  // system's metric.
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

TEST_F(ScrollPanelWindow, ABorderOrThreeDChangeMakesTheWindowAnewAndKeepsItsState) {
  HWND child = Child(L"STATIC", 10, 10, 50, 20);
  FPanel->SetLogicSize(1000, 2000);
  // A position other than 0, so that a new window starting at the top would be noticed.
  FPanel->VertScrollBar().SetPosition(300);
  // A changed border needs a new window, so handles taken from Window() don't survive the setters
  // below.
  HWND old = FPanel->Window();
  RECT before{};
  GetWindowRect(old, &before);

  FPanel->SetBorderStyle(TBorderStyle::Single);
  HWND window = FPanel->Window();
  EXPECT_NE(window, old);
  EXPECT_FALSE(IsWindow(old));
  // The child window itself lives on and is only moved to the new parent; its handle stays valid.
  EXPECT_EQ(GetParent(child), window);
  EXPECT_TRUE(IsWindowVisible(window));
  RECT after{};
  GetWindowRect(window, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  // The 3D look is on at first, which makes the single border a client edge instead of WS_BORDER.
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_FALSE(GetWindowLongPtrW(window, GWL_STYLE) & WS_BORDER);
  EXPECT_EQ(BarPosition(SB_VERT), 300);
  // Scrolls by 8 from 300, which shows that messages to the new window reach the same control with
  // its state.
  Scroll(WM_VSCROLL, SB_LINEDOWN);  // the new window is the one that scrolls
  EXPECT_EQ(FPanel->VertScrollBar().Position(), 308);

  // The border stays single but changes its form from the client edge to a plain line, again with
  // Window() asked anew.
  FPanel->SetCtl3D(false);
  EXPECT_FALSE(GetWindowLongPtrW(FPanel->Window(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(GetWindowLongPtrW(FPanel->Window(), GWL_STYLE) & WS_BORDER);
  FPanel->SetBorderStyle(TBorderStyle::None);
  EXPECT_FALSE(GetWindowLongPtrW(FPanel->Window(), GWL_STYLE) & WS_BORDER);
  EXPECT_EQ(GetParent(child), FPanel->Window());
}

TEST_F(ScrollPanelWindow, RightToLeftMirrorsTheChildrenAndTheHorizontalBar) {
  HWND child = Child(L"STATIC", 10, 10, 50, 20);
  FPanel->SetLogicSize(1000, 100);
  FPanel->SetRightToLeft(true);
  EXPECT_TRUE(GetWindowLongPtrW(FPanel->Window(), GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR);
  // The range of 1000 is wider than the panel, so it is the width to mirror in: the left edge
  // lands at 940.
  EXPECT_EQ(ChildRect(child).left, 1000 - 10 - 50);
  const int end = FPanel->HorzScrollBar().CalculatedRange();
  // Position 0 is drawn at the far right, so the bar holds the furthest position less the logical
  // one.
  EXPECT_EQ(BarPosition(SB_HORZ), end);  // the logical start is at the bar's right end
  Scroll(WM_HSCROLL, SB_LINELEFT);       // moves away from the start
  EXPECT_EQ(FPanel->HorzScrollBar().Position(), 8);
  EXPECT_EQ(BarPosition(SB_HORZ), end - 8);
  // Runs to the left end of the bar, which is the logical end here.
  Scroll(WM_HSCROLL, SB_LEFT);
  EXPECT_EQ(FPanel->HorzScrollBar().Position(), end);
  FPanel->SetRightToLeft(false);
  EXPECT_EQ(ChildRect(child).left, 10);
  // The logical position was end before the switch and stays so; without mirroring the bar shows
  // it directly.
  EXPECT_EQ(BarPosition(SB_HORZ), end);
}

TEST_F(ScrollPanelWindow, AChildThatTakesTheFocusIsScrolledIntoViewWithItsMargin) {
  FPanel->SetLogicSize(2000, 2000);
  FPanel->VertScrollBar().SetMargin(10);
  FPanel->HorzScrollBar().SetMargin(4);
  const int viewHeight = FPanel->VertScrollBar().ViewSize(), viewWidth = FPanel->HorzScrollBar().ViewSize();
  HWND edit = Child(L"EDIT", 20, 500, 100, 20);
  // Nothing else asks for scrolling here: the focus change alone has to bring the edit into view.
  SetFocus(edit);
  // The lower edge at 520 plus the margin of 10 is aligned with the bottom of the view.
  // Horizontally the edit is already in view, so nothing moves.
  EXPECT_EQ(FPanel->VertScrollBar().Position(), 500 + 20 + 10 - viewHeight);
  EXPECT_EQ(FPanel->HorzScrollBar().Position(), 0);
  FEvents.clear();
  HWND label = Child(L"STATIC", 600, 0, 50, 20);  // takes no focus: scrolled in by its owner
  FPanel->VertScrollBar().SetPosition(0);
  FPanel->ScrollInView(label);
  // The label ends at 650; with the margin of 4 that point moves to the right edge of the view.
  EXPECT_EQ(FPanel->HorzScrollBar().Position(), 650 + 4 - viewWidth);
  EXPECT_EQ(FEvents.back(), TEvent(H, 0, 650 + 4 - viewWidth));
}

TEST_F(ScrollPanelWindow, AScaleChangeResetsThePositionsAndScalesRangesSetDirectly) {
  FPanel->SetLogicSize(1000, 2000);
  FPanel->HorzScrollBar().SetPosition(100);
  FPanel->VertScrollBar().SetPosition(200);
  FEvents.clear();
  // Resets both bars to 0, horizontal first, but leaves automatic ranges alone, as scaling them
  // here and setting the size anew would count the change twice.
  FPanel->ChangeScale(3, 2);
  EXPECT_EQ(FEvents, (std::vector<TEvent>{{H, 100, 0}, {V, 200, 0}}));
  EXPECT_EQ(FPanel->VertScrollBar().Range(), 2000);  // the owner sets the logical size anew
  // A range set by hand switches AutoRange off for the whole panel. From here on a scale change
  // multiplies both ranges: 3000 to 6000 and 1000 to 2000.
  FPanel->VertScrollBar().SetRange(3000);
  EXPECT_FALSE(FPanel->AutoRange());
  FPanel->ChangeScale(2, 1);
  EXPECT_EQ(FPanel->VertScrollBar().Range(), 6000);
  EXPECT_EQ(FPanel->HorzScrollBar().Range(), 2000);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  // Only the range is requested, so nMax is the field to read; it must be the scaled range itself.
  info.fMask = SIF_RANGE;
  GetScrollInfo(FPanel->Window(), SB_VERT, &info);
  EXPECT_EQ(info.nMax, 6000);
}

}  // namespace
}  // namespace pdf_viewer
