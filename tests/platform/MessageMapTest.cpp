// Message routing through chained message maps: a derived class's entry
// wins, the base's entries are reached through the chain, commands and
// notifications find their handlers by id and code, and what no map takes
// goes to default processing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AfxControls.h"
#include "platform/CFrameWnd.h"

namespace {

// The log lives in a static inside a function so that both window classes and the tests share one
// list; handlers append a line per call, and the tests compare the whole list to check order as
// well as content.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// The command ids (low word of WPARAM) of the WM_COMMAND messages that reached
// default processing.
std::vector<UINT>& DefaultCommands()
{
    static std::vector<UINT> commands;
    return commands;
}

// The lower of two mapped classes. Its handlers only log, so a message they take gets no further
// processing unless the handler asks for it.
class CBaseTestWnd : public CFrameWnd {
public:
    void OnPaint() { Calls().push_back("base paint"); }
    void OnClose() { Calls().push_back("base close"); }
    void OnBaseCommand() { Calls().push_back("base command 300"); }
    LRESULT OnBaseMessage(WPARAM w, LPARAM l)
    {
        // Both arguments are logged and 77 is returned, a value default processing would hardly
        // give, so a test can tell that the result travels back to SendMessage.
        Calls().push_back("base message " + std::to_string(w) + " " + std::to_string(l));
        return 77;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTestWnd, CFrameWnd)
    ON_WM_PAINT()
    ON_WM_CLOSE()
    ON_COMMAND(300, &CBaseTestWnd::OnBaseCommand)
    ON_MESSAGE(WM_APP + 1, &CBaseTestWnd::OnBaseMessage)
END_MESSAGE_MAP()

class CDerivedTestWnd : public CBaseTestWnd {
public:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        // The line is logged before the base call, so it precedes whatever the base's creation
        // step may trigger.
        Calls().push_back("create " + CString(lpcs->lpszName).ToUtf8());
        return CBaseTestWnd::OnCreate(lpcs);
    }
    void OnPaint() { Calls().push_back("derived paint"); }
    void OnSize(UINT nType, int cx, int cy)
    {
        Calls().push_back("size " + std::to_string(nType) + " " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    // Repeat count and flags arrive already split from LPARAM. The key is then handed on to the
    // base, so logging it does not swallow it.
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
    {
        Calls().push_back("key " + std::to_string(nChar) + " " + std::to_string(nRepCnt) + " " +
                          std::to_string(nFlags));
        CBaseTestWnd::OnKeyDown(nChar, nRepCnt, nFlags);
    }
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
    {
        // pScrollBar is null when the message names no control, so the id is read only after that
        // check and "none" is logged otherwise.
        Calls().push_back("hscroll " + std::to_string(nSBCode) + " " + std::to_string(nPos) + " " +
                          (pScrollBar ? std::to_string(pScrollBar->GetDlgCtrlID()) : std::string("none")));
    }
    void OnSaveClicked() { Calls().push_back("save clicked"); }
    void OnEditChanged() { Calls().push_back("edit 7 changed"); }
    void OnDateNotify(NMHDR* pNMHDR, LRESULT* pResult)
    {
        Calls().push_back("notify " + std::to_string(pNMHDR->code));
        *pResult = 5;
    }
    LRESULT OnDrop(WPARAM w, LPARAM)
    {
        Calls().push_back("drop " + std::to_string(w));
        return 1;
    }
    // Catches what the maps did not take. Only messages from WM_USER (1024) up go into the call
    // log, because the system sends many lower ones on its own and they would clutter the expected
    // lists.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_USER)
            Calls().push_back("default " + std::to_string(message));
        // WM_COMMAND is 273, below that limit, so the ids of unhandled commands are kept in a list
        // of their own.
        if (message == WM_COMMAND)
            DefaultCommands().push_back(LOWORD(wParam));
        return CBaseTestWnd::DefWindowProc(message, wParam, lParam);
    }
    DECLARE_MESSAGE_MAP()
};

// Naming CBaseTestWnd as the second argument makes the chain: a message without an entry here is
// looked up in that class's map next, then in CFrameWnd's.
BEGIN_MESSAGE_MAP(CDerivedTestWnd, CBaseTestWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_KEYDOWN()
    ON_WM_HSCROLL()
    ON_MESSAGE(0x8875, &CDerivedTestWnd::OnDrop)
    ON_BN_CLICKED(6018, &CDerivedTestWnd::OnSaveClicked)
    ON_EN_CHANGE(7, &CDerivedTestWnd::OnEditChanged)
    ON_NOTIFY(0, 6022, &CDerivedTestWnd::OnDateNotify)
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
protected:
    // The log is static and outlives each test, so it is cleared before the window is made. It is
    // cleared again afterwards because creation itself logs a create and a size line, and each
    // test should start from an empty log.
    void SetUp() override
    {
        Calls().clear();
        ASSERT_TRUE(m_wnd.Create(nullptr, u"routing", WS_OVERLAPPED, CRect(0, 0, 300, 200)));
        Calls().clear();
        DefaultCommands().clear();
    }
    CDerivedTestWnd m_wnd;
};

TEST_F(MessageMapTest, CreationRunsOnCreateThenSizesTheWindow)
{
    // A second window is needed because SetUp has already thrown away the lines its own window
    // logged during creation.
    CDerivedTestWnd wnd;
    Calls().clear();
    ASSERT_TRUE(wnd.Create(nullptr, u"second", WS_OVERLAPPED, CRect(10, 10, 110, 60)));
    ASSERT_GE(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0], "create second");
    // The rectangle from (10, 10) to (110, 60) gives 100x50, and the leading 0 is SIZE_RESTORED.
    EXPECT_EQ(Calls()[1], "size 0 100x50");
}

TEST_F(MessageMapTest, DerivedEntryWinsOverTheBase)
{
    m_wnd.SendMessage(WM_PAINT);
    // Comparing the whole log also shows that the base's paint handler did not run in addition.
    EXPECT_EQ(Calls(), std::vector<std::string>{"derived paint"});
}

TEST_F(MessageMapTest, BaseEntriesAreReachedThroughTheChain)
{
    m_wnd.SendMessage(WM_CLOSE);
    EXPECT_EQ(m_wnd.SendMessage(WM_APP + 1, 4, 9), 77);
    m_wnd.SendMessage(WM_COMMAND, 300, 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"base close", "base message 4 9", "base command 300"}));
    // Default processing of WM_CLOSE would destroy the window; the base's handler only logs, so
    // the window must survive.
    EXPECT_TRUE(IsWindow(m_wnd.m_hWnd)) << "the base's close handler replaced the default destruction";
}

TEST_F(MessageMapTest, UnmappedMessagesGoToDefaultProcessing)
{
    EXPECT_EQ(m_wnd.SendMessage(WM_USER + 5, 1, 2), 0);
    m_wnd.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"new title"));
    // Only the WM_USER + 5 message shows up, as "default 1029". WM_SETTEXT goes the same way but
    // lies below the logging limit, so its effect is checked through the window text instead.
    EXPECT_EQ(Calls(), std::vector<std::string>{"default " + std::to_string(WM_USER + 5)});
    CString strText;
    m_wnd.GetWindowText(strText);
    EXPECT_EQ(strText, u"new title");
}

TEST_F(MessageMapTest, UnmappedCommandsGoToDefaultProcessing)
{
    m_wnd.SendMessage(WM_COMMAND, MAKEWPARAM(6019, BN_CLICKED), 0);
    // Nothing is logged because no handler has id 6019 and DefWindowProc records commands in the
    // other list.
    EXPECT_TRUE(Calls().empty());
    // A mapped command stops at its handler; the unmapped one goes on.
    m_wnd.SendMessage(WM_COMMAND, 300, 0);
    m_wnd.SendMessage(WM_COMMAND, 301, 0);
    // Id 300 is missing from the list because a handled command never reaches DefWindowProc.
    EXPECT_EQ(DefaultCommands(), (std::vector<UINT>{6019, 301}));
}

TEST_F(MessageMapTest, MessageHandlersReceiveTheirArgumentsUnpacked)
{
    EXPECT_EQ(m_wnd.SendMessage(0x8875, 42, 0), 1);
    m_wnd.SendMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480));
    // The low word of LPARAM is the repeat count, 3, and the high word the flags, 0x3B or 59;
    // VK_F1 is 112, which gives "key 112 3 59".
    m_wnd.SendMessage(WM_KEYDOWN, VK_F1, MAKELPARAM(3, 0x3B));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"drop 42", "size 2 640x480", "key 112 3 59"}));
}

TEST_F(MessageMapTest, ControlNotificationsReachTheHandlerOfTheirIdAndCode)
{
    CButton btnSave;
    ASSERT_TRUE(btnSave.Create(u"保存", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 25), &m_wnd, 6018));
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 30, 80, 50), &m_wnd, 7));
    // Creating the child controls may already have sent messages to the parent, so the log starts
    // afresh before the clicks.
    Calls().clear();

    btnSave.SendMessage(BM_CLICK);
    // Typing a character changes the edit's text, which makes the control itself send EN_CHANGE to
    // its parent with id 7.
    edit.SendMessage(WM_CHAR, u'x', 1);
    // A click notification from another id, and another code from the edit.
    m_wnd.SendMessage(WM_COMMAND, MAKEWPARAM(6019, BN_CLICKED), reinterpret_cast<LPARAM>(btnSave.m_hWnd));
    m_wnd.SendMessage(WM_COMMAND, MAKEWPARAM(7, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit.m_hWnd));
    // The two messages sent by hand differ from a mapped entry in one part each, the first in the
    // id and the second in the code, so neither may add a line.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"save clicked", "edit 7 changed"}));
}

TEST_F(MessageMapTest, NotificationsReachTheHandlerAndReturnItsResult)
{
    // The fields are the sending window, the control id and the code; id 6022 with code 0 matches
    // the ON_NOTIFY entry.
    NMHDR hdr{nullptr, 6022, 0};
    EXPECT_EQ(m_wnd.SendMessage(WM_NOTIFY, 6022, reinterpret_cast<LPARAM>(&hdr)), 5);
    NMHDR other{nullptr, 6023, 0};
    // With no entry for id 6023 the handler does not run, so its result of 5 must not appear
    // either.
    EXPECT_EQ(m_wnd.SendMessage(WM_NOTIFY, 6023, reinterpret_cast<LPARAM>(&other)), 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"notify 0"});
}

TEST_F(MessageMapTest, ScrollMessagesCarryTheSendingControl)
{
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 101, 20), &m_wnd, 6025));
    slider.SetRange(0, 100);
    Calls().clear();
    // The right arrow makes the slider move by one and tell its parent with scroll code 1; the
    // parent's handler gets the slider's id, 6025, from the window handle in LPARAM.
    slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    // A zero LPARAM names no control, so the handler receives a null pointer. SB_THUMBTRACK is 5
    // and 12 is the position from the high word, hence "hscroll 5 12 none".
    m_wnd.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 12), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"hscroll 1 0 6025", "hscroll 5 12 none"}));
    EXPECT_EQ(slider.GetPos(), 1);
}

TEST(MessageMapLookup, FindsEntriesThroughTheChainAndNotBeyond)
{
    // A derived class is needed to call GetThisMessageMap. The probe declares no map of its own,
    // so the call yields the map of CDerivedTestWnd.
    struct CProbe : CDerivedTestWnd {
        static const AFX_MSGMAP* Map() { return GetThisMessageMap(); }
    };
    const AFX_MSGMAP* pMap = CProbe::Map();
    const AFX_MSGMAP_ENTRY* pPaint = AfxFindMessageEntry(pMap, WM_PAINT, 0, 0);
    ASSERT_NE(pPaint, nullptr);
    // The signature tells the dispatcher how to unpack the arguments for the call; OnPaint takes
    // none and returns nothing.
    EXPECT_EQ(pPaint->nSig, AfxSig_vv);
    EXPECT_NE(AfxFindMessageEntry(pMap, WM_COMMAND, 0, 300), nullptr) << "the base's command";
    EXPECT_EQ(AfxFindMessageEntry(pMap, WM_COMMAND, 0, 301), nullptr);
    EXPECT_NE(AfxFindMessageEntry(pMap, WM_COMMAND, BN_CLICKED, 6018), nullptr);
    // The id alone is not enough: 6018 is mapped for BN_CLICKED, so a lookup with EN_CHANGE must
    // come back empty.
    EXPECT_EQ(AfxFindMessageEntry(pMap, WM_COMMAND, EN_CHANGE, 6018), nullptr);
}

TEST(MessageMapRuntimeClass, FrameworkClassesChainToCObject)
{
    // No window is created here, since class information belongs to the C++ object and not to its
    // handle.
    CDerivedTestWnd wnd;
    EXPECT_TRUE(wnd.IsKindOf(RUNTIME_CLASS(CFrameWnd)));
    EXPECT_TRUE(wnd.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_STREQ(RUNTIME_CLASS(CFrameWnd)->GetBaseClass()->m_lpszClassName, "CWnd");
    EXPECT_STREQ(RUNTIME_CLASS(CWnd)->GetBaseClass()->m_lpszClassName, "CCmdTarget");
}

}  // namespace
