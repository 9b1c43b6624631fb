// Modal dialogs: DoModal runs a nested loop on the UI thread that events
// posted from another thread reach; OK ends it with IDOK, Esc and the close
// box with IDCANCEL. The driver waits for the UI thread to be idle and sees
// which modal dialog is open.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/AfxControls.h"
#include "platform/AfxExtension.h"
#include "platform/CDialog.h"
#include "platform/MessageQueue.h"
#include "res/TGDialogTemplates.h"

namespace {

// An upper limit for each wait, so that a loop that never gets idle ends in a failed test and not
// in a hang.
constexpr DWORD kTimeoutMs = 5000;

// The dialog the tests open. It records what reached it, m_events in arrival order and m_bOKCalled
// for the OK path, so a test can look once DoModal has returned.
class CTestDateTimeDlg : public CDialog {
public:
    explicit CTestDateTimeDlg(CWnd* pParent = nullptr) : CDialog(IDD_TG_SETDATETIME, pParent) {}

    CSliderCtrl m_slider;
    std::vector<UINT> m_events;
    BOOL m_bOKCalled = FALSE;

    // Ties m_slider to the control with id 6025 created from the template; the base's OnInitDialog
    // triggers this exchange.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 6025, m_slider); }
    BOOL OnInitDialog() override
    {
        // The base call comes first because it attaches m_slider; before it, SetRange and SetPos
        // would have no window to act on.
        CDialog::OnInitDialog();
        m_slider.SetRange(0, 1439);
        m_slider.SetPos(600);
        return TRUE;
    }
    void OnOK() override
    {
        // The flag is set before the base call that ends the dialog, so a result of IDOK can be
        // traced to this override having run.
        m_bOKCalled = TRUE;
        CDialog::OnOK();
    }
    LRESULT OnEvent(WPARAM w, LPARAM)
    {
        m_events.push_back(static_cast<UINT>(w));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDateTimeDlg, CDialog)
    ON_MESSAGE(WM_APP + 7, &CTestDateTimeDlg::OnEvent)
END_MESSAGE_MAP()

class ModalDialogTest : public ::testing::Test {
protected:
    // Links the template module into the resource chain, because DoModal finds the dialog's
    // template by id through that chain.
    void SetUp() override
    {
        m_hModule = AfxRegisterModule(u"tgres", &TGGetDialogResources());
        ASSERT_TRUE(AfxInitExtensionModule(m_state, m_hModule));
        new CDynLinkLibrary(m_state);
    }
    void TearDown() override
    {
        // Destroying a std::thread that is still joinable terminates the program, so a driver the
        // test has not joined itself is joined here, before the module goes away.
        if (m_driver.joinable())
            m_driver.join();
        AfxTermExtensionModule(m_state);
        AfxUnregisterModule(m_hModule);
    }

    // Runs fn on a driver thread once the UI thread idles in a modal loop.
    void Drive(std::function<void(HWND)> fn)
    {
        // The driver is started before the test calls DoModal, which blocks the UI thread. It
        // waits until that thread idles, and goes on only if a modal dialog is open by then.
        m_driver = std::thread([this, fn] {
            SUISTATE state{};
            if (!AfxWaitUntilIdle(kTimeoutMs, &state) || !state.hModalDlg) {
                m_bDriverFailed = true;
                PostQuitMessage(1);  // ends the loop, so the test fails instead of hanging
                return;
            }
            // The nesting depth is stored before fn runs, because fn usually closes the dialog.
            m_nDepthSeen = state.nModalDepth;
            fn(state.hModalDlg);
        });
    }

    HINSTANCE m_hModule = nullptr;
    AFX_EXTENSION_MODULE m_state{};
    std::thread m_driver;
    std::atomic<bool> m_bDriverFailed{false};
    std::atomic<int> m_nDepthSeen{0};
};

TEST_F(ModalDialogTest, EnterPressesTheDefaultButtonAndEndsWithIDOK)
{
    CTestDateTimeDlg dlg;
    HWND hSeen = nullptr;
    Drive([&](HWND hDlg) {
        // Written on the driver thread and read by the test only after the join, which orders the
        // two accesses.
        hSeen = hDlg;
        // The key goes to the dialog and not to a button, so it is the modal loop that has to turn
        // Enter into a press of the default button.
        PostMessage(hDlg, WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    m_driver.join();
    EXPECT_FALSE(m_bDriverFailed);
    EXPECT_TRUE(dlg.m_bOKCalled);
    EXPECT_EQ(m_nDepthSeen, 1);
    // The saved handle shows that the window itself was destroyed; the check of dlg.m_hWnd shows
    // that the C++ object also let go of it.
    EXPECT_FALSE(IsWindow(hSeen)) << "the dialog's window is gone after DoModal";
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_slider.m_hWnd, nullptr) << "the attached control lost its window too";
    EXPECT_EQ(AfxGetModalDialog(), nullptr);
}

TEST_F(ModalDialogTest, ClickingOKEndsWithIDOK)
{
    CTestDateTimeDlg dlg;
    Drive([](HWND hDlg) {
        HWND hOK = GetDlgItem(hDlg, IDOK);
        // A click takes both messages, press and release, with the point inside the button; (3, 3)
        // is in the button's own coordinates.
        PostMessage(hOK, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        PostMessage(hOK, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.m_bOKCalled);
}

struct SCancelCase {
    const char* pszName;
    UINT message;
    WPARAM wParam;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const SCancelCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class ModalCancelTest : public ModalDialogTest, public ::testing::WithParamInterface<SCancelCase> {};

TEST_P(ModalCancelTest, EndsWithIDCANCEL)
{
    CTestDateTimeDlg dlg;
    // The case is copied so that the lambda carries its own values onto the driver thread.
    SCancelCase c = GetParam();
    Drive([c](HWND hDlg) { PostMessage(hDlg, c.message, c.wParam, 0); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(m_bDriverFailed);
    EXPECT_FALSE(dlg.m_bOKCalled);
}

// The name of each case becomes part of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Ways, ModalCancelTest,
                         ::testing::Values(SCancelCase{"Escape", WM_KEYDOWN, VK_ESCAPE},
                                           SCancelCase{"CloseBox", WM_SYSCOMMAND, SC_CLOSE},
                                           SCancelCase{"Close", WM_CLOSE, 0}),
                         [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(ModalDialogTest, EventsPostedFromAnotherThreadReachTheNestedLoopInOrder)
{
    CTestDateTimeDlg dlg;
    std::vector<int> positions;
    Drive([&](HWND hDlg) {
        for (UINT i = 1; i <= 3; ++i)
            PostMessage(hDlg, WM_APP + 7, i, 0);
        // The slider's key is posted to a child of the dialog, so it also shows that the nested
        // loop serves child windows.
        HWND hSlider = GetDlgItem(hDlg, 6025);
        PostMessage(hSlider, WM_KEYDOWN, VK_RIGHT, 0);
        SUISTATE state{};
        // Waiting for idle again means that all four messages have been processed, so the dialog
        // can be checked for still being open before Escape closes it.
        AfxWaitUntilIdle(kTimeoutMs, &state);
        EXPECT_EQ(state.hModalDlg, hDlg) << "still open after the events";
        PostMessage(hDlg, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_events, (std::vector<UINT>{1, 2, 3}));
}

TEST_F(ModalDialogTest, InputOutsideTheModalDialogIsDropped)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, u"AfxWnd", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    CButton other;
    ASSERT_TRUE(other.Create(u"x", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &owner, 77));
    CTestDateTimeDlg dlg(&owner);
    std::atomic<bool> bOwnerDisabled{false};
    Drive([&](HWND hDlg) {
        // The state is read while the dialog is running and checked after DoModal, when the owner
        // is already enabled again.
        bOwnerDisabled = !IsWindowEnabled(owner.m_hWnd);
        PostMessage(other.m_hWnd, BM_CLICK, 0, 0);  // not user input: still delivered
        // Had this Escape acted on the dialog, DoModal would return IDCANCEL. The posted event
        // with value 9 and the final Enter arriving as usual show that only the owner's key was
        // dropped.
        PostMessage(owner.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessage(hDlg, WM_APP + 7, 9, 0);
        // The wait lets the earlier messages be dealt with while the dialog is still open, before
        // Enter closes it.
        AfxWaitUntilIdle(kTimeoutMs);
        PostMessage(hDlg, WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(bOwnerDisabled) << "the owner is disabled while the dialog runs";
    EXPECT_TRUE(owner.IsWindowEnabled()) << "and enabled again afterwards";
    EXPECT_EQ(dlg.m_events, std::vector<UINT>{9});
}

TEST_F(ModalDialogTest, QuitEndsTheModalLoopAndReachesTheOuterLoop)
{
    CTestDateTimeDlg dlg;
    Drive([](HWND) { PostQuitMessage(3); });
    EXPECT_EQ(dlg.DoModal(), -1);
    MSG msg;
    // The quit message is removed as well as checked; left in the queue, it would end the loop of
    // a later test at once.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(ModalDialogTest, MissingTemplateFailsWithMinusOne)
{
    // No module supplies template 4242, so DoModal fails before a window or a loop exists, and no
    // driver is needed.
    CDialog dlg(4242, nullptr);
    EXPECT_EQ(dlg.DoModal(), -1);
}

TEST(MessageLoop, RunsPostedMessagesUntilQuitAndReportsIdle)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, u"AfxWnd", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    HWND hWnd = wnd.m_hWnd;
    std::thread driver([hWnd] {
        EXPECT_TRUE(AfxWaitUntilIdle(kTimeoutMs));
        // Posting carries only the pointer, so the text must still exist when the UI thread
        // handles it; a string literal does.
        PostMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"from the driver"));
        SUISTATE state{};
        // The second wait returns after the text has been set, and its snapshot must show no modal
        // dialog, as only the outer loop is running.
        EXPECT_TRUE(AfxWaitUntilIdle(kTimeoutMs, &state));
        EXPECT_EQ(state.hModalDlg, nullptr);
        EXPECT_EQ(state.nModalDepth, 0);
        PostQuitMessage(5);
    });
    // The loop returns the code given to PostQuitMessage, here 5.
    EXPECT_EQ(AfxRunMessageLoop(), 5);
    driver.join();
    CString str;
    wnd.GetWindowText(str);
    EXPECT_EQ(str, u"from the driver");
    // The loop has ended, and a thread that no longer pumps must not be reported as idle.
    EXPECT_FALSE(AfxGetUIState().bIdle);
}

TEST(MessageLoop, PostedTasksRunOnTheUIThreadInOrderWithMessages)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, u"AfxWnd", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    HWND hWnd = wnd.m_hWnd;
    std::thread::id uiThread = std::this_thread::get_id();
    std::vector<CString> seen;
    std::thread driver([&] {
        PostMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"one"));
        // Each task reads the window text between two posted changes, so seeing "one" and then
        // "two" proves that tasks and messages share one order.
        AfxPostTask([&] {
            EXPECT_EQ(std::this_thread::get_id(), uiThread);
            seen.push_back(AfxGetWindowText(hWnd));
        });
        PostMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"two"));
        // Quitting from inside the last task means that both texts have been recorded before the
        // loop ends.
        AfxPostTask([&] {
            seen.push_back(AfxGetWindowText(hWnd));
            PostQuitMessage(0);
        });
    });
    EXPECT_EQ(AfxRunMessageLoop(), 0);
    // The tasks refer to this function's locals; they have all run by the time the loop returns,
    // and the join ends the thread before those locals go.
    driver.join();
    EXPECT_EQ(seen, (std::vector<CString>{u"one", u"two"}));
    AfxPostTask([] {});
    AfxClearMessageQueue();  // a dropped task is freed, not run
}

// Records, per posting thread (WPARAM), the numbers (LPARAM) it received.
class CCountingWnd : public CWnd {
public:
    // One list for each of the six posting threads; at() below throws for a thread number outside
    // 0 to 5 instead of writing out of bounds.
    std::vector<std::vector<LPARAM>> m_arrSeen = std::vector<std::vector<LPARAM>>(6);
    // Runs on the UI thread alone, so the lists need no lock although six threads post.
    LRESULT OnPosted(WPARAM w, LPARAM l)
    {
        m_arrSeen.at(w).push_back(l);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingWnd, CWnd)
    ON_MESSAGE(WM_APP + 9, &CCountingWnd::OnPosted)
END_MESSAGE_MAP()

// Posts from several threads at once: every message arrives, and each
// thread's messages arrive in the order it posted them.
TEST(MessageLoop, MessagesPostedFromManyThreadsAtOnceAllArriveInTheirOrder)
{
    CCountingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, u"AfxWnd", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    const HWND hWnd = wnd.m_hWnd;
    constexpr int kPosts = 2000;
    // The driver joins the six posters before it asks to quit, so all 6 x 2000 = 12000 posts are
    // made before the quit request.
    std::thread driver([hWnd] {
        std::vector<std::thread> posters;
        for (WPARAM t = 0; t < 6; ++t)
            posters.emplace_back([hWnd, t] {
                for (LPARAM i = 0; i < kPosts; ++i)
                    EXPECT_TRUE(PostMessage(hWnd, WM_APP + 9, t, i));
            });
        for (std::thread& poster : posters)
            poster.join();
        PostQuitMessage(0);
    });
    EXPECT_EQ(AfxRunMessageLoop(), 0);
    driver.join();
    std::vector<LPARAM> expected(kPosts);
    for (LPARAM i = 0; i < kPosts; ++i)
        expected[static_cast<size_t>(i)] = i;
    // Comparing with 0 to 1999 in order catches a lost, doubled or swapped message; the order
    // between different threads is left open.
    for (const std::vector<LPARAM>& seen : wnd.m_arrSeen)
        EXPECT_EQ(seen, expected);
}

// No message loop runs during this test, so the wait must give up after its 50 ms and return
// FALSE.
TEST(MessageLoop, WaitingForIdleTimesOutWhenNothingPumps)
{
    EXPECT_FALSE(AfxWaitUntilIdle(50));
}

}  // namespace
