/*
 * Drives the control kit's windows as a program and as a user would, and checks what their parent
 * hears. Each control is a child of a MessageRecorder; calls such as SetPos or SetCurSel must
 * leave it silent, while the User... methods and the testhost helpers must produce the control's
 * notification. Messages that are posted reach a control only when the queue is pumped, so those
 * tests pump before they check. The modal tests work differently: DoModal blocks, so the user's
 * part is handed over beforehand and runs while the dialog is up. Dialog templates are found
 * through a global resource table that their fixture sets and clears.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "host/KXButton.h"
#include "host/KXDateCodeEdit.h"
#include "host/KXDialog.h"
#include "host/KXFrameWnd.h"
#include "host/KXListCtrl.h"
#include "host/KXNumEdit.h"
#include "host/KXSliderCtrl.h"
#include "host/KXStoryBoardTrim.h"
#include "host/KXSysCtrlFace.h"
#include "host/KXTabCtrlWnd.h"
#include "host/KXTimeEdit.h"
#include "platform/AfxExtension.h"
#include "platform/CDC.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageQueue.h"
#include "platform/WndClass.h"
#include "testhost/MessageRecorder.h"
#include "testhost/RecordingHost.h"
#include "testhost/UserInput.h"

namespace {

using namespace ns_KXCommCtrl;
using namespace ns_KXExWndCtrl;
using testhost::RecordedMessage;

// The message queue outlives a single test, so it is emptied first. A fixture that derives from
// this one has to call this SetUp itself before it creates its control. Its own members are
// destroyed before these, so a control object goes before its parent.
class ControlKit : public ::testing::Test {
protected:
    void SetUp() override { AfxClearMessageQueue(); }
    testhost::RecordingHost host;
    testhost::MessageRecorder parent;
};

// --- slider -----------------------------------------------------------------

class SliderTest : public ControlKit {
protected:
    void SetUp() override
    {
        ControlKit::SetUp();
        ASSERT_TRUE(
            slider.Create(WS_CHILD | WS_VISIBLE | TBS_BOTH | TBS_NOTICKS, CRect(10, 10, 300, 30), &parent, 6025));
        slider.SetRange(0, 1439, FALSE);
        slider.SetPageSize(5);
        slider.SetLineSize(1);
    }
    // Reduces the recorded messages to pairs of scroll code (low word) and position (high word).
    // It also checks each message's kind and sender, so a stray message fails the test even when
    // the pairs match.
    std::vector<std::pair<UINT, UINT>> Scrolls() const
    {
        std::vector<std::pair<UINT, UINT>> scrolls;
        for (const RecordedMessage& m : parent.Messages()) {
            EXPECT_EQ(m.message, static_cast<UINT>(WM_HSCROLL));
            EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(slider.m_hWnd));
            scrolls.emplace_back(LOWORD(m.wParam), HIWORD(m.wParam));
        }
        return scrolls;
    }
    CKXSliderCtrl slider;
};

TEST_F(SliderTest, ProgramPositionSendsNothing)
{
    // Moving the slider from the program is silent, so code that sets the position and needs a
    // reaction has to trigger it itself.
    slider.SetPos(877);
    EXPECT_EQ(slider.GetPos(), 877);
    EXPECT_TRUE(parent.Messages().empty());
}

TEST_F(SliderTest, DragReportsThumbCodesThenEnd)
{
    ASSERT_TRUE(slider.UserSetPos(620));
    EXPECT_EQ(slider.GetPos(), 620);
    using Scroll = std::pair<UINT, UINT>;
    // The two thumb codes carry the position, the closing SB_ENDSCROLL carries 0. A handler that
    // acts on the end of a drag must ask the slider with GetPos.
    EXPECT_EQ(Scrolls(), (std::vector<Scroll>{{SB_THUMBTRACK, 620}, {SB_THUMBPOSITION, 620}, {SB_ENDSCROLL, 0}}));
}

TEST_F(SliderTest, StepsMoveByLineAndPageWithinTheRange)
{
    struct Case {
        int start;
        UINT code;
        int expected;
    };
    // With a line of 1 and a page of 5, 100 becomes 101 or 105. At the edges the step is cut to
    // the range: 1437 + 5 would be 1442 and gives 1439, 2 - 5 gives 0.
    const Case cases[] = {
        {100, SB_LINERIGHT, 101}, {100, SB_LINELEFT, 99}, {100, SB_PAGERIGHT, 105},   {100, SB_PAGELEFT, 95},
        {100, SB_LEFT, 0},        {100, SB_RIGHT, 1439},  {1437, SB_PAGERIGHT, 1439}, {2, SB_PAGELEFT, 0},
    };
    for (const Case& c : cases) {
        slider.SetPos(c.start);
        // SetPos is silent, but the previous case's two messages are still recorded and would join
        // this case's list.
        parent.Clear();
        ASSERT_TRUE(slider.UserScroll(c.code));
        EXPECT_EQ(slider.GetPos(), c.expected) << c.start << " code " << c.code;
        using Scroll = std::pair<UINT, UINT>;
        // Unlike the thumb codes, a step reports 0 as its position, so here too the new value has
        // to be read from the slider.
        EXPECT_EQ(Scrolls(), (std::vector<Scroll>{{c.code, 0}, {SB_ENDSCROLL, 0}}));
    }
}

TEST_F(SliderTest, DisabledSliderTakesNoUserMove)
{
    slider.SetPos(10);
    slider.EnableWindow(FALSE);
    // The refusal is checked on the control itself and through the lookup by ID. Enabling the
    // window again makes the same move succeed, so it was the disabled state that stopped it.
    EXPECT_FALSE(slider.UserSetPos(20));
    EXPECT_FALSE(testhost::MoveSlider(parent.m_hWnd, 6025, 20));
    EXPECT_EQ(slider.GetPos(), 10);
    EXPECT_TRUE(parent.Messages().empty());
    slider.EnableWindow(TRUE);
    EXPECT_TRUE(testhost::MoveSlider(parent.m_hWnd, 6025, 20));
    EXPECT_EQ(slider.GetPos(), 20);
}

// --- tab strip --------------------------------------------------------------

class TabTest : public ControlKit {
protected:
    void SetUp() override
    {
        // The pages are siblings of the tab strip under one parent, and they are created without
        // WS_VISIBLE, so whatever is visible later was shown by the strip. The third tab gets a
        // title but no page.
        ControlKit::SetUp();
        ASSERT_TRUE(tab.Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 0, 1));
        for (CWnd* page : {&page0, &page1})
            ASSERT_TRUE(page->Create(nullptr, u"page", WS_CHILD, CRect(0, 0, 10, 10), &parent, 0));
        tab.InsertItem(0, u"通稿基本信息", &page0, 111, 0);
        tab.SetItemData(0, reinterpret_cast<DWORD_PTR>(&page0));
        tab.InsertItem(1, u"场记和同期声", &page1, 222, 0);
        tab.SetItemData(1, reinterpret_cast<DWORD_PTR>(&page1));
        tab.InsertItem(2, u"技审信息");
    }
    // Members are destroyed in reverse order, so the page objects go before the strip that still
    // lists them. APageDeletedFirstIsLeftAlone checks that situation directly.
    CKXTabCtrlWnd tab;
    CWnd page0;
    CWnd page1;
};

TEST_F(TabTest, SelectedTabShowsItsPageInThePageArea)
{
    tab.SetCurSel(0);
    EXPECT_EQ(tab.GetCurSel(), 0);
    EXPECT_TRUE(page0.IsWindowVisible());
    EXPECT_FALSE(page1.IsWindowVisible());

    CRect area;
    tab.GetWndClientRect(&area);
    // The page area is the strip's 400 by 300 client area less the header at the top and a margin
    // on each of the four sides.
    EXPECT_EQ(area, CRect(KXTAB_PAGE_MARGIN, KXTAB_HEADER_HEIGHT + KXTAB_PAGE_MARGIN, 400 - KXTAB_PAGE_MARGIN,
                          300 - KXTAB_PAGE_MARGIN));
    EXPECT_EQ(AfxGetWindowPlacementRect(page0.m_hWnd), area);
    EXPECT_EQ(tab.GetItemCount(), 3);
    // The value given to InsertItem and the item data set afterwards are kept apart: 222 here, the
    // page's address in the next line.
    EXPECT_EQ(tab.GetItemTabValue(1), 222u);
    EXPECT_EQ(tab.GetItemData(1), reinterpret_cast<DWORD_PTR>(&page1));
    EXPECT_EQ(tab.GetItemText(2), CString(u"技审信息"));
    EXPECT_EQ(tab.GetStyleFlags(), 1);
    EXPECT_TRUE(parent.Messages().empty());
}

TEST_F(TabTest, UserClickSwitchesPagesAndTabTwoShowsNone)
{
    tab.SetCurSel(0);
    ASSERT_TRUE(testhost::ClickTab(tab, 1));
    EXPECT_FALSE(page0.IsWindowVisible());
    EXPECT_TRUE(page1.IsWindowVisible());
    CRect area;
    tab.GetWndClientRect(&area);
    EXPECT_EQ(AfxGetWindowPlacementRect(page1.m_hWnd), area);
    // One click makes one WM_NOTIFY; the SetCurSel at the start of the test added none. The count
    // is taken before the mouse press below, which goes on to switch the tab again.
    ASSERT_EQ(parent.Messages().size(), 1u);
    EXPECT_EQ(parent.Messages()[0].message, static_cast<UINT>(WM_NOTIFY));
    EXPECT_EQ(parent.Messages()[0].notify.code, static_cast<UINT>(TCN_SELCHANGE));

    // A mouse press on the third header.
    ::PostMessage(tab.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2 * KXTAB_HEADER_WIDTH + 10, 5));
    // The press is only queued until this runs. Its x lies 10 pixels into the third header, past
    // two full header widths, and as that tab has no page, both pages end up hidden.
    testhost::Pump();
    EXPECT_EQ(tab.GetCurSel(), 2);
    EXPECT_FALSE(page0.IsWindowVisible());
    EXPECT_FALSE(page1.IsWindowVisible());
}

TEST_F(TabTest, APageDeletedFirstIsLeftAlone)
{
    auto* pPage = new CWnd;
    ASSERT_TRUE(pPage->Create(nullptr, u"page", WS_CHILD, CRect(0, 0, 10, 10), &parent, 0));
    tab.InsertItem(3, u"extra", pPage, 333, 0);
    EXPECT_EQ(tab.GetItemPage(3), pPage);
    // The strip keeps the tab but forgets the page.
    delete pPage;
    EXPECT_EQ(tab.GetItemPage(3), nullptr);
    // Selecting shows a page and moving the strip places it, so these two calls would touch the
    // deleted window if the strip still held its pointer.
    tab.SetCurSel(3);
    tab.MoveWindow(0, 0, 500, 300);
    EXPECT_EQ(tab.GetCurSel(), 3);
}

TEST_F(TabTest, ResizeMovesEveryPageToTheNewArea)
{
    tab.SetCurSel(0);
    tab.MoveWindow(0, 0, 600, 400);
    CRect area;
    tab.GetWndClientRect(&area);
    EXPECT_EQ(area.right, 600 - KXTAB_PAGE_MARGIN);
    EXPECT_EQ(AfxGetWindowPlacementRect(page0.m_hWnd), area);
    // The hidden page is moved as well, so it already has the right size when its tab is chosen
    // later.
    EXPECT_EQ(AfxGetWindowPlacementRect(page1.m_hWnd), area);
}

// --- list -------------------------------------------------------------------

class ListTest : public ControlKit {
protected:
    void SetUp() override
    {
        ControlKit::SetUp();
        ASSERT_TRUE(list.Create(CRect(0, 0, 240, 200), 0x50000201, &parent, 6017));
        list.SetThisCtrlVideoStandard(KX_VIDEOSTANDARD_NTSC_2997DF_1);
        list.SetShowLine(1);
        // Index -1 stands for a column that exists without InsertColumn: its width can be set and
        // read, but GetColumnCount does not include it.
        list.SetColumnWidth(-1, 30);
        list.InsertColumn(0, u"入点", 105, 1);
        list.InsertColumn(1, u"出点", 105, 1);
        for (int i = 0; i < 3; ++i) {
            // Labels count from 1 while rows count from 0, so row 2 is labelled "3".
            CString label;
            label.Format(u"%d", i + 1);
            list.InsertItem(i, label, 1, 1);
            // Puts the row number in as a single digit, giving "00:00:01:00" for row 1; this holds
            // for fewer than ten rows.
            list.SetItemText(i, 0, u"00:00:0" + CString(static_cast<WCHAR>(u'0' + i)) + u":00", 1);
            list.SetItemText(i, 1, u"00:00:10:00", 1);
            list.SetItemData(i, static_cast<DWORD_PTR>(i));
        }
    }
    // Picks the selection changes out of whatever else was recorded. wParam carries the list's
    // control ID and lParam the newly selected row.
    std::vector<int> SelectionMessages() const
    {
        std::vector<int> rows;
        for (const RecordedMessage& m : parent.Messages())
            if (m.message == KXLIST_SELCHANGED) {
                EXPECT_EQ(m.wParam, 6017u);
                rows.push_back(static_cast<int>(m.lParam));
            }
        return rows;
    }
    CKXListCtrl list;
};

TEST_F(ListTest, KeepsColumnsRowsAndSettings)
{
    EXPECT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(list.GetColumnTitle(1), CString(u"出点"));
    EXPECT_EQ(list.GetColumnWidth(-1), 30);
    EXPECT_EQ(list.GetColumnWidth(0), 105);
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemLabel(2), CString(u"3"));
    EXPECT_EQ(list.GetItemText(1, 0), CString(u"00:00:01:00"));
    EXPECT_EQ(list.GetItemData(2), 2u);
    EXPECT_EQ(list.GetSettings().enumVideoStandard, KX_VIDEOSTANDARD_NTSC_2997DF_1);
    EXPECT_EQ(list.GetSettings().nShowLine, 1);
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_EQ(AfxGetWindowPlacementRect(list.m_hWnd), CRect(0, 0, 240, 200));
}

TEST_F(ListTest, ProgramSelectionSendsNothingUserSelectionSendsChange)
{
    list.SetCurSel(0, 1);
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_TRUE(parent.Messages().empty());

    EXPECT_TRUE(testhost::ChooseListRow(parent.m_hWnd, 6017, 2));
    // True means that the row is selected, not that something changed. Row 3 is past the last of
    // the three rows and is refused; neither call adds a message.
    EXPECT_TRUE(list.UserSelectRow(2));  // the same row again: no change
    EXPECT_FALSE(list.UserSelectRow(3));
    // A mouse press on the second row.
    ::PostMessage(list.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON,
                  MAKELPARAM(50, KXLIST_HEADER_HEIGHT + KXLIST_ROW_HEIGHT + 3));
    // The posted press lies 3 pixels into the second row, below the header and one full row, so it
    // selects row 1. Together with the earlier choice of row 2 the parent hears 2, then 1.
    testhost::Pump();
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(SelectionMessages(), (std::vector<int>{2, 1}));
}

TEST_F(ListTest, DeletingRowsKeepsLabelsAndMovesSelection)
{
    // The selection sticks to its row and not to the number: deleting row 0 moves it from 2 to 1,
    // and deleting the selected row itself leaves -1. Labels move up with their rows and are not
    // renumbered.
    list.SetCurSel(2, 1);
    list.DeleteItem(0);
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(list.GetItemLabel(0), CString(u"2"));
    EXPECT_EQ(list.GetItemLabel(1), CString(u"3"));
    list.DeleteItem(1);
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_FALSE(list.DeleteItem(5));
    list.DeleteAllItems(1);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetCurSel(), -1);
    // None of these selection changes came from the user, so the parent was told nothing; whoever
    // deletes rows has to refresh what depends on the selection.
    EXPECT_TRUE(parent.Messages().empty());
}

TEST_F(ListTest, PaintDrawsTheSelection)
{
    list.SetCurSel(1, 1);
    // Sent and not posted, so the drawing has been recorded by the time the call returns. The
    // selected row 1 is recognised by its colour and by a top edge one row below the header.
    list.SendMessage(WM_PAINT);
    bool bSelectionFilled = false;
    for (const SDrawOp& op : AfxGetWindowDrawing(list.m_hWnd))
        if (op.kind == EDrawOp::fill && op.color == CKXSysCtrlFace::GetDefaultKXSysColor(3) &&
            op.rect.top == KXLIST_HEADER_HEIGHT + KXLIST_ROW_HEIGHT)
            bSelectionFilled = true;
    EXPECT_TRUE(bSelectionFilled);
}

// --- time edit --------------------------------------------------------------

TEST_F(ControlKit, TimeEditShowsTimeAndReportsUserChanges)
{
    CKXTimeEdit edit;
    CRect rc(40, 39, 150, 51);
    ASSERT_TRUE(edit.CreateTimeEdit(&rc, &parent, 6024, KX_VIDEOSTANDARD_PAL_25_1));
    edit.SetFont(CFont::FromHandle(CKXSysCtrlFace::GetDefaultKXSysFont(0)));
    edit.SetTimeEditStyle(2);
    // 50400 + 2220 + 52 gives the 52672 seconds expected below.
    edit.SetCurrentTime(14 * 3600 + 37 * 60 + 52);
    EXPECT_EQ(AfxGetWindowText(edit.m_hWnd), CString(u"14:37:52"));
    EXPECT_EQ(edit.GetCurrentTimeValue(), 52672.0);
    EXPECT_EQ(edit.GetTimeEditStyle(), 2);
    EXPECT_TRUE(parent.Messages().empty());

    ASSERT_TRUE(testhost::TypeTime(parent.m_hWnd, 6024, u"10:20:30"));
    EXPECT_EQ(edit.GetCurrentTimeValue(), 37230.0);
    EXPECT_EQ(AfxGetWindowText(edit.m_hWnd), CString(u"10:20:30"));
    ASSERT_EQ(parent.Messages().size(), 1u);
    EXPECT_EQ(parent.Messages()[0].message, static_cast<UINT>(WM_COMMAND));
    // The control ID is in the low word and the edit's own notification code in the high word. A
    // handler has to match this code; EN_CHANGE would not catch it.
    EXPECT_EQ(parent.Messages()[0].wParam, MAKEWPARAM(6024, 0x869));
    EXPECT_EQ(parent.Messages()[0].lParam, reinterpret_cast<LPARAM>(edit.m_hWnd));

    // The text must be two digits each for hour, minute and second within a real day. Hour 24,
    // minute 60, a single digit, a missing part or a trailing character refuses the whole text,
    // and the parent is not told.
    for (LPCWSTR bad : {u"24:00:00", u"10:60:00", u"10:2:30", u"10:20", u"", u"a:bc:de", u"10:20:30x"})
        EXPECT_FALSE(edit.UserTypeTime(bad)) << CString(bad).ToUtf8();
    EXPECT_EQ(parent.Messages().size(), 1u);
}

TEST(TimeEditText, ClampsToTheDay)
{
    struct Case {
        double seconds;
        LPCWSTR text;
    };
    // Fractions are cut and not rounded, so 59.9 stays at 59 seconds. Values outside the day stop
    // at its ends: 90000, which is 25 hours, gives 23:59:59, and a negative time gives midnight.
    for (Case c : {Case{0, u"00:00:00"}, Case{59.9, u"00:00:59"}, Case{86399.5, u"23:59:59"}, Case{90000, u"23:59:59"},
                   Case{-3660, u"00:00:00"}})
        EXPECT_EQ(CKXTimeEdit::FormatTime(c.seconds), CString(c.text)) << c.seconds;
}

// --- date edit --------------------------------------------------------------

TEST_F(ControlKit, DateEditHoldsTheDateAndNotifiesUserChanges)
{
    CKXDateCodeEdit edit;
    ASSERT_TRUE(edit.Create(0x50010000, CRect(40, 7, 149, 19), &parent, 6022));
    // SYSTEMTIME has the day of the week before the day, so the 0 is the weekday and 22 is the
    // day.
    SYSTEMTIME st{2026, 12, 0, 22, 14, 37, 52, 0};
    // The flag is -1 until the program sets a date, then it holds the second argument of SetDate.
    // A user's change leaves it alone, as checked further down.
    EXPECT_EQ(edit.GetSetDateFlag(), -1);
    edit.SetDate(st, 1);
    EXPECT_EQ(edit.GetSetDateFlag(), 1);
    EXPECT_EQ(AfxGetWindowText(edit.m_hWnd), CString(u"2026-12-22"));
    SYSTEMTIME got{};
    edit.GetDate(got);
    EXPECT_EQ(got.wYear, 2026);
    // The edit shows just the date, yet the time of day given with SetDate comes back from
    // GetDate.
    EXPECT_EQ(got.wHour, 14);
    EXPECT_TRUE(parent.Messages().empty());

    ASSERT_TRUE(testhost::SetDateEdit(parent.m_hWnd, 6022, 2024, 2, 29));
    edit.GetDate(got);
    EXPECT_EQ(got.wYear, 2024);
    EXPECT_EQ(got.wMonth, 2);
    EXPECT_EQ(got.wDay, 29);
    EXPECT_EQ(edit.GetSetDateFlag(), 1) << "a user's change is no SetDate";
    ASSERT_EQ(parent.Messages().size(), 1u);
    const RecordedMessage& m = parent.Messages()[0];
    EXPECT_EQ(m.message, static_cast<UINT>(WM_NOTIFY));
    EXPECT_EQ(m.wParam, 6022u);
    EXPECT_EQ(m.notify.idFrom, 6022u);
    EXPECT_EQ(m.notify.hwndFrom, edit.m_hWnd);

    // Only a real date gets in: a day the month does not have is refused like a month 13, and
    // neither changes the date shown nor tells the parent anything.
    for (const auto& [nYear, nMonth, nDay] : {std::tuple{2023, 2, 29}, std::tuple{2026, 2, 30}, std::tuple{2026, 4, 31},
                                              std::tuple{1900, 2, 29}, std::tuple{2023, 13, 1}, std::tuple{2023, 4, 32},
                                              std::tuple{99, 1, 1}, std::tuple{2023, 0, 10}, std::tuple{2023, 5, 0}})
        EXPECT_FALSE(edit.UserSetDate(nYear, nMonth, nDay)) << nYear << "-" << nMonth << "-" << nDay;
    // After the refused dates the earlier one is still there in both value and text. Among them is
    // 1900-02-29: a century year is a leap year only if 400 divides it, which is why 2000-02-29 is
    // accepted below.
    edit.GetDate(got);
    EXPECT_EQ(std::vector<int>({got.wYear, got.wMonth, got.wDay}), std::vector<int>({2024, 2, 29}));
    EXPECT_EQ(AfxGetWindowText(edit.m_hWnd), CString(u"2024-02-29"));
    EXPECT_EQ(parent.Messages().size(), 1u);
    // The last days of the months are real dates.
    for (const auto& [nYear, nMonth, nDay] :
         {std::tuple{2000, 2, 29}, std::tuple{2026, 4, 30}, std::tuple{2026, 12, 31}})
        EXPECT_TRUE(edit.UserSetDate(nYear, nMonth, nDay)) << nYear << "-" << nMonth << "-" << nDay;
    // One message from the first change and one for each of the three accepted dates.
    EXPECT_EQ(parent.Messages().size(), 4u);
    edit.EnableWindow(FALSE);
    EXPECT_FALSE(edit.UserSetDate(2023, 3, 1));
    EXPECT_EQ(parent.Messages().size(), 4u);
}

// --- buttons, number edit, skin ---------------------------------------------

TEST_F(ControlKit, ButtonClickReachesTheParent)
{
    CKXButton button;
    CRect rc(10, 10, 50, 35);
    ASSERT_TRUE(button.Create(u"保存", WS_CHILD | WS_VISIBLE, &rc, &parent, 6018));
    EXPECT_EQ(AfxGetWindowText(button.m_hWnd), CString(u"保存"));
    // Clicked once through the object and once through its ID in the parent; both must arrive as
    // the same WM_COMMAND.
    ASSERT_TRUE(button.UserClick());
    ASSERT_TRUE(testhost::ClickButton(parent.m_hWnd, 6018));
    ASSERT_EQ(parent.Messages().size(), 2u);
    for (const RecordedMessage& m : parent.Messages()) {
        EXPECT_EQ(m.message, static_cast<UINT>(WM_COMMAND));
        EXPECT_EQ(m.wParam, MAKEWPARAM(6018, BN_CLICKED));
    }
    button.ShowWindow(SW_HIDE);
    // A hidden button is out of the user's reach, just like a disabled control.
    EXPECT_FALSE(button.UserClick());
    EXPECT_FALSE(testhost::ClickButton(parent.m_hWnd, 6018));
}

TEST_F(ControlKit, NumberEditKeepsItsValueInRange)
{
    CKXNumEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 7001));
    edit.SetRange(0, 100);
    // 150 is outside the range and is cut to 100, in the value as well as in the text shown. The
    // program's change is silent, the user's sends EN_CHANGE.
    edit.SetValue(150);
    EXPECT_EQ(edit.GetValue(), 100);
    EXPECT_EQ(AfxGetWindowText(edit.m_hWnd), CString(u"100"));
    EXPECT_TRUE(parent.Messages().empty());
    ASSERT_TRUE(edit.UserSetValue(42));
    ASSERT_EQ(parent.Messages().size(), 1u);
    EXPECT_EQ(parent.Messages()[0].wParam, MAKEWPARAM(7001, EN_CHANGE));
}

TEST(SysCtrlFace, ColoursAndDefaultFont)
{
    EXPECT_EQ(CKXSysCtrlFace::GetDefaultKXSysColor(1), CKXSysCtrlFace::GetDefaultKXSysColor(1));
    EXPECT_NE(CKXSysCtrlFace::GetDefaultKXSysColor(0), CKXSysCtrlFace::GetDefaultKXSysColor(1));
    // An index the table does not know falls back to colour 1, so a wrong index shows up as a
    // plain colour and not as an error.
    EXPECT_EQ(CKXSysCtrlFace::GetDefaultKXSysColor(99), CKXSysCtrlFace::GetDefaultKXSysColor(1));
    HFONT hFont = CKXSysCtrlFace::GetDefaultKXSysFont(0);
    ASSERT_NE(hFont, nullptr);
    // The same handle comes back on a second call, so the font is shared between the controls that
    // use it.
    EXPECT_EQ(CKXSysCtrlFace::GetDefaultKXSysFont(0), hFont);
    LOGFONT lf{};
    EXPECT_GT(GetObject(hFont, sizeof lf, &lf), 0);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
}

// The trim dialogs can be made and destroyed without a window ever existing. The mode is 0 unless
// the second constructor argument gives another.
TEST(StoryBoardTrim, TrimDialogsConstructWithoutWindows)
{
    auto* pTwo = new CKXStoryBoardTwoFrameTrim();
    EXPECT_EQ(pTwo->m_nTrimMode, 0);
    EXPECT_EQ(pTwo->m_hWnd, nullptr);
    delete pTwo;
    CKXStoryBoardFourFrameTrim four(nullptr, 3);
    EXPECT_EQ(four.m_nTrimMode, 3);
    EXPECT_EQ(four.m_arrFrames.GetSize(), 0);
}

// --- frame and dialog -------------------------------------------------------

class TestFrame : public CKXFrameWnd {
public:
    int OnCreate(LPCREATESTRUCT lpCreateStruct)
    {
        ++nCreates;
        // The base's result has to be returned, because -1 from WM_CREATE ends the creation of the
        // window.
        return CKXFrameWnd::OnCreate(lpCreateStruct);
    }
    void OnSize(UINT nType, int cx, int cy)
    {
        CKXFrameWnd::OnSize(nType, cx, cy);
        lastSize = CSize(cx, cy);
    }
    int nCreates = 0;
    CSize lastSize;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestFrame, CKXFrameWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

TEST_F(ControlKit, FrameWindowCreatesAndSizes)
{
    TestFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS | CS_GLOBALCLASS), u"frame", 0x90CF0000, 0, 0, 400,
                               300, nullptr, nullptr));
    EXPECT_EQ(frame.nCreates, 1);
    frame.MoveWindow(0, 0, 500, 400);
    CRect rc;
    frame.GetClientRect(&rc);
    // WM_SIZE carries the client size, so the comparison is with the client rectangle and not with
    // the 500 by 400 of the whole window.
    EXPECT_EQ(frame.lastSize, rc.Size());
    EXPECT_TRUE(frame.IsKindOf(RUNTIME_CLASS(CKXFrameWnd)));
    frame.DestroyWindow();
}

// clang-format off
const SDLGITEMTEMPLATE kDlgItems[] = {
    {IDOK, u"Button", u"OK", 150, 53, 31, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {6025, TRACKBAR_CLASS, u"Slider1", 35, 26, 145, 8, WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_BOTH | TBS_NOTICKS, 0},
};
// 9601 must match the ID that TestDialog hands to its base, and the closing 2 must match the
// number of entries in kDlgItems.
const SDLGTEMPLATE kDlg = {9601, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 187, 66,
                           u"", u"Times New Roman", 9, 0, kDlgItems, 2};
// clang-format on
const SDLGTEMPLATE* const kDlgs[] = {&kDlg};
const AFX_MODULE_RESOURCES kResources = {kDlgs, 1, nullptr, 0};

// A dialog with one slider that remembers where the user's last move ended. The slider member is
// bound to control 6025 in DoDataExchange, so it has a window only once the dialog is being
// initialised.
class TestDialog : public CKXDialog {
public:
    explicit TestDialog(CWnd* pParent = nullptr) : CKXDialog(9601, pParent) {}
    void DoDataExchange(CDataExchange* pDX) override
    {
        CKXDialog::DoDataExchange(pDX);
        DDX_Control(pDX, 6025, m_slider);
    }
    BOOL OnInitDialog() override
    {
        // Must come first: the base runs the data exchange that attaches m_slider, and the range
        // and page size below need its window.
        CKXDialog::OnInitDialog();
        m_slider.SetRange(0, 1439, FALSE);
        m_slider.SetPageSize(5);
        bInitialised = m_slider.m_hWnd != nullptr;
        return TRUE;
    }
    void OnHScroll(UINT nCode, UINT, CScrollBar* pBar)
    {
        // The end of a scroll is the one code handled. It follows drags and steps alike and
        // carries no position, so the position is read from the slider.
        if (pBar == &m_slider && nCode == SB_ENDSCROLL)
            nLastPos = m_slider.GetPos();
    }
    CKXSliderCtrl m_slider;
    bool bInitialised = false;
    int nLastPos = -1;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestDialog, CKXDialog)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

class ModalTest : public ControlKit {
protected:
    void SetUp() override
    {
        ControlKit::SetUp();
        // DoModal looks up template 9601 in the application's resources. They are global, so
        // TearDown takes them out again for the tests that follow.
        AfxSetAppResources(&kResources);
    }
    void TearDown() override { AfxSetAppResources(nullptr); }
};

TEST_F(ModalTest, UserAnswersTheModalDialogWhileDoModalRuns)
{
    TestDialog dlg;
    // Has to be registered before DoModal, which does not return until the dialog is answered. The
    // drag goes to 877 and the page step adds 5, which gives the 882 checked below; the OK click
    // ends the loop.
    host.WhenModal([&](HWND hDlg) {
        EXPECT_EQ(hDlg, dlg.m_hWnd);
        EXPECT_TRUE(testhost::MoveSlider(hDlg, 6025, 877));
        EXPECT_TRUE(testhost::ScrollSlider(hDlg, 6025, SB_PAGERIGHT));
        EXPECT_TRUE(testhost::ClickButton(hDlg, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.bInitialised);
    EXPECT_EQ(dlg.nLastPos, 882);
    EXPECT_EQ(host.ModalMissed(), 0);
}

// The owner is disabled while the dialog runs; the dialog's controls stay
// within the user's reach.
TEST_F(ModalTest, UserAnswersAModalDialogThatHasAnOwner)
{
    TestDialog dlg(&parent);
    bool bOwnerDisabled = false;
    host.WhenModal([&](HWND hDlg) {
        // Read while the dialog runs; after DoModal the owner is enabled again, as the last check
        // shows.
        bOwnerDisabled = !parent.IsWindowEnabled();
        EXPECT_TRUE(testhost::MoveSlider(hDlg, 6025, 100));
        // If OK cannot be clicked, the dialog is closed by other means. Otherwise DoModal would go
        // on waiting and the test would hang instead of failing.
        if (!testhost::ClickButton(hDlg, IDOK)) {
            ADD_FAILURE() << "OK out of reach";
            testhost::CloseWindow(hDlg);
        }
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(bOwnerDisabled);
    EXPECT_EQ(dlg.nLastPos, 100);
    EXPECT_TRUE(parent.IsWindowEnabled());
}

// Escape and the close box both end with IDCANCEL. Each has its own scope, with a new dialog and a
// newly registered answer.
TEST_F(ModalTest, EscapeAndCloseBoxCancel)
{
    {
        TestDialog dlg;
        host.WhenModal([](HWND hDlg) { testhost::PressKey(hDlg, VK_ESCAPE); });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    {
        TestDialog dlg;
        host.WhenModal([](HWND hDlg) { testhost::CloseWindow(hDlg); });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
}

}  // namespace

namespace {

TEST_F(ControlKit, TypingReplacesTheTextOfAnEditBox)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, CRect(0, 0, 100, 50), &parent, 6011));
    edit.SetWindowText(u"old text");
    EXPECT_TRUE(parent.Messages().empty());
    // Typing replaces the content and does not add to it: "old text" is gone from the text read
    // back.
    ASSERT_TRUE(testhost::TypeText(parent.m_hWnd, 6011, u"同期声\r\n第二行"));
    EXPECT_EQ(testhost::TextOf(parent.m_hWnd, 6011), CString(u"同期声\r\n第二行"));
    ASSERT_FALSE(parent.Messages().empty());
    // Only the last message is compared, as the test does not fix how many notifications the
    // typing may produce.
    EXPECT_EQ(parent.Messages().back().wParam, MAKEWPARAM(6011, EN_CHANGE));
    edit.EnableWindow(FALSE);
    // Typing fails for a disabled box and also for an ID that no child has.
    EXPECT_FALSE(testhost::TypeText(parent.m_hWnd, 6011, u"x"));
    EXPECT_FALSE(testhost::TypeText(parent.m_hWnd, 9999, u"x"));
}

TEST_F(ControlKit, ClipAdjustWindowShowsItsPoints)
{
    CTGClipAdjust& adjust = host.ClipAdjust();
    ASSERT_TRUE(adjust.CreateClipAdjust(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 40), &parent, 7100));
    GUID guid = host.AddClip({.name = u"news", .length = 250});
    adjust.SetClip(host.FetchClip(guid), 250);
    adjust.SetInOutPoint(10, 20);
    // The position in the text follows the in point: both read 10.
    EXPECT_EQ(AfxGetWindowText(adjust.m_hWnd), CString(u"news pos=10 in=10 out=20 len=250"));
    int nChanges = 0;
    // The hook captures a local by reference, while the window belongs to the host and lives on
    // after the test body. It is therefore removed before the test ends.
    adjust.SetChangeHook([&] { ++nChanges; });
    adjust.ClearMarks();
    EXPECT_EQ(nChanges, 1);
    adjust.SetChangeHook({});
    adjust.DestroyWindow();
}

}  // namespace

namespace {

TEST_F(ControlKit, TimeEditTakesDigitKeysAtItsCaret)
{
    CKXTimeEdit edit;
    CRect rc(0, 0, 110, 20);
    ASSERT_TRUE(edit.CreateTimeEdit(&rc, &parent, 6024, KX_VIDEOSTANDARD_PAL_25_1));
    for (char16_t ch : std::u16string(u"102030"))
        ::PostMessage(edit.m_hWnd, WM_CHAR, ch, 1);
    // The six keys are only queued until now. Each digit replaces the one at the caret and the
    // caret steps over the colons, so "102030" becomes 10:20:30.
    testhost::Pump();
    EXPECT_EQ(AfxGetWindowText(edit.m_hWnd), CString(u"10:20:30"));
    EXPECT_EQ(edit.GetCurrentTimeValue(), 37230.0);
    size_t nChanges = parent.Messages().size();
    EXPECT_GE(nChanges, 3u);
    for (const RecordedMessage& m : parent.Messages())
        EXPECT_EQ(m.wParam, MAKEWPARAM(6024, 0x869));

    // The caret is back on the first hour digit: 3 would make hour 30.
    edit.SendMessage(WM_CHAR, u'3', 1);
    // The refused digit changes neither the time nor the number of messages.
    EXPECT_EQ(edit.GetCurrentTimeValue(), 37230.0);
    EXPECT_EQ(parent.Messages().size(), nChanges);
    edit.SendMessage(WM_KEYDOWN, VK_LEFT, 1);  // onto the last second digit
    edit.SendMessage(WM_KEYDOWN, VK_UP, 1);
    // Left from the first digit wraps round to the last one, where Up adds one second.
    EXPECT_EQ(AfxGetWindowText(edit.m_hWnd), CString(u"10:20:31"));
    edit.SendMessage(WM_KEYDOWN, VK_HOME, 1);
    edit.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    // Down on the hour lowers the hour as a whole, from 10 to 09, and leaves minutes and seconds
    // alone. Up and Down made one message each, hence the two extra.
    EXPECT_EQ(AfxGetWindowText(edit.m_hWnd), CString(u"09:20:31"));
    EXPECT_EQ(parent.Messages().size(), nChanges + 2);
}

}  // namespace

namespace {

TEST_F(ControlKit, DateEditTakesDigitAndArrowKeys)
{
    CKXDateCodeEdit edit;
    ASSERT_TRUE(edit.Create(0x50010000, CRect(0, 0, 110, 20), &parent, 6022));
    edit.SetDate(SYSTEMTIME{2026, 12, 0, 22, 0, 0, 0, 0}, 1);
    for (char16_t ch : std::u16string(u"20240229"))
        ::PostMessage(edit.m_hWnd, WM_CHAR, ch, 1);
    // The digits overwrite 2026-12-22 one by one, and each step must be a real date: 4 gives
    // 2024-12-22, 0 gives 2024-02-22 and the last 9 gives 2024-02-29. The other five digits repeat
    // what is already there, so at least three changes are reported.
    testhost::Pump();
    EXPECT_EQ(AfxGetWindowText(edit.m_hWnd), CString(u"2024-02-29"));
    size_t nChanges = parent.Messages().size();
    EXPECT_GE(nChanges, 3u);
    for (const RecordedMessage& m : parent.Messages())
        EXPECT_EQ(m.notify.idFrom, 6022u);

    edit.SendMessage(WM_KEYDOWN, VK_HOME, 1);
    edit.SendMessage(WM_KEYDOWN, VK_UP, 1);  // 2025-02-29 does not exist
    // Changing the year does not pull the day back to the 28th; the key is refused and the whole
    // date stays.
    EXPECT_EQ(AfxGetWindowText(edit.m_hWnd), CString(u"2024-02-29"));
    edit.SendMessage(WM_KEYDOWN, VK_LEFT, 1);  // onto the last day digit
    edit.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(AfxGetWindowText(edit.m_hWnd), CString(u"2024-02-28"));
    // The refused Up sent nothing, so the one extra message belongs to the step from the 29th to
    // the 28th.
    EXPECT_EQ(parent.Messages().size(), nChanges + 1);

    // A digit that would make a day the month lacks (the 38th) is refused where it is typed.
    edit.SendMessage(WM_KEYDOWN, VK_LEFT, 1);  // onto the first day digit
    // The date is checked after each digit, so a 3 is refused here even if the user meant to type
    // 30 next; the 8 behind it still counts.
    edit.SendMessage(WM_CHAR, u'3', 1);
    EXPECT_EQ(AfxGetWindowText(edit.m_hWnd), CString(u"2024-02-28"));
    EXPECT_EQ(parent.Messages().size(), nChanges + 1);
}

}  // namespace
