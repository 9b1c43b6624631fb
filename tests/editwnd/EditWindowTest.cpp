// The edit window itself: its structure after creation, its layout, painting,
// keys, closing and destruction.

#include <gtest/gtest.h>

#include <string>

#include "EditWindowFixture.h"
#include "dialogsupport/MessageMapEntries.h"
#include "host/KXSysCtrlFace.h"
#include "platform/AfxExtension.h"
#include "platform/CDC.h"
#include "platform/WndClass.h"

namespace editwndtest {
namespace {

using ns_KXExWndCtrl::CKXTabCtrlWnd;

// The result is in the parent's client coordinates, so a child's place can be compared directly
// with the window's client rectangle.
CRect PlaceOf(HWND hWnd)
{
    return AfxGetWindowPlacementRect(hWnd);
}

// ---- Creation ------------------------------------------------------------

TEST_F(EditWindowTest, RunTimeClassNamesTheWindowAndItsSkinnedFrameBase)
{
    CRuntimeClass* pClass = Wnd().GetRuntimeClass();
    EXPECT_STREQ(pClass->m_lpszClassName, "CTGEditWindow");
    EXPECT_EQ(pClass->GetBaseClass(), RUNTIME_CLASS(ns_KXCommCtrl::CKXFrameWnd));
    // Without a creation function the class can be looked up by name but not instantiated through
    // its runtime class.
    EXPECT_EQ(pClass->m_pfnCreateObject, nullptr);
    EXPECT_TRUE(Wnd().IsKindOf(RUNTIME_CLASS(CFrameWnd)));
    // Linked by the entry point, the class is found by name in the chain.
    EXPECT_EQ(AfxFindRuntimeClass("CTGEditWindow"), pClass);
}

TEST_F(EditWindowTest, WithoutAParentTheWindowIsAVisibleTopLevelPopup)
{
    HWND hWnd = Wnd().GetSafeHwnd();
    // The whole style word is compared, so one bit gained or lost in creation fails the test.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE)), 0x90CF0000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hWnd, GWL_EXSTYLE)), 0u);
    EXPECT_EQ(::GetParent(hWnd), nullptr);
    EXPECT_TRUE(::IsWindowVisible(hWnd));
    EXPECT_EQ(AfxGetWindowText(hWnd), CString(u"通稿编辑"));
    CRect rcWindow;
    Wnd().GetWindowRect(&rcWindow);
    EXPECT_EQ(rcWindow, CRect(40, 30, 840, 630));

    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(nullptr, AfxGetClassName(hWnd), &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS | CS_GLOBALCLASS));
    EXPECT_EQ(wc.hCursor, LoadCursor(nullptr, IDC_ARROW));
    // With no class brush the system erases nothing, so the paint handler has to cover the client
    // area itself; PaintFillsTheClientAreaWithTheHostBackground checks that it does.
    EXPECT_EQ(wc.hbrBackground, nullptr);
    EXPECT_EQ(wc.hIcon, nullptr);
}

TEST_F(EditWindowTest, ThreeTabsWithBothPagesAndTabZeroSelected)
{
    CKXTabCtrlWnd& tab = Wnd().GetTabCtrl();
    ASSERT_NE(tab.GetSafeHwnd(), nullptr);
    EXPECT_EQ(tab.GetDlgCtrlID(), 0);
    EXPECT_EQ(::GetParent(tab.GetSafeHwnd()), Wnd().GetSafeHwnd());
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(tab.GetSafeHwnd(), GWL_STYLE)), 0x50000000u);
    EXPECT_EQ(tab.GetStyleFlags(), 1);

    ASSERT_EQ(tab.GetItemCount(), 3);
    CBasicInfoDlg* pBasic = Wnd().GetBasicInfoDlg();
    CLogKeeperDlg* pLog = Wnd().GetLogKeeperDlg();
    ASSERT_NE(pBasic, nullptr);
    ASSERT_NE(pLog, nullptr);
    // One expected row per tab. The page pointer is held twice, as the tab's page and again as its
    // item data, and both must agree; the third tab has neither.
    struct Tab {
        const char16_t* text;
        CWnd* page;
        UINT value;
        DWORD_PTR data;
    };
    const Tab expected[] = {
        {u"通稿基本信息", pBasic, 111, reinterpret_cast<DWORD_PTR>(pBasic)},
        {u"场记和同期声", pLog, 222, reinterpret_cast<DWORD_PTR>(pLog)},
        {u"技审信息", nullptr, 0, 0},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tab.GetItemText(i), CString(expected[i].text)) << i;
        EXPECT_EQ(tab.GetItemPage(i), expected[i].page) << i;
        EXPECT_EQ(tab.GetItemTabValue(i), expected[i].value) << i;
        EXPECT_EQ(tab.GetItemData(i), expected[i].data) << i;
    }
    EXPECT_EQ(tab.GetCurSel(), 0);
    EXPECT_TRUE(::IsWindowVisible(BasicPage()));
    EXPECT_FALSE(::IsWindowVisible(LogPage()));
}

// The skinned frame base's own map, for the chain test.
struct SkinnedFrameMap : ns_KXCommCtrl::CKXFrameWnd {
    // Derives from the frame only to reach GetThisMessageMap, which the message map macros declare
    // as protected.
    static const AFX_MSGMAP* Get() { return GetThisMessageMap(); }
};

TEST_F(EditWindowTest, MessageMapHasItsSevenEntriesInOrderOverTheSkinnedFrame)
{
    const AFX_MSGMAP* pMap = Wnd().GetClassMessageMap();
    // Each triple is message, notification code and control ID. The vectors are compared whole, so
    // a handler added, dropped or moved in the map must be changed here as well.
    EXPECT_EQ(MessageMapEntries(pMap), (std::vector<SMapEntry>{{WM_CREATE, 0, 0},
                                                               {WM_PAINT, 0, 0},
                                                               {WM_KEYDOWN, 0, 0},
                                                               {WM_SIZE, 0, 0},
                                                               {WM_CLOSE, 0, 0},
                                                               {0x8875, 0, 0},
                                                               {WM_COMMAND, BN_CLICKED, 6018}}));
    // A message without an entry in the window's own map is looked up in the base map next. If the
    // link skipped the skinned frame, that frame's handlers would no longer be reached.
    EXPECT_EQ(pMap->pfnGetBaseMap(), SkinnedFrameMap::Get());
}

TEST_F(EditWindowTest, PagesAreChildDialogsOfTheirTemplates)
{
    EXPECT_EQ(::GetParent(BasicPage()), Wnd().GetSafeHwnd());
    // Both pages are children of the edit window and not of the tab control, so they do not move
    // with the tabs and have to be placed by the window's own layout.
    EXPECT_EQ(::GetParent(LogPage()), Wnd().GetSafeHwnd());
    EXPECT_STREQ(Wnd().GetBasicInfoDlg()->GetRuntimeClass()->m_lpszClassName, "CBasicInfoDlg");
    EXPECT_STREQ(Wnd().GetLogKeeperDlg()->GetRuntimeClass()->m_lpszClassName, "CLogKeeperDlg");
    // Controls of templates 6000 and 6002.
    EXPECT_NE(::GetDlgItem(BasicPage(), 6001), nullptr);
    EXPECT_NE(::GetDlgItem(BasicPage(), 6010), nullptr);
    EXPECT_NE(::GetDlgItem(LogPage(), IDC_BTN_ADD), nullptr);
    EXPECT_NE(Wnd().GetLogKeeperDlg()->GetListCtrl(), nullptr);
}

TEST_F(EditWindowTest, SaveButtonSitsInTheWindowWithItsTextAndId)
{
    HWND hSave = ::GetDlgItem(Wnd().GetSafeHwnd(), IDC_TGEDIT_BTN_SAVE);
    ASSERT_EQ(hSave, Wnd().GetSaveButton().GetSafeHwnd());
    EXPECT_EQ(AfxGetWindowText(hSave), CString(u"保存"));
    // The mask keeps the upper 16 bits, which hold the general window styles; the lower 16 bits
    // belong to the button class and are left out of the comparison.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hSave, GWL_STYLE)) & 0xFFFF0000u, 0x50000000u);
    EXPECT_TRUE(testhost::CanReach(hSave));
}

TEST_F(EditWindowTest, NothingIsAskedOfTheHostWhileTheWindowIsMade)
{
    // SetUp has already created the window and handed in the clip adjust window, so this covers
    // both steps.
    EXPECT_EQ(m_host.CallTexts(), std::vector<std::string>{});
    EXPECT_TRUE(m_host.Boxes().empty());
    EXPECT_EQ(Wnd().GetCurClip(), nullptr);
    EXPECT_EQ(Wnd().GetClipAdjust(), &m_host.ClipAdjust());
    // SetClipAdjustWnd passes the pointer on to the log page as well as keeping it in the window.
    EXPECT_EQ(Wnd().GetLogKeeperDlg()->GetClipAdjust(), &m_host.ClipAdjust());
    EXPECT_TRUE(PagesEmpty());
}

TEST(EditWindowObject, ConstructionMakesNoWindowAndHoldsNothing)
{
    // These tests do not use the fixture, so they link the module themselves. The link is declared
    // first and therefore outlives the window object.
    ModuleLink module;
    CTGEditWindow wnd;
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_EQ(wnd.GetTabCtrl().GetSafeHwnd(), nullptr);
    EXPECT_EQ(wnd.GetSaveButton().GetSafeHwnd(), nullptr);
    EXPECT_EQ(wnd.GetBasicInfoDlg(), nullptr);
    EXPECT_EQ(wnd.GetLogKeeperDlg(), nullptr);
    EXPECT_EQ(wnd.GetClipAdjust(), nullptr);
    EXPECT_EQ(wnd.GetCurClip(), nullptr);
}

TEST(EditWindowObject, WithAParentTheParentsWindowIsPassedOn)
{
    ModuleLink module;
    testhost::RecordingHost host;
    // Declared before the edit window, so at the end of the test the edit window is destroyed
    // first and its parent after it.
    CFrameWnd owner;
    ASSERT_TRUE(owner.Create(nullptr, u"host"));
    CTGEditWindow wnd;
    ASSERT_TRUE(wnd.Create(u"", CRect(0, 0, 300, 200), &owner));
    // GetParent gives the parent of a child window and the owner of a popup, so the check holds
    // for either kind of link.
    EXPECT_EQ(::GetParent(wnd.GetSafeHwnd()), owner.GetSafeHwnd());
}

TEST(EditWindowObject, WhenTheFrameCannotBeMadeCreationFailsAndNoPageExists)
{
    ModuleLink module;
    testhost::RecordingHost host;
    // Makes the host's frame creation fail, so Create has to return FALSE and leave neither tabs,
    // button nor pages behind.
    host.RefuseFrameCreate();
    CTGEditWindow wnd;
    EXPECT_FALSE(wnd.Create(u"通稿编辑", CRect(0, 0, 800, 600), nullptr));
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_EQ(wnd.GetTabCtrl().GetSafeHwnd(), nullptr);
    EXPECT_EQ(wnd.GetSaveButton().GetSafeHwnd(), nullptr);
    EXPECT_EQ(wnd.GetBasicInfoDlg(), nullptr);
    EXPECT_EQ(wnd.GetLogKeeperDlg(), nullptr);

    host.RefuseFrameCreate(false);
    // A new object is created with the same arguments once the refusal is lifted. Its success
    // shows that the arguments were not the reason for the failure above.
    CTGEditWindow made;
    EXPECT_TRUE(made.Create(u"通稿编辑", CRect(0, 0, 800, 600), nullptr)) << "only the refusal failed it";
    EXPECT_NE(made.GetBasicInfoDlg(), nullptr);
}

// ---- Layout and painting -------------------------------------------------

// The tabs fill the client area down to the 40-pixel strip, the basic information page fills
// the tabs' page area and the save button keeps 5 pixels to the right and bottom edges.
void ExpectLaidOut(CTGEditWindow& wnd, HWND hBasicPage, const std::string& what)
{
    // A client rectangle starts at 0,0, so its right and bottom are also the width and height used
    // below.
    CRect rcClient;
    wnd.GetClientRect(&rcClient);
    // A failed ASSERT leaves only this helper, not the calling test, so the label tells which size
    // had no client area and the caller goes on to its next one.
    ASSERT_GT(rcClient.Height(), 0) << what;

    CRect rcTab = PlaceOf(wnd.GetTabCtrl().GetSafeHwnd());
    EXPECT_EQ(rcTab, CRect(0, 0, rcClient.right, rcClient.bottom - 40)) << what;

    CRect rcPage;
    // The tab control itself reports where a page belongs, so the check does not depend on how
    // high the row of tabs is.
    wnd.GetTabCtrl().GetWndClientRect(&rcPage);
    EXPECT_EQ(PlaceOf(hBasicPage), rcPage) << what;

    CRect rcSave = PlaceOf(wnd.GetSaveButton().GetSafeHwnd());
    EXPECT_EQ(rcSave.Width(), 40);
    EXPECT_EQ(rcSave.Height(), 25);
    EXPECT_EQ(rcClient.right - rcSave.right, 5) << what;
    EXPECT_EQ(rcClient.bottom - rcSave.bottom, 5) << what;
    // With a client height of 500 the tabs end at 460 and the button runs from 470 to 495, which
    // leaves 10 pixels between them.
    EXPECT_GE(rcSave.top, rcTab.bottom) << "the button lies in the strip below the tabs";
}

TEST_F(EditWindowTest, EveryResizeLaysTheChildrenOutAgain)
{
    // SetUp already made the window 800 by 600, so the first step only moves it. The small sizes
    // test the fixed strip and margins when little room is left, and the last step shows that
    // growing again gives the full layout back.
    const CSize sizes[] = {{800, 600}, {1280, 900}, {320, 200}, {120, 90}, {800, 600}};
    for (const CSize& size : sizes) {
        // MoveWindow delivers the size message before it returns, so the layout can be checked
        // without pumping messages.
        Wnd().MoveWindow(10, 20, size.cx, size.cy);
        ExpectLaidOut(Wnd(), BasicPage(), std::to_string(size.cx));
    }
}

// The caption's boxes: maximised over the screen the window is laid out for it; minimised and
// restored, it is laid out as before.
TEST_F(EditWindowTest, MaximisingAndRestoringLaysTheChildrenOutForEachSize)
{
    AfxSetScreenSize(1600, 900);
    Wnd().MoveWindow(10, 20, 700, 500);
    ::SendMessage(Wnd().GetSafeHwnd(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    CRect rcWindow;
    Wnd().GetWindowRect(&rcWindow);
    EXPECT_EQ(rcWindow, CRect(0, 0, 1600, 900));
    ExpectLaidOut(Wnd(), BasicPage(), "maximised");
    // Kept so that the layout after minimising can be compared with the maximised one exactly,
    // besides passing the general layout rules.
    const CRect rcMaximisedTab = PlaceOf(Wnd().GetTabCtrl().GetSafeHwnd());

    ::SendMessage(Wnd().GetSafeHwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(::IsIconic(Wnd().GetSafeHwnd()));
    ::SendMessage(Wnd().GetSafeHwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
    // Restoring a window that was minimised while maximised brings it back maximised; a second
    // restore is needed to reach the normal size.
    ExpectLaidOut(Wnd(), BasicPage(), "back from minimised to maximised");
    EXPECT_EQ(PlaceOf(Wnd().GetTabCtrl().GetSafeHwnd()), rcMaximisedTab);

    ::SendMessage(Wnd().GetSafeHwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Wnd().GetWindowRect(&rcWindow);
    // The normal place set at the start: 10 + 700 gives 710 and 20 + 500 gives 520.
    EXPECT_EQ(rcWindow, CRect(10, 20, 710, 520));
    ExpectLaidOut(Wnd(), BasicPage(), "restored");
    // The screen size is set through a free function and not through the fixture's host, so it is
    // set again for the tests that follow. No check in this body ends the test early, so this line
    // is reached even after a failure.
    AfxSetScreenSize(1920, 1080);
}

TEST_F(EditWindowTest, PaintFillsTheClientAreaWithTheHostBackground)
{
    Wnd().Invalidate();
    // Sends the paint message at once, so the drawing can be read on the next lines without
    // pumping.
    Wnd().UpdateWindow();
    CRect rcClient;
    Wnd().GetClientRect(&rcClient);
    std::vector<SDrawOp> drawing = AfxGetWindowDrawing(Wnd().GetSafeHwnd());
    // Exactly one operation is expected: a second fill or any text drawn by the window itself
    // would fail here.
    ASSERT_EQ(drawing.size(), 1u);
    EXPECT_EQ(drawing[0].kind, EDrawOp::fill);
    EXPECT_EQ(drawing[0].rect, rcClient);
    EXPECT_EQ(drawing[0].color, ns_KXCommCtrl::CKXSysCtrlFace::GetDefaultKXSysColor(1));
    // The handler must also validate the window; an area left invalid would bring paint messages
    // again and again.
    EXPECT_FALSE(AfxIsWindowInvalid(Wnd().GetSafeHwnd()));
}

// ---- Tabs and keys -------------------------------------------------------

TEST_F(EditWindowTest, TheThirdTabShowsNoPage)
{
    CKXTabCtrlWnd& tab = Wnd().GetTabCtrl();
    ASSERT_TRUE(testhost::ClickTab(tab, 1));
    EXPECT_FALSE(::IsWindowVisible(BasicPage()));
    EXPECT_TRUE(::IsWindowVisible(LogPage()));
    // The step goes from the second tab to the third, so the log page is visible beforehand and
    // really has to be hidden. Coming from the first tab, it would have been hidden anyway.
    ASSERT_TRUE(testhost::ClickTab(tab, 2));
    EXPECT_EQ(tab.GetCurSel(), 2);
    EXPECT_FALSE(::IsWindowVisible(BasicPage()));
    EXPECT_FALSE(::IsWindowVisible(LogPage()));
    EXPECT_TRUE(testhost::CanReach(Wnd().GetSaveButton().GetSafeHwnd()));
    ASSERT_TRUE(testhost::ClickTab(tab, 0));
    EXPECT_TRUE(::IsWindowVisible(BasicPage()));
}

TEST_F(EditWindowTest, AKeyInTheWindowChangesNothing)
{
    GUID guid = AddClip(1);
    ASSERT_EQ(DropClip(guid), 0);
    // Gives the window a current clip and unsaved text, so that a key which saved, cleared or
    // closed something would leave a visible trace.
    ASSERT_TRUE(testhost::TypeText(BasicPage(), 6001, u"标题"));
    const std::vector<std::string> before = PageTexts();
    NLE_KXIMPORTCLASS::CKXNleClip* pClip = Wnd().GetCurClip();
    // Forgets the calls made up to here, so that what remains at the end can only come from the
    // keys.
    m_host.ClearCalls();
    CRect rcBefore;
    Wnd().GetWindowRect(&rcBefore);

    // Includes Return and Escape, which confirm and cancel in an ordinary dialog; here they must
    // neither save nor close.
    for (UINT key : std::vector<UINT>{VK_RETURN, VK_ESCAPE, VK_DELETE, 0x53, VK_F1}) {
        testhost::PressKey(Wnd().GetSafeHwnd(), key);
        testhost::Pump();
    }
    EXPECT_EQ(PageTexts(), before);
    EXPECT_TRUE(::IsWindowVisible(Wnd().GetSafeHwnd()));
    EXPECT_EQ(Wnd().GetTabCtrl().GetCurSel(), 0);
    EXPECT_EQ(Wnd().GetCurClip(), pClip);
    CRect rcAfter;
    Wnd().GetWindowRect(&rcAfter);
    EXPECT_EQ(rcAfter, rcBefore);
    EXPECT_TRUE(m_host.Calls().empty());
    EXPECT_TRUE(m_host.Boxes().empty());
}

// ---- Closing -------------------------------------------------------------

TEST_F(EditWindowTest, ClosingHidesTheWindowAndEmptiesBothPages)
{
    GUID guid = AddClip(1);
    ASSERT_EQ(DropClip(guid), 0);
    ASSERT_TRUE(testhost::TypeText(BasicPage(), 6001, u"标题"));
    // Selects a tab other than the initial one, so that a selection kept through closing can be
    // told from one reset to 0.
    ASSERT_TRUE(testhost::ClickTab(Wnd().GetTabCtrl(), 1));

    // The second pass closes a window that is already hidden and emptied, and it must end in the
    // same state as the first.
    for (int i = 0; i < 2; ++i) {
        testhost::CloseWindow(Wnd().GetSafeHwnd());
        testhost::Pump();
        EXPECT_TRUE(::IsWindow(Wnd().GetSafeHwnd())) << "closing never destroys the window";
        EXPECT_FALSE(::IsWindowVisible(Wnd().GetSafeHwnd()));
        EXPECT_TRUE(PagesEmpty());
        EXPECT_EQ(Wnd().GetCurClip(), nullptr);
        EXPECT_EQ(Wnd().GetBasicInfoDlg()->GetClip(), nullptr);
        EXPECT_EQ(Wnd().GetLogKeeperDlg()->GetClip(), nullptr);
        // Only the log page loses the clip adjust window; the edit window keeps its own pointer,
        // as checked below. The log page therefore needs SetClipAdjustWnd again before it can add
        // rows.
        EXPECT_EQ(Wnd().GetLogKeeperDlg()->GetClipAdjust(), nullptr);
        // What stays: the pages, the selected tab, the window's own clip adjust window.
        EXPECT_EQ(Wnd().GetTabCtrl().GetCurSel(), 1);
        EXPECT_EQ(Wnd().GetClipAdjust(), &m_host.ClipAdjust());
    }
    // The typed title was not saved, yet closing drops it without showing a box.
    EXPECT_TRUE(m_host.Boxes().empty());
}

TEST_F(EditWindowTest, ShownAgainAfterClosingThePagesAreEmptyAndSaveDoesNothing)
{
    GUID guid = AddClip(1);
    ASSERT_EQ(DropClip(guid), 0);
    testhost::CloseWindow(Wnd().GetSafeHwnd());
    testhost::Pump();
    m_host.ClearCalls();

    Wnd().ShowWindow(SW_SHOW);
    EXPECT_TRUE(::IsWindowVisible(Wnd().GetSafeHwnd()));
    EXPECT_TRUE(PagesEmpty());
    // The button still accepts the click; with no current clip the handler behind it has nothing
    // to save.
    EXPECT_TRUE(ClickSave());
    // Calls the handler directly too, so the result does not depend on the way the click travels.
    Wnd().OnBtnSave();
    EXPECT_TRUE(m_host.Calls().empty());
    EXPECT_TRUE(m_host.Boxes().empty());
    // nullopt means the attribute was not written at all, which is different from an empty text
    // having been stored.
    EXPECT_EQ(m_host.StoredAttribute(guid, TG_BASICINFO_ATTRIBUTE_KEY), std::nullopt);
}

TEST_F(EditWindowTest, AfterClosingTheLogPageWorksAgainOnceGivenTheClipAdjustWindow)
{
    GUID guid = AddClip(1);
    testhost::CloseWindow(Wnd().GetSafeHwnd());
    testhost::Pump();
    Wnd().ShowWindow(SW_SHOW);
    // The window is used again without being created anew: a drop after closing sets the current
    // clip, which Mark needs below.
    ASSERT_EQ(DropClip(guid), 0);
    ASSERT_TRUE(testhost::ClickTab(Wnd().GetTabCtrl(), 1));
    Mark(10, 20);
    ASSERT_TRUE(testhost::ClickButton(LogPage(), IDC_BTN_ADD));
    EXPECT_EQ(LogRows(), 0) << "the log page has no clip adjust window yet";

    // This is the pointer the window already holds. It must be passed on all the same: a shortcut
    // for an unchanged pointer would leave the log page without one.
    Wnd().SetClipAdjustWnd(&m_host.ClipAdjust());
    EXPECT_EQ(Wnd().GetLogKeeperDlg()->GetClipAdjust(), &m_host.ClipAdjust());
    // The marks 10 and 20 still stand from before, so the same click now adds one row.
    ASSERT_TRUE(testhost::ClickButton(LogPage(), IDC_BTN_ADD));
    EXPECT_EQ(LogRows(), 1);
}

TEST_F(EditWindowTest, AnotherClipAdjustWindowReplacesTheFirstOnBothSides)
{
    CTGClipAdjust other;
    Wnd().SetClipAdjustWnd(&other);
    EXPECT_EQ(Wnd().GetClipAdjust(), &other);
    EXPECT_EQ(Wnd().GetLogKeeperDlg()->GetClipAdjust(), &other);
    // Null is accepted and clears both sides. It also makes the window let go of the local object,
    // which ends with this body, before TearDown deletes the window.
    Wnd().SetClipAdjustWnd(nullptr);
    EXPECT_EQ(Wnd().GetClipAdjust(), nullptr);
    EXPECT_EQ(Wnd().GetLogKeeperDlg()->GetClipAdjust(), nullptr);
}

// ---- Destruction ---------------------------------------------------------

TEST_F(EditWindowTest, DeletingTheWindowDestroysItsPagesButNoHostObject)
{
    GUID guid = AddClip(1);
    ASSERT_EQ(DropClip(guid), 0);
    // Handles and pointers are read now, because Wnd() dereferences m_pWnd, which is null after
    // the reset.
    HWND hWnd = Wnd().GetSafeHwnd();
    HWND hBasic = BasicPage();
    HWND hLog = LogPage();
    NLE_KXIMPORTCLASS::CKXNleClip* pClip = Wnd().GetCurClip();
    // Counted after the drop, so any clip object made by dropping is included and must still be
    // there once the window is gone.
    const int nClipObjects = NLE_KXIMPORTCLASS::g_KXNleEInterface.GetClipObjectCount();

    // TearDown resets the pointer again, which does nothing when it is already empty.
    m_pWnd.reset();
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_FALSE(::IsWindow(hBasic));
    EXPECT_FALSE(::IsWindow(hLog));
    // The clip and the clip adjust window belong to the host and live on.
    EXPECT_EQ(NLE_KXIMPORTCLASS::g_KXNleEInterface.GetClipObjectCount(), nClipObjects);
    EXPECT_EQ(pClip->GetGUID(), guid);
    m_host.ClipAdjust().SetMarkIn(3);
    EXPECT_EQ(m_host.ClipAdjust().GetMarkIn(), 3);
}

TEST_F(EditWindowTest, DestroyingTheWindowFirstThenDeletingTheObjectIsSafe)
{
    HWND hBasic = BasicPage();
    // Only the window and its children go here; the C++ object stays and still belongs to m_pWnd.
    // A class that deleted itself along with its window would be deleted a second time by the
    // reset below.
    ASSERT_TRUE(Wnd().DestroyWindow());
    EXPECT_FALSE(::IsWindow(hBasic));
    // The destructor now runs without a window handle. There is no value to check: the test passes
    // when the deletion completes.
    m_pWnd.reset();
}

}  // namespace
}  // namespace editwndtest

namespace editwndtest {
namespace {

// ---- The module's entry point --------------------------------------------

TEST(ModuleEntry, StartLinksTheModuleAndStopUnlinksIt)
{
    // Takes the steps of ModuleLink one at a time, so the state between registering and linking
    // can be seen. No other link may be alive, or the template would already be found on the next
    // line.
    HINSTANCE hModule = AfxRegisterModule(u"tgedit-entry", AfxGetModuleResources());
    EXPECT_EQ(AfxFindDialogTemplate(6000), nullptr) << "registered, not yet linked";
    ASSERT_EQ(DllMain(hModule, DLL_PROCESS_ATTACH, nullptr), 1);
    for (UINT nID : {6000u, 6002u, 6020u})
        EXPECT_EQ(AfxFindResourceHandle(nID), hModule) << nID;
    EXPECT_NE(AfxFindRuntimeClass("CBasicInfoDlg"), nullptr);
    // Thread notifications report success and leave the link alone, so the template is still found
    // after them.
    EXPECT_EQ(DllMain(hModule, DLL_THREAD_ATTACH, nullptr), 1);
    EXPECT_EQ(DllMain(hModule, DLL_THREAD_DETACH, nullptr), 1);
    EXPECT_NE(AfxFindDialogTemplate(6000), nullptr);
    EXPECT_EQ(DllMain(hModule, DLL_PROCESS_DETACH, nullptr), 1);
    EXPECT_EQ(AfxFindDialogTemplate(6000), nullptr);
    // Stopping takes away the runtime classes together with the resources.
    EXPECT_EQ(AfxFindRuntimeClass("CTGEditWindow"), nullptr);
    // Comes after the detach call, in the same order as in ModuleLink's destructor, since the
    // entry point is still given the handle there.
    AfxUnregisterModule(hModule);
}

TEST(ModuleEntry, StartFailsWhenTheExtensionRecordCannotBeInitialised)
{
    // A handle that names no module: the load must fail and link nothing.
    HINSTANCE hUnknown = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7E57));
    // Zero from the attach call reports a failed load. The two lookups after it show that no part
    // of the module was linked before the failure.
    EXPECT_EQ(DllMain(hUnknown, DLL_PROCESS_ATTACH, nullptr), 0);
    EXPECT_EQ(AfxFindDialogTemplate(6000), nullptr);
    EXPECT_EQ(AfxFindRuntimeClass("CTGEditWindow"), nullptr);
    // The stop after a failed start has nothing to undo.
    EXPECT_EQ(DllMain(hUnknown, DLL_PROCESS_DETACH, nullptr), 1);
}

}  // namespace
}  // namespace editwndtest
