// Windows and the built-in controls: places in screen and client
// coordinates, text, visibility, enabling, destruction, and what a user's
// input makes the controls send to their parent.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/AfxControls.h"
#include "platform/CDC.h"
#include "platform/CFont.h"
#include "platform/CFrameWnd.h"
#include "platform/MessageQueue.h"
#include "platform/WndClass.h"

namespace {

// One shape serves both kinds of report; nPos stays 0 for commands. The defaulted comparison lets
// a test match the whole list, so an extra or misplaced report fails too.
struct SNote {
    UINT message;
    UINT nID;
    UINT nCode;
    UINT nPos;
    bool operator==(const SNote&) const = default;
};

// A parent that records what its children report.
class CRecordingWnd : public CWnd {
public:
    std::vector<SNote> m_notes;
    // The low word of wParam is the control's ID and the high word its notification code. The note
    // is taken before the base class handles the command.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        m_notes.push_back({WM_COMMAND, LOWORD(wParam), HIWORD(wParam), 0});
        return CWnd::OnCommand(wParam, lParam);
    }
    // A scroll message names its control by object and not by ID, so the ID is looked up; 0 stands
    // for a message without a control.
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
    {
        m_notes.push_back({WM_HSCROLL, static_cast<UINT>(pScrollBar ? pScrollBar->GetDlgCtrlID() : 0), nSBCode, nPos});
    }
    DECLARE_MESSAGE_MAP()
};

// OnHScroll is not virtual and is reached through this map alone, whereas OnCommand is an override
// and needs no entry.
BEGIN_MESSAGE_MAP(CRecordingWnd, CWnd)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

class WindowTest : public ::testing::Test {
protected:
    // A failed creation here is fatal, so the test body does not run with a parent that has no
    // window.
    void SetUp() override
    {
        LPCWSTR pszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_GLOBALCLASS, LoadCursor(nullptr, IDC_ARROW));
        ASSERT_TRUE(m_parent.CreateEx(0, pszClass, u"parent", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, 100,
                                      50, 400, 300, nullptr, nullptr));
    }
    // The test framework makes a new fixture for each test, so the notes start empty. Controls
    // that are locals of a test body are destroyed before this parent.
    CRecordingWnd m_parent;
};

TEST_F(WindowTest, TopLevelPlacesAreInScreenCoordinatesAndTheFrameTakesItsMetrics)
{
    CRect rcWindow, rcClient;
    m_parent.GetWindowRect(&rcWindow);
    m_parent.GetClientRect(&rcClient);
    EXPECT_EQ(rcWindow, CRect(100, 50, 500, 350));
    // Sizing frame 4 on each side and a 20-pixel caption.
    EXPECT_EQ(rcClient, CRect(0, 0, 392, 272));
    // The client origin lies inside the frame: 100 + 4 across, and 50 + 4 + 20 for the caption
    // down.
    CPoint pt(0, 0);
    m_parent.ClientToScreen(&pt);
    EXPECT_EQ(pt, CPoint(104, 74));
    EXPECT_EQ(m_parent.GetParent(), nullptr);
}

TEST_F(WindowTest, ChildPlacesConvertBetweenScreenAndClient)
{
    CStatic child;
    ASSERT_TRUE(child.Create(u"静态", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 20, 60, 45), &m_parent, 6015));
    CRect rc;
    child.GetWindowRect(&rc);
    // The place given to Create is relative to the parent's client origin at (104, 74), so left 10
    // becomes 114 and top 20 becomes 94.
    EXPECT_EQ(rc, CRect(114, 94, 164, 119));
    m_parent.ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(10, 20, 60, 45));
    child.GetClientRect(&rc);
    EXPECT_EQ(rc, CRect(0, 0, 48, 23)) << "a thin border takes one pixel a side";
    // MoveWindow takes a position and a size here, so the right edge is 5 + 70 = 75 and the bottom
    // 6 + 30 = 36.
    child.MoveWindow(5, 6, 70, 30);
    EXPECT_EQ(AfxGetWindowPlacementRect(child.m_hWnd), CRect(5, 6, 75, 36));
    EXPECT_EQ(m_parent.GetDlgItem(6015), &child);
    EXPECT_EQ(child.GetDlgCtrlID(), 6015);
    EXPECT_EQ(child.GetParent(), &m_parent);
}

TEST_F(WindowTest, TextVisibilityAndEnabledState)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &m_parent, 6011));
    m_parent.SetDlgItemText(6011, u"同期声\r\n第二行");
    CString str;
    // The count is in characters, with the line break as two: 3 + 2 + 3 = 8.
    EXPECT_EQ(m_parent.GetDlgItemText(6011, str), 8);
    EXPECT_EQ(str, u"同期声\r\n第二行");

    EXPECT_TRUE(edit.IsWindowVisible());
    m_parent.ShowWindow(SW_HIDE);
    EXPECT_FALSE(edit.IsWindowVisible()) << "a hidden parent hides its children";
    // Hiding the parent leaves the child's own style bit set, which is why showing the parent
    // again is enough to bring the child back.
    EXPECT_TRUE(edit.GetStyle() & WS_VISIBLE);
    m_parent.ShowWindow(SW_SHOW);
    EXPECT_TRUE(edit.IsWindowVisible());

    // EnableWindow returns whether the window was disabled before the call, not whether the call
    // worked.
    EXPECT_FALSE(edit.EnableWindow(FALSE));
    EXPECT_FALSE(edit.IsWindowEnabled());
    EXPECT_TRUE(edit.EnableWindow(TRUE)) << "it was disabled before";
    EXPECT_TRUE(edit.IsWindowEnabled());
}

// A driver that shows windows reads again only those whose change count moved: every change
// of what the window layer keeps of a window moves it, and no reading does.
TEST_F(WindowTest, EveryChangeOfAWindowMovesItsChangeCountAndNoReadingDoes)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &m_parent, 6011));
    CButton check;
    ASSERT_TRUE(check.Create(u"选", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 30, 50, 50), &m_parent, 6012));
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, CRect(0, 60, 200, 80), &m_parent, 6013));
    CButton later;
    const HWND hParent = m_parent.m_hWnd;
    struct SStep {
        const char* what;
        HWND hWnd;
        std::function<void()> act;
        bool bChanges;
    };
    // The rows run in order and build on one another, so moving one can break a later one. Window
    // handles are copied when the table is built, so the watched windows must exist by then; the
    // button added later has none yet, and its rows watch the parent instead. The actions capture
    // by reference and run in the loop below, after the count has been read.
    const SStep steps[] = {
        {"text set", edit.m_hWnd, [&] { edit.SetWindowText(u"同期声"); }, true},
        {"text typed", edit.m_hWnd, [&] { edit.SendMessage(WM_CHAR, u'a', 0); }, true},
        {"selection", edit.m_hWnd, [&] { edit.SendMessage(EM_SETSEL, 0, 1); }, true},
        {"moved", edit.m_hWnd, [&] { edit.MoveWindow(5, 5, 60, 20); }, true},
        {"hidden", edit.m_hWnd, [&] { edit.ShowWindow(SW_HIDE); }, true},
        {"shown", edit.m_hWnd, [&] { edit.ShowWindow(SW_SHOW); }, true},
        {"disabled", edit.m_hWnd, [&] { edit.EnableWindow(FALSE); }, true},
        {"read-only", edit.m_hWnd, [&] { edit.SendMessage(EM_SETREADONLY, TRUE, 0); }, true},
        {"checked", check.m_hWnd, [&] { check.SendMessage(BM_SETCHECK, BST_CHECKED, 0); }, true},
        {"clicked", check.m_hWnd, [&] { check.SendMessage(BM_CLICK, 0, 0); }, true},
        {"slider moved", slider.m_hWnd, [&] { slider.SetPos(40); }, true},
        {"drawn on", slider.m_hWnd, [&] { CClientDC(&slider).FillSolidRect(CRect(0, 0, 5, 5), RGB(1, 2, 3)); }, true},
        {"child added", hParent, [&] { later.Create(u"后", WS_CHILD, CRect(0, 90, 50, 110), &m_parent, 6014); }, true},
        {"child destroyed", hParent, [&] { later.DestroyWindow(); }, true},
        {"parent hidden, for the parent", hParent, [&] { m_parent.ShowWindow(SW_HIDE); }, true},
        {"parent shown, for the parent", hParent, [&] { m_parent.ShowWindow(SW_SHOW); }, true},
        {"read", edit.m_hWnd,
         [&] {
             CRect rc;
             edit.GetClientRect(&rc);
             edit.GetWindowRect(&rc);
             COLORREF color = 0;
             AfxGetWindowFirstFill(edit.m_hWnd, color);
             // The expected state is what the earlier rows left: the text set and then typed, the
             // edit shown again but disabled and read-only.
             EXPECT_EQ(AfxGetWindowText(edit.m_hWnd), u"同期声a");
             EXPECT_FALSE(IsWindowVisible(edit.m_hWnd) && IsWindowEnabled(edit.m_hWnd));
             EXPECT_EQ(GetParent(edit.m_hWnd), hParent);
             EXPECT_EQ(GetDlgItem(hParent, 6011), edit.m_hWnd);
             EXPECT_EQ(::GetWindow(edit.m_hWnd, GW_HWNDNEXT), check.m_hWnd);
             EXPECT_EQ(CWnd::FromHandle(edit.m_hWnd), &edit);
             EXPECT_EQ(edit.GetDlgCtrlID(), 6011);
             EXPECT_TRUE(GetWindowLong(edit.m_hWnd, GWL_STYLE) & ES_READONLY);
         },
         false},
        {"children read", hParent,
         [&] {
             EXPECT_TRUE(IsWindowVisible(edit.m_hWnd));
             EXPECT_EQ(::GetWindow(hParent, GW_CHILD), edit.m_hWnd);
         },
         false},
        {"parent told of a change", hParent, [&] { edit.SendMessage(WM_CHAR, u'b', 0); }, false},
    };
    for (const SStep& step : steps) {
        const UINT64 nBefore = AfxGetWindowChange(step.hWnd);
        // Zero is the answer for a window that does not exist, so a live window must have another
        // count.
        ASSERT_NE(nBefore, 0u) << step.what;
        step.act();
        EXPECT_EQ(AfxGetWindowChange(step.hWnd) != nBefore, step.bChanges) << step.what;
    }
    // The handle is copied first because the query below needs it after the window is gone.
    const HWND hEdit = edit.m_hWnd;
    edit.DestroyWindow();
    EXPECT_EQ(AfxGetWindowChange(hEdit), 0u) << "no window, no count";
}

TEST_F(WindowTest, DestroyingAParentDestroysItsChildrenAndDetachesTheirObjects)
{
    // The parent is on the heap so that deleting it takes its window away while the button object
    // still exists. The button must then hold no handle, or its own destructor would act on a
    // window that is gone.
    auto* pParent = new CWnd;
    ASSERT_TRUE(pParent->CreateEx(0, u"AfxWnd", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    CButton button;
    ASSERT_TRUE(button.Create(u"OK", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), pParent, IDOK));
    HWND hButton = button.m_hWnd;
    delete pParent;
    EXPECT_FALSE(IsWindow(hButton));
    EXPECT_EQ(button.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandle(hButton), nullptr);
}

TEST_F(WindowTest, CreationFailsForAnUnknownClassOrAMissingParent)
{
    CWnd wnd;
    EXPECT_FALSE(wnd.CreateEx(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_FALSE(wnd.Create(u"AfxWnd", u"", WS_CHILD, CRect(0, 0, 10, 10), nullptr, 1));
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_TRUE(wnd.Create(u"button", u"", WS_CHILD, CRect(0, 0, 10, 10), &m_parent, 1)) << "names ignore case";
}

TEST_F(WindowTest, RegisteredClassesKeepStyleAndCursor)
{
    LPCWSTR pszName = AfxRegisterWndClass(CS_DBLCLKS | CS_GLOBALCLASS, LoadCursor(nullptr, IDC_ARROW));
    // Equal arguments give the same class name, so registering twice is harmless; 0x4008 is
    // CS_GLOBALCLASS (0x4000) with CS_DBLCLKS (0x0008). The last check relies on SetUp having used
    // the same arguments.
    EXPECT_EQ(CString(pszName), CString(AfxRegisterWndClass(0x4008, LoadCursor(nullptr, IDC_ARROW))));
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(nullptr, pszName, &wc));
    EXPECT_EQ(wc.style, 0x4008u);
    EXPECT_EQ(wc.hCursor, LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(wc.hbrBackground, nullptr);
    EXPECT_EQ(wc.hIcon, nullptr);
    EXPECT_EQ(AfxGetClassName(m_parent.m_hWnd), CString(pszName));
}

TEST_F(WindowTest, ButtonClicksReachTheParent)
{
    CButton button;
    ASSERT_TRUE(button.Create(u"保存", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 25), &m_parent, 6018));
    // Three attempts lead to one report: a press and release inside the 40-pixel width, a release
    // at x = 80 that is outside it, and a click sent to a disabled button.
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(80, 5));  // released outside: no click
    button.EnableWindow(FALSE);
    button.SendMessage(BM_CLICK);
    EXPECT_EQ(m_parent.m_notes, (std::vector<SNote>{{WM_COMMAND, 6018, BN_CLICKED, 0}}));
}

TEST_F(WindowTest, EditTypingChangesTextAndNotifies)
{
    CEdit edit;
    ASSERT_TRUE(
        edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, CRect(0, 0, 50, 20), &m_parent, 6011));
    edit.SetWindowText(u"ab");
    EXPECT_TRUE(m_parent.m_notes.empty()) << "setting text is no user change";
    // Typing goes on after the text that was set: c gives abc, the return adds a CR LF pair, and d
    // follows it. The backspace then removes d, and the selection replaces a with 场.
    for (WCHAR ch : std::u16string(u"c\rd"))
        edit.SendMessage(WM_CHAR, ch, 1);
    edit.SendMessage(WM_CHAR, VK_BACK, 1);
    edit.SetSel(0, 1);
    edit.ReplaceSel(u"场");
    CString str;
    edit.GetWindowText(str);
    EXPECT_EQ(str, u"场bc\r\n");
    int nChanges = 0;
    // Five edits count: three typed characters, the backspace and the replacement. Moving the
    // selection adds none. Filtering by code leaves other edit notifications out of the total.
    for (const SNote& n : m_parent.m_notes)
        nChanges += n.nCode == EN_CHANGE;
    EXPECT_EQ(nChanges, 5);
}

TEST_F(WindowTest, ReadOnlyAndSingleLineEditsRefuseWhatTheyCannotTake)
{
    CEdit readOnly, singleLine;
    ASSERT_TRUE(readOnly.Create(WS_CHILD | WS_VISIBLE | ES_READONLY, CRect(0, 0, 50, 20), &m_parent, 6005));
    ASSERT_TRUE(singleLine.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &m_parent, 6001));
    readOnly.SendMessage(WM_CHAR, u'x', 1);
    singleLine.SendMessage(WM_CHAR, u'\r', 1);
    CString str1, str2;
    readOnly.GetWindowText(str1);
    singleLine.GetWindowText(str2);
    EXPECT_EQ(str1, u"");
    EXPECT_EQ(str2, u"");
    EXPECT_TRUE(m_parent.m_notes.empty());
}

TEST_F(WindowTest, TrackbarMovesByKeysAndMouseAndReportsEachMove)
{
    CSliderCtrl slider;
    // The width of 1440 pixels matches the 1440 positions from 0 to 1439, so in this test a mouse
    // x of 720 means position 720.
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_BOTH | TBS_NOTICKS, CRect(0, 0, 1440, 20), &m_parent, 6025));
    slider.SetRange(0, 1439);
    slider.SetPageSize(5);
    slider.SetLineSize(1);
    slider.SetPos(2000);
    EXPECT_EQ(slider.GetPos(), 1439) << "positions are clamped to the range";
    slider.SetPos(10);
    // One page is 5, so the key moves the slider from 10 to 15; releasing the key is what ends the
    // tracking.
    slider.SendMessage(WM_KEYDOWN, VK_NEXT, 0);
    slider.SendMessage(WM_KEYUP, VK_NEXT, 0);
    EXPECT_EQ(slider.GetPos(), 15);
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(720, 5));
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(800, 5));
    slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(800, 5));
    EXPECT_EQ(slider.GetPos(), 800);
    // The position travels with the two thumb codes and is 0 for the others, so a handler has to
    // ask the slider itself after a page step. The SetPos calls above leave no note: a position
    // set by the program is not reported.
    EXPECT_EQ(m_parent.m_notes, (std::vector<SNote>{{WM_HSCROLL, 6025, TB_PAGEDOWN, 0},
                                                    {WM_HSCROLL, 6025, TB_ENDTRACK, 0},
                                                    {WM_HSCROLL, 6025, TB_THUMBTRACK, 720},
                                                    {WM_HSCROLL, 6025, TB_THUMBTRACK, 800},
                                                    {WM_HSCROLL, 6025, TB_THUMBPOSITION, 800},
                                                    {WM_HSCROLL, 6025, TB_ENDTRACK, 0}}));
}

TEST_F(WindowTest, FontsPassToWindowsAndWrapAsTemporaryObjects)
{
    LOGFONT lf{};
    lf.lfHeight = -12;
    std::u16string face = u"宋体";
    // The copy brings no terminator; the zeroed structure supplies it.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT hFont = CreateFontIndirect(&lf);
    CFont* pFont = CFont::FromHandle(hFont);
    ASSERT_NE(pFont, nullptr);
    EXPECT_EQ(static_cast<HFONT>(*pFont), hFont);
    EXPECT_EQ(CFont::FromHandle(hFont), pFont) << "one temporary object per font";
    m_parent.SetFont(pFont);
    EXPECT_EQ(m_parent.GetFont(), pFont);
    LOGFONT lfOut{};
    EXPECT_GT(pFont->GetLogFont(&lfOut), 0);
    EXPECT_EQ(lfOut.lfHeight, -12);
    EXPECT_EQ(std::u16string(lfOut.lfFaceName), face);
    // Deleting the font ends its temporary object as well, so pFont must not be used after this
    // line.
    EXPECT_TRUE(DeleteObject(hFont));
    EXPECT_EQ(CFont::FromHandle(hFont), nullptr);
}

class CPaintingWnd : public CWnd {
public:
    void OnPaint()
    {
        // The paint context has to be made even if nothing is drawn, since beginning a paint is
        // what marks the window as valid.
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, RGB(10, 20, 30));
        dc.TextOut(2, 3, u"保存");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintingWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(PaintTest, PaintContextsRecordWhatOnPaintDrew)
{
    CPaintingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, nullptr, nullptr));
    EXPECT_TRUE(AfxIsWindowInvalid(wnd.m_hWnd)) << "a new visible window waits for its first paint";
    // Creation only marks the window for painting; OnPaint runs when the pump delivers the pending
    // paint.
    AfxPumpWaitingMessages();
    EXPECT_FALSE(AfxIsWindowInvalid(wnd.m_hWnd));
    EXPECT_EQ(AfxGetPaintCount(wnd.m_hWnd), 1);
    std::vector<SDrawOp> ops = AfxGetWindowDrawing(wnd.m_hWnd);
    // The size is checked fatally because the lines below index both entries. They come in drawing
    // order, the fill before the text.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].kind, EDrawOp::fill);
    EXPECT_EQ(ops[0].rect, CRect(0, 0, 120, 80));
    EXPECT_EQ(ops[0].color, RGB(10, 20, 30));
    EXPECT_EQ(ops[1].kind, EDrawOp::text);
    EXPECT_EQ(ops[1].text, u"保存");

    // UpdateWindow paints at once, without the pump. Were the drawings added up instead of
    // replaced, four entries would be left.
    wnd.Invalidate();
    wnd.UpdateWindow();
    EXPECT_EQ(AfxGetPaintCount(wnd.m_hWnd), 2);
    EXPECT_EQ(AfxGetWindowDrawing(wnd.m_hWnd).size(), 2u) << "each paint replaces the picture";
}

}  // namespace

namespace {

class CRestlessWnd : public CWnd {
public:
    int m_nPaints = 0;
    void OnPaint()
    {
        CPaintDC dc(this);
        ++m_nPaints;
        Invalidate();  // asks for another paint every time
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRestlessWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(PaintTest, AWindowThatAlwaysInvalidatesItselfDoesNotHoldTheLoop)
{
    CRestlessWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
    // The window is invalid again after each paint, so a pump that ran until nothing was left
    // would not return. The upper bound of 8 checks that one call gives up after a few paints.
    AfxPumpWaitingMessages();
    EXPECT_GT(wnd.m_nPaints, 0);
    EXPECT_LE(wnd.m_nPaints, 8);
    // The quit is posted before the loop starts, and the loop must find it and return its code
    // although a paint is still wanted.
    PostQuitMessage(0);
    EXPECT_EQ(AfxRunMessageLoop(), 0);
}

}  // namespace

namespace {

struct SSizeNote {
    UINT nType;
    int cx;
    int cy;
    bool operator==(const SSizeNote&) const = default;
};

class CSizeRecordingWnd : public CWnd {
public:
    std::vector<SSizeNote> m_sizes;
    // The sizes in a WM_SIZE are those of the client area, not of the whole window.
    void OnSize(UINT nType, int cx, int cy) { m_sizes.push_back({nType, cx, cy}); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSizeRecordingWnd, CWnd)
    ON_WM_SIZE()
END_MESSAGE_MAP()

}  // namespace

// The caption's boxes: each state change is one WM_SIZE of its type, a maximised window fills
// the screen, a minimised one has no client area, and restoring goes back one step.
TEST(WindowStateTest, MaximiseMinimiseAndRestoreSizeTheWindowAndTellIt)
{
    AfxSetScreenSize(1280, 720);
    CSizeRecordingWnd wnd;
    LPCWSTR pszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_GLOBALCLASS, LoadCursor(nullptr, IDC_ARROW));
    ASSERT_TRUE(wnd.CreateEx(0, pszClass, u"frame",
                             WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 100, 50, 400, 300,
                             nullptr, nullptr));
    // Creation may itself report sizes, which are not under test.
    wnd.m_sizes.clear();
    const CRect rcRestored(100, 50, 500, 350);
    const CRect rcScreen(0, 0, 1280, 720);
    struct SStep {
        UINT nCommand;
        SSizeNote size;
        CRect rcWindow;
        bool bZoomed;
        bool bIconic;
    };
    // Each row starts from the state the previous one left. The client area is the window less 8
    // across and 28 down, so a maximised one is 1280 - 8 = 1272 by 720 - 28 = 692. A window
    // minimised from the maximised state stays zoomed while iconic, which is how the first restore
    // knows to go back to the full screen and the second to the original place.
    const SStep steps[] = {
        {SC_MAXIMIZE, {SIZE_MAXIMIZED, 1272, 692}, rcScreen, true, false},
        {SC_MINIMIZE, {SIZE_MINIMIZED, 0, 0}, rcScreen, true, true},
        {SC_RESTORE, {SIZE_MAXIMIZED, 1272, 692}, rcScreen, true, false},
        {SC_RESTORE, {SIZE_RESTORED, 392, 272}, rcRestored, false, false},
        {SC_MINIMIZE, {SIZE_MINIMIZED, 0, 0}, rcRestored, false, true},
        {SC_RESTORE, {SIZE_RESTORED, 392, 272}, rcRestored, false, false},
    };
    for (const SStep& step : steps) {
        wnd.m_sizes.clear();
        ::SendMessage(wnd.m_hWnd, WM_SYSCOMMAND, step.nCommand, 0);
        // Comparing the whole list also catches a second WM_SIZE sent for the same command.
        EXPECT_EQ(wnd.m_sizes, std::vector<SSizeNote>{step.size}) << std::hex << step.nCommand;
        CRect rcWindow, rcClient;
        wnd.GetWindowRect(&rcWindow);
        wnd.GetClientRect(&rcClient);
        EXPECT_EQ(rcWindow, step.rcWindow) << std::hex << step.nCommand;
        EXPECT_EQ(rcClient, CRect(0, 0, step.size.cx, step.size.cy));
        EXPECT_EQ(::IsZoomed(wnd.m_hWnd) != FALSE, step.bZoomed);
        EXPECT_EQ(::IsIconic(wnd.m_hWnd) != FALSE, step.bIconic);
        EXPECT_TRUE(wnd.IsWindowVisible()) << "the window was hidden and these show it";
    }
    wnd.m_sizes.clear();
    ::SendMessage(wnd.m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(wnd.m_sizes.empty()) << "a restored window has nothing to restore";

    // Maximised again on a screen of another size, it fills that; on the same, nothing happens.
    ::SendMessage(wnd.m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    wnd.m_sizes.clear();
    ::SendMessage(wnd.m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(wnd.m_sizes.empty());
    // Changing the screen leaves the window alone until the next command: the list is not cleared
    // here, yet it holds one note afterwards, of 1024 - 8 = 1016 by 600 - 28 = 572.
    AfxSetScreenSize(1024, 600);
    ::SendMessage(wnd.m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_EQ(wnd.m_sizes, (std::vector<SSizeNote>{{SIZE_MAXIMIZED, 1016, 572}}));
    ::SendMessage(wnd.m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    CRect rcWindow;
    wnd.GetWindowRect(&rcWindow);
    EXPECT_EQ(rcWindow, rcRestored) << "the restored place is the one before the first maximise";
    wnd.DestroyWindow();
    // The screen size is shared by the whole process, so later tests start from this one.
    AfxSetScreenSize(1920, 1080);
}
