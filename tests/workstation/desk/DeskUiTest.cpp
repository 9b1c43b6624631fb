// The desk over real windows of the framework on a UI thread of its own, spoken to through the
// real server on 127.0.0.1: the window tree as JSON, and events acted on as a user's input.

#include "workstation/DeskOnUiThread.h"
#include "workstation/desk/DeskDropPayload.h"

#include "datetimedlg/SetDateTimeDlg.h"
#include "host/KXCommonFun.h"
#include "host/KXDateCodeEdit.h"
#include "host/KXListCtrl.h"
#include "host/KXMessageBox.h"
#include "host/KXSliderCtrl.h"
#include "host/KXStoryBoardMainFrame.h"
#include "host/KXTabCtrlWnd.h"
#include "host/KXTimeEdit.h"
#include "host/KXTranslate.h"
#include "logkeeper/Timecode.h"
#include "platform/AfxControls.h"
#include "platform/AfxExtension.h"
#include "platform/AfxMsgMap.h"
#include "platform/CDC.h"
#include "platform/CDialog.h"
#include "platform/CFrameWnd.h"
#include "platform/DialogTemplate.h"
#include "res/TGDialogTemplates.h"
#include "testhost/RecordingHost.h"
#include "tonggao/DateTimeText.h"
#include "workstation/desk/DeskHostControls.h"
#include "workstation/desk/DeskStoryBoard.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

using nlohmann::json;
using namespace workstation;
using namespace workstation::desk;

namespace {

constexpr UINT kDialogTemplate = 7000;

// The OK button is the default one, which is what lets the Enter key end the dialog with IDOK in
// the modal dialog test. The edit box's id 7001 lies outside the frame's 60xx ids, so a lookup by
// id finds the right window while both are open.
const SDLGITEMTEMPLATE kDialogItems[] = {
    {7001, u"Edit", u"", 10, 10, 100, 14, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0},
    {IDOK, u"Button", u"确定", 10, 30, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {IDCANCEL, u"Button", u"取消", 60, 30, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
};
// The 3 at the end is the number of entries in kDialogItems and has to change with them.
const SDLGTEMPLATE kDialog = {
    kDialogTemplate, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 120, 50, u"日期", u"宋体", 9, 0, kDialogItems, 3};
// Two templates are offered: the small one above and the one for the date and time dialog that
// OnDateTime opens. The 2 in kResources must match this array.
const SDLGTEMPLATE* const kTemplates[] = {&kDialog, &g_dlgTGSetDateTime};
const AFX_MODULE_RESOURCES kResources = {kTemplates, 2, nullptr, 0};

// What the test window's handlers saw, for the test thread to read.
class Journal {
public:
    void Add(std::string line)
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    std::vector<std::string> Lines() const
    {
        // The lines are copied under the lock, so the test thread can go through its copy while
        // the UI thread adds more.
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The window that the tests act on. Build fills it with controls of each kind the desk has to
// describe, and its handlers write what reached them to the journal. A test thus checks an event
// twice: by the state in the answer and by what the application itself noticed. The handlers run
// on the UI thread and the test reads on its own, so the journal is the way between them.
class CDeskTestFrame : public CFrameWnd {
    DECLARE_DYNAMIC(CDeskTestFrame)
public:
    explicit CDeskTestFrame(Journal& journal) : m_journal(journal) {}

    void Build()
    {
        // The rectangle comes back unchanged in StateDescribesTheWindowTree, and
        // FrameIsSizedMaximisedMinimisedAndRestored counts on the corner at 20, 30.
        Create(nullptr, u"测试窗口", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(20, 30, 520, 430));
        m_btnSave.Create(u"保存", WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 80, 34), this, 6018);
        m_btnDialog.Create(u"...", WS_VISIBLE | BS_PUSHBUTTON, CRect(90, 10, 120, 34), this, 6010);
        m_edit.Create(WS_VISIBLE | WS_BORDER, CRect(10, 40, 200, 60), this, 6001);
        m_readOnly.Create(WS_VISIBLE | WS_BORDER | ES_READONLY | ES_MULTILINE, CRect(10, 70, 200, 90), this, 6005);
        m_slider.Create(WS_VISIBLE, CRect(10, 100, 210, 120), this, 6025);
        m_slider.SetRange(0, 100);
        m_slider.SetPageSize(5);
        // The missing WS_VISIBLE is intended here: the tests need one button that exists but is
        // not shown, beside the next one, which is shown but disabled. Clicks on both have to be
        // refused.
        m_hidden.Create(u"隐藏", BS_PUSHBUTTON, CRect(10, 130, 80, 150), this, 6030);
        m_disabled.Create(u"禁用", WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, CRect(90, 130, 160, 150), this, 6031);
        m_label.Create(u"任务名称", WS_VISIBLE, CRect(210, 40, 260, 60), this);
        m_tab.Create(u"", WS_CHILD | WS_VISIBLE, CRect(220, 100, 480, 200), this, 6040, 1);
        m_tab.InsertItem(0, u"通稿基本信息");
        m_tab.InsertItem(1, u"场记和同期声");
        m_tab.SetCurSel(0);
        m_list.Create(CRect(10, 200, 210, 300), WS_CHILD | WS_VISIBLE, this, 6017);
        m_list.InsertColumn(0, u"入点", 105, 1);
        m_list.InsertColumn(1, u"出点", 105, 1);
        // Row 0 runs from frame 25 to 100 and row 1 from 50 to 200. At 25 frames a second row 1
        // reads 00:00:02:00 and 00:00:08:00, and the state's log part is expected to give the same
        // frames back as numbers.
        for (int row = 0; row < 2; ++row) {
            CString in, out;
            FramesToTimecode(KX_VIDEOSTANDARD_PAL_25_1, 25 * (row + 1), in);
            FramesToTimecode(KX_VIDEOSTANDARD_PAL_25_1, 100 * (row + 1), out);
            m_list.InsertItem(row, CString::FromUtf8(std::to_string(row + 1)), 1, 1);
            m_list.SetItemText(row, 0, in, 1);
            m_list.SetItemText(row, 1, out, 1);
        }
        const RECT rcTime = {220, 210, 320, 230};
        m_time.CreateTimeEdit(&rcTime, this, 6024, KX_VIDEOSTANDARD_PAL_25_1);
        // Seconds since midnight: 14 * 3600 + 37 * 60 + 52 = 52672, which the control shows as
        // 14:37:52.
        m_time.SetCurrentTime(52672);
        m_date.Create(WS_CHILD | WS_VISIBLE, CRect(330, 210, 430, 230), this, 6022);
        // The third field of SYSTEMTIME is the day of the week, not the day. This is Monday, 23
        // July 2007, at 23:00 less nothing else: the 23 that matters is the fourth value.
        SYSTEMTIME st = {2007, 7, 1, 23, 0, 0, 0, 0};
        m_date.SetDate(st, 0);
        m_kxSlider.Create(WS_VISIBLE, CRect(220, 240, 420, 260), this, 6026);
        m_kxSlider.SetRange(0, 1439);
        // The page size decides where a page step lands: from 620 one step to the right gives 680.
        m_kxSlider.SetPageSize(60);
        m_btnStory.Create(u"添加到故事板", WS_VISIBLE | BS_PUSHBUTTON, CRect(220, 270, 320, 294), this, 6019);
        m_btnDateTime.Create(u"日期时间", WS_VISIBLE | BS_PUSHBUTTON, CRect(330, 270, 420, 294), this, 6050);
        m_btnSlow.Create(u"慢", WS_VISIBLE | BS_PUSHBUTTON, CRect(430, 270, 480, 294), this, 6060);
    }

    DECLARE_MESSAGE_MAP()

    void OnSave()
    {
        // One line goes in before the box and one after it. While the box is open the journal
        // holds just the first, which is how a test sees that the handler is still waiting.
        m_journal.Add("save clicked");
        NLE_KXCOMMONCONTROL::NLE_MessageBox(u"保存成功", u"", 0, nullptr, nullptr, u"");
        m_journal.Add("save box answered");
    }
    void OnOpenDialog()
    {
        CDialog dialog(kDialogTemplate, this);
        // DoModal runs a message loop of its own and returns when the dialog ends, so the line
        // below is not written until then. OK gives 1, the value of IDOK.
        const INT_PTR result = dialog.DoModal();
        m_journal.Add("dialog ended " + std::to_string(result));
    }
    void OnEditChange()
    {
        CString text;
        m_edit.GetWindowText(text);
        m_journal.Add("edit changed " + text.ToUtf8());
    }
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
    {
        // The code and position are written as they arrive, and the sender is told by its handle.
        // The other slider, m_kxSlider, or a message without a control is written as "other".
        m_journal.Add("hscroll " + std::to_string(nSBCode) + " " + std::to_string(nPos) +
                      (pScrollBar && pScrollBar->m_hWnd == m_slider.m_hWnd ? " slider" : " other"));
    }
    LRESULT OnDrop(WPARAM, LPARAM lParam)
    {
        // The message carries a pointer to the sender's own structure. What is needed later, the
        // clip's GUID, is therefore copied into m_dropped before the handler returns.
        const auto* pInfo = reinterpret_cast<const SDROPINFO*>(lParam);
        const SDROPITEM& item = (*pInfo->pItems)[0];
        m_journal.Add("drop " + GuidToText(item.guidItem).ToUtf8() + " type " + std::to_string(item.dwItemType) +
                      " of " + std::to_string(pInfo->pItems->GetSize()));
        m_dropped = item.guidItem;
        return 0;
    }
    void OnTabChange(NMHDR*, LRESULT*) { m_journal.Add("tab " + std::to_string(m_tab.GetCurSel())); }
    LRESULT OnRowChosen(WPARAM wParam, LPARAM lParam)
    {
        // The list sends its control id in wParam and the row in lParam, so choosing the second
        // row gives "row 1 of 6017".
        m_journal.Add("row " + std::to_string(lParam) + " of " + std::to_string(wParam));
        return 0;
    }
    void OnTimeChange() { m_journal.Add("time " + m_time.GetCurrentTimeText().ToUtf8()); }
    void OnDateChange(NMHDR*, LRESULT*)
    {
        SYSTEMTIME st{};
        m_date.GetDate(st);
        m_journal.Add("date " + std::to_string(st.wYear) + "-" + std::to_string(st.wMonth) + "-" +
                      std::to_string(st.wDay));
    }
    // Hands a record to the active storyboard as the log page does.
    void OnAddToStoryBoard()
    {
        // Null once the storyboard frame is closed. The click is then still accepted but adds
        // nothing, which the storyboard test relies on.
        CWnd* pFrame = NLE_KXCOMMONFUN::g_pActivateStoryFrame;
        if (!pFrame)
            return;
        // The play end goes first, since the record that follows is expected to come out with it
        // as playMax. 75 is the length of the stretch, 100 - 25.
        pFrame->SendMessage(KXSTORYBOARD_SETPLAYEND, 75, 1);
        SSTORYBOARDCLIP record{};
        record.guidClip = testhost::MakeGuid(7);
        record.nInPoint = 25;
        record.nOutPoint = 100;
        // The record starts zeroed, and 0 is itself a slot in use. The slots are set to -1 first,
        // and the first two then to 0, which gives the tracks 0, 0 and seven times -1.
        for (int& slot : record.nTrackSlot)
            slot = -1;
        record.nTrackSlot[0] = 0;
        record.nTrackSlot[1] = 0;
        // SendMessage returns after the receiver has handled the message, so the address of a
        // local record is good for as long as it is used. A posted message would arrive after the
        // record is gone.
        pFrame->SendMessage(KXSTORYBOARD_ADDCLIP, reinterpret_cast<WPARAM>(&record), 0);
    }
    void OnDateTime()
    {
        CSetDateTimeDlg dialog(this);
        // The dialog starts from a date and time unlike those the test enters, so a result with
        // the new values can only come from the test's events.
        DateTimeFromText(u"2007-07-23 14:37:52", dialog.m_odtDateTime);
        const INT_PTR result = dialog.DoModal();
        m_journal.Add("datetime " + std::to_string(result) + " " +
                      DateTimeToText(dialog.m_odtDateTime, u"%Y-%m-%d %H:%M:%S").ToUtf8());
    }
    void OnSlow()
    {
        // Holds the UI thread for 800 ms, well past the 200 ms the backend in
        // BusyUiThreadIsAnswered503 is given.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        m_journal.Add("slow done");
    }
    void OnPaint()
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        // The colour is read back as the frame's "background", #203040, so the three bytes differ
        // from each other to show a swapped order.
        dc.FillSolidRect(&client, RGB(0x20, 0x30, 0x40));
    }
    void OnClose()
    {
        // The window is hidden and not destroyed, and the base handler is not called. The handle
        // stays good, so a later show event can bring the same window back.
        m_journal.Add("close");
        ShowWindow(SW_HIDE);
    }

    // A reference, so the journal has to outlive the frame. It does: it belongs to the fixture,
    // while the frame is a local of MakeWindows.
    Journal& m_journal;

public:
    // Empty until the first drop. The desk's currentClip callback reads it, so a drop is also what
    // decides which clip a page's "loaded" value is compared with.
    std::optional<GUID> m_dropped;  // the frame's current clip, as an edit window's
    CButton m_btnSave, m_btnDialog, m_hidden, m_disabled;
    CEdit m_edit, m_readOnly;
    CSliderCtrl m_slider;
    CStatic m_label;
    ns_KXExWndCtrl::CKXTabCtrlWnd m_tab;
    ns_KXExWndCtrl::CKXListCtrl m_list;
    ns_KXExWndCtrl::CKXTimeEdit m_time;
    ns_KXExWndCtrl::CKXDateCodeEdit m_date;
    ns_KXCommCtrl::CKXSliderCtrl m_kxSlider;
    CButton m_btnStory, m_btnDateTime, m_btnSlow;
};

IMPLEMENT_DYNAMIC(CDeskTestFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CDeskTestFrame, CFrameWnd)
    ON_BN_CLICKED(6018, &CDeskTestFrame::OnSave)
    ON_BN_CLICKED(6010, &CDeskTestFrame::OnOpenDialog)
    ON_EN_CHANGE(6001, &CDeskTestFrame::OnEditChange)
    ON_WM_HSCROLL()
    ON_MESSAGE(0x8875, &CDeskTestFrame::OnDrop)
    ON_WM_PAINT()
    ON_WM_CLOSE()
    ON_NOTIFY(TCN_SELCHANGE, 6040, &CDeskTestFrame::OnTabChange)
    ON_MESSAGE(KXLIST_SELCHANGED, &CDeskTestFrame::OnRowChosen)
    ON_CONTROL(KXTIMEEDIT_CHANGED, 6024, &CDeskTestFrame::OnTimeChange)
    ON_NOTIFY(KXDATEEDIT_CHANGED, 6022, &CDeskTestFrame::OnDateChange)
    ON_BN_CLICKED(6019, &CDeskTestFrame::OnAddToStoryBoard)
    ON_BN_CLICKED(6050, &CDeskTestFrame::OnDateTime)
    ON_BN_CLICKED(6060, &CDeskTestFrame::OnSlow)
END_MESSAGE_MAP()

const json* FindWindow(const json& windows, int id)
{
    // Looks at a window before its children and returns the first match, so with a repeated id the
    // outermost or earliest window wins. The pointer leads into the JSON passed in, which the
    // caller has to keep while using it.
    for (const json& w : windows) {
        if (w["id"] == id)
            return &w;
        if (const json* found = FindWindow(w["children"], id))
            return found;
    }
    return nullptr;
}

// Runs the desk over one CDeskTestFrame and speaks to it by HTTP. SetUp registers the templates
// and a clip, and starts the desk; MakeWindows builds the frame and a storyboard and keeps them
// alive while the desk runs. The tests then call Hwnd to turn a control id into a handle, Post to
// send an event and State to read the result, and look in m_journal for what the handlers saw.
class DeskUiTest : public test::DeskOnUiThread {
protected:
    void SetUp() override
    {
        // Set before the desk starts, because the dialogs opened by the frame's handlers are built
        // from these templates.
        AfxSetAppResources(&kResources);
        // The GUID is the one OnAddToStoryBoard puts in its record. The length of 1500 frames is
        // one minute at 25 a second, 00:01:00:00 in the clip adjust test.
        m_clip = m_host.AddClip({.guid = testhost::MakeGuid(7), .name = u"新闻", .length = 1500});
        // The history belongs to the process and not to the fixture, so boxes from an earlier test
        // would otherwise still count in this one.
        KXClearMessageBoxHistory();
        StartDesk(nullptr, std::chrono::seconds(10));
    }

    void TearDown() override
    {
        // The order of SetUp is reversed: the base fixture is taken down first and the templates
        // after it.
        DeskOnUiThread::TearDown();
        AfxSetAppResources(nullptr);
    }

    // The frame and the storyboard are locals, and m_deskHost is given pointers and a callback
    // into them. They hold until runDesk returns, so nothing may use them after that.
    void MakeWindows(DeskSession& session, const std::function<void()>& runDesk) override
    {
        CDeskTestFrame frame(m_journal);
        frame.Build();
        // Painted now, as an application shows its frame: the loop paints only when no message
        // waits, and a test's first request may come before that.
        frame.UpdateWindow();
        DeskStoryBoard storyBoard;
        // The kinds are added to the session's tree before runDesk, so that the first state a test
        // asks for already describes the tab, list, time and date controls.
        AddHostControlKinds(session.Tree());
        m_deskHost.storyBoard = &storyBoard;
        m_deskHost.logWindow = frame.m_hWnd;
        // Gives null until something has been dropped. After that the clip is fetched anew by its
        // GUID on each call, so the callback holds no pointer to a clip between calls.
        m_deskHost.currentClip = [this, &frame]() -> const NLE_KXIMPORTCLASS::CKXNleClip* {
            return frame.m_dropped ? m_host.FetchClip(*frame.m_dropped) : nullptr;
        };
        m_deskHost.editWindow = frame.m_hWnd;
        // Kept so that tests can name the frame itself, which they don't look up by a control id.
        m_hFrame = frame.m_hWnd;
        runDesk();
        if (::IsWindow(frame.m_hWnd))
            frame.DestroyWindow();
    }

    json State()
    {
        auto res = m_client->Get("/api/state", {{"X-TG-Token", m_server->Token()}});
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        return json::parse(res->body);
    }

    struct Answer {
        int status;
        json body;
    };
    // Refusals have JSON bodies too, so the body is parsed whatever the status. A request without
    // an answer fails the test and gives status 0 with a null body, which lets the caller's own
    // checks run on.
    Answer Post(const json& event)
    {
        auto res = m_client->Post("/api/event", {{"X-TG-Token", m_server->Token()}}, event.dump(), "application/json");
        EXPECT_TRUE(res);
        if (!res)
            return {0, nullptr};
        return {res->status, json::parse(res->body)};
    }

    // A page's long poll on a connection of its own: the state after the revision the page
    // has drawn, once the desk changed; null for a failed request.
    std::future<json> LongPoll(const std::string& page, const std::string& desk, std::uint64_t drawn)
    {
        const std::string query =
            "/api/state?page=" + page + "&desk=" + desk + "&since=" + std::to_string(drawn) + "&wait=1";
        // launch::async starts the request at once on another thread. With the default policy it
        // might not be sent until get(), and the test would change the desk before anyone was
        // waiting.
        return std::async(std::launch::async, [this, query] {
            // A client of its own, because the test goes on using m_client while this request is
            // held open.
            httplib::Client client("127.0.0.1", m_server->Port());
            // Longer than the waits of 1.5 and 10 seconds that a test sets on the backend, so the
            // server ends the wait and not the client.
            client.set_read_timeout(20, 0);
            auto res = client.Get(query, {{"X-TG-Token", m_server->Token()}});
            return res && res->status == 200 ? json::parse(res->body) : json();
        });
    }

    // The state with every window read again, nothing taken from what the desk remembers.
    json StateReadAfresh()
    {
        std::promise<void> forgotten;
        // Forget has to run on the UI thread, which uses the tree. The lambda refers to a local
        // promise; that holds because this function doesn't go on until the promise is set.
        m_dispatcher->Post([&] {
            m_session->Tree().Forget();
            forgotten.set_value();
        });
        forgotten.get_future().wait();
        return State();
    }

    // Each call reads a new state, so a handle is looked up among the windows of that moment, a
    // dialog's controls included. A missing window fails the test and gives 0. Reading does not
    // raise the serial, so these calls don't upset the counts that tests check.
    json Hwnd(int id)
    {
        const json state = State();
        const json* w = FindWindow(state["windows"], id);
        EXPECT_TRUE(w) << "no window " << id;
        return w ? (*w)["hwnd"] : json(0);
    }

    GUID m_clip{};
    Journal m_journal;
    HWND m_hFrame = nullptr;
};

}  // namespace

// Goes through the first state field by field, with the values Build gave the controls. Nothing
// has been sent yet, so the serial is 0, no box or dialog is open and no clip is viewed.
TEST_F(DeskUiTest, StateDescribesTheWindowTree)
{
    const json state = State();
    ASSERT_EQ(state["windows"].size(), 1u) << "the dispatcher's own window is left out";
    const json& frame = state["windows"][0];
    EXPECT_EQ(frame["class"], "CDeskTestFrame");
    EXPECT_EQ(frame["kind"], "frame");
    EXPECT_EQ(frame["text"], "测试窗口");
    EXPECT_EQ(frame["rect"], json::array({20, 30, 520, 430}));
    EXPECT_EQ(frame["visible"], true);
    EXPECT_EQ(frame["background"], "#203040");

    const json* save = FindWindow(state["windows"], 6018);
    ASSERT_TRUE(save);
    EXPECT_EQ((*save)["kind"], "button");
    EXPECT_EQ((*save)["class"], "CButton");
    EXPECT_EQ((*save)["text"], "保存");
    // A child's rectangle is relative to its parent, unlike the frame's, and "client" starts at 0,
    // 0: the button from 10, 10 to 80, 34 is 70 wide and 24 high.
    EXPECT_EQ((*save)["rect"], json::array({10, 10, 80, 34}));
    EXPECT_EQ((*save)["client"], json::array({0, 0, 70, 24}));
    EXPECT_EQ((*save)["enabled"], true);

    const json* readOnly = FindWindow(state["windows"], 6005);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ((*readOnly)["kind"], "edit");
    EXPECT_EQ((*readOnly)["readOnly"], true);
    EXPECT_EQ((*readOnly)["multiline"], true);
    const json* slider = FindWindow(state["windows"], 6025);
    ASSERT_TRUE(slider);
    EXPECT_EQ((*slider)["kind"], "slider");
    EXPECT_EQ((*slider)["slider"], (json{{"min", 0}, {"max", 100}, {"pos", 0}, {"page", 5}, {"line", 1}}));
    EXPECT_EQ((*FindWindow(state["windows"], 6030))["visible"], false);
    EXPECT_EQ((*FindWindow(state["windows"], 6031))["enabled"], false);
    EXPECT_EQ(state["modal"], nullptr);
    // Reading the state is not an event, so it leaves the serial at 0.
    EXPECT_EQ(state["serial"], 0);
    EXPECT_EQ(state["language"], "zh");
    EXPECT_EQ(state["clipAdjust"]["clip"], nullptr);
}

TEST_F(DeskUiTest, TextIsTypedIntoAnEditBox)
{
    // The text mixes Chinese with characters that are special in markup, to show that it reaches
    // the control and comes back without being escaped or cut.
    const Answer typed = Post({{"type", "text"}, {"hwnd", Hwnd(6001)}, {"text", "市政厅 & <记者会>"}});
    ASSERT_EQ(typed.status, 200) << typed.body;
    EXPECT_EQ((*FindWindow(typed.body["windows"], 6001))["text"], "市政厅 & <记者会>");
    EXPECT_EQ(typed.body["serial"], 1);
    const auto lines = m_journal.Lines();
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared, so the test doesn't depend on how many change notices one
    // typing causes.
    EXPECT_EQ(lines.back(), "edit changed 市政厅 & <记者会>");
}

// Sends events that name a real or made-up target in the wrong circumstances. An unknown window or
// clip is answered 404; one that exists but can't take the event now is answered 409. The states
// before and after are then compared whole, so a refusal that moved the serial or the revision
// would be found as well.
TEST_F(DeskUiTest, WindowEventsThatNoUserCouldMakeAreRefused)
{
    struct Case {
        json event;
        int status;
        const char* error;
    };
    const json hidden = Hwnd(6030), disabled = Hwnd(6031), edit = Hwnd(6001), readOnly = Hwnd(6005);
    // The dispatcher's own window really exists, but the state leaves it out, so an event sent to
    // it has to be answered as for an unknown handle.
    const json agent = WindowTreeJson::HandleJson(m_dispatcher->Window());
    // A null error means that the message is not checked, just the status. The index cases sit
    // right at the edge: the tab control has items 0 and 1 and is asked for 2, and the list has
    // rows 0 and 1 and is asked for 2 and -1.
    const Case cases[] = {
        {{{"type", "click"}, {"hwnd", 999999}}, 404, "no window 999999"},
        {{{"type", "click"}, {"hwnd", agent}}, 404, nullptr},
        {{{"type", "click"}, {"hwnd", edit}}, 409, nullptr},
        {{{"type", "click"}, {"hwnd", hidden}}, 409, nullptr},
        {{{"type", "click"}, {"hwnd", disabled}}, 409, nullptr},
        {{{"type", "text"}, {"hwnd", readOnly}, {"text", "x"}}, 409, nullptr},
        {{{"type", "tab"}, {"hwnd", edit}, {"index", 1}}, 409, nullptr},
        {{{"type", "close"}, {"hwnd", edit}}, 409, nullptr},
        {{{"type", "answer"}}, 409, "no message box is open"},
        {{{"type", "adjust"}, {"action", "markIn"}}, 409, "the clip adjust window shows no clip"},
        {{{"type", "drop"}, {"clip", "00000000-0000-0000-0000-000000000001"}}, 404, nullptr},
        {{{"type", "storyboard"}, {"action", "createBoard"}}, 409, nullptr},
        {{{"type", "tab"}, {"hwnd", Hwnd(6040)}, {"index", 2}}, 409, nullptr},
        {{{"type", "row"}, {"hwnd", Hwnd(6017)}, {"row", 2}}, 409, nullptr},
        {{{"type", "row"}, {"hwnd", Hwnd(6017)}, {"row", -1}}, 409, nullptr},
        {{{"type", "time"}, {"hwnd", Hwnd(6022)}, {"seconds", 5}}, 409, nullptr},
    };
    // Taken after the handles were looked up and just before the loop, so the refused events are
    // all that lies between the two states.
    const json before = State();
    for (const Case& c : cases) {
        const Answer answer = Post(c.event);
        EXPECT_EQ(answer.status, c.status) << c.event.dump() << " " << answer.body;
        if (c.error) {
            EXPECT_EQ(answer.body["error"], c.error);
        }
    }
    const json after = State();
    EXPECT_EQ(after, before) << "a refused event changes nothing";
    EXPECT_TRUE(m_journal.Lines().empty());
}

// A message box holds the handler on the UI thread, yet the click has to be answered while it is
// open. The test follows the box from the click through a refused event to the answer, and uses
// the two journal lines to tell when the handler went on.
TEST_F(DeskUiTest, MessageBoxWaitsForTheAnswer)
{
    const Answer clicked = Post({{"type", "click"}, {"hwnd", Hwnd(6018)}});
    ASSERT_EQ(clicked.status, 200) << clicked.body;
    EXPECT_EQ(clicked.body["modal"],
              (json{{"kind", "messagebox"}, {"text", "保存成功"}, {"caption", ""}, {"type", 0}}));
    EXPECT_EQ(m_journal.Lines(), std::vector<std::string>{"save clicked"}) << "the handler waits in the box";
    ASSERT_EQ(clicked.body["messages"].size(), 1u);
    EXPECT_EQ(clicked.body["messages"][0]["text"], "保存成功");

    // The edit box is itself able to take text; the open box alone is the reason for the refusal.
    // The state can still be read meanwhile.
    const Answer blocked = Post({{"type", "text"}, {"hwnd", Hwnd(6001)}, {"text", "x"}});
    EXPECT_EQ(blocked.status, 409);
    EXPECT_EQ(State()["modal"]["kind"], "messagebox");

    // No button is named, since a box of type 0 has OK and nothing else to choose.
    const Answer answered = Post({{"type", "answer"}});
    ASSERT_EQ(answered.status, 200) << answered.body;
    EXPECT_EQ(answered.body["modal"], nullptr);
    EXPECT_EQ(m_journal.Lines(), (std::vector<std::string>{"save clicked", "save box answered"}));
}

// DoModal keeps the UI thread in an inner message loop, and requests have to be served from there.
// The test opens the dialog, finds the frame blocked behind it, types into the dialog and ends it
// by the Enter key.
TEST_F(DeskUiTest, ModalDialogIsAnsweredWhileTheUiThreadWaitsInItsLoop)
{
    const Answer opened = Post({{"type", "click"}, {"hwnd", Hwnd(6010)}});
    ASSERT_EQ(opened.status, 200) << opened.body;
    ASSERT_EQ(opened.body["modal"]["kind"], "dialog");
    // The dialog is told by its handle. It is a top-level window beside the frame, so the tree
    // then has two roots, and the frame is still the first.
    const json dialog = opened.body["modal"]["hwnd"];
    ASSERT_EQ(opened.body["windows"].size(), 2u);
    const json* dialogWindow = nullptr;
    for (const json& w : opened.body["windows"])
        if (w["hwnd"] == dialog)
            dialogWindow = &w;
    ASSERT_TRUE(dialogWindow);
    EXPECT_EQ((*dialogWindow)["kind"], "dialog");
    EXPECT_EQ((*dialogWindow)["text"], "日期");
    EXPECT_EQ(opened.body["windows"][0]["enabled"], false) << "the owner is disabled";

    // The button itself was not disabled, but its parent was, as the owner of a modal dialog is.
    // That has to be enough to refuse the click.
    const Answer behind = Post({{"type", "click"}, {"hwnd", Hwnd(6018)}});
    EXPECT_EQ(behind.status, 409);

    const Answer typed = Post({{"type", "text"}, {"hwnd", Hwnd(7001)}, {"text", "2026-03-15"}});
    ASSERT_EQ(typed.status, 200) << typed.body;
    EXPECT_EQ((*FindWindow(typed.body["windows"], 7001))["text"], "2026-03-15");

    // Enter is sent to the dialog and not to a button. It presses the default button, OK, so
    // DoModal returns 1 and the journal ends with "dialog ended 1".
    const Answer entered = Post({{"type", "key"}, {"hwnd", dialog}, {"key", "Enter"}});
    ASSERT_EQ(entered.status, 200) << entered.body;
    EXPECT_EQ(entered.body["modal"], nullptr);
    EXPECT_EQ(entered.body["windows"].size(), 1u);
    EXPECT_EQ(entered.body["windows"][0]["enabled"], true);
    EXPECT_EQ(m_journal.Lines().back(), "dialog ended 1");
}

// One slider event stands for a move and the release after it, so the frame gets two scroll
// messages each time. Code 5 is SB_THUMBTRACK, 4 is SB_THUMBPOSITION, used when the event names no
// code, and 8 is SB_ENDSCROLL. The position 500 is held to the range's end at 100, in the control
// and in both messages.
TEST_F(DeskUiTest, SliderMovesAsTheUserMovesIt)
{
    const json slider = Hwnd(6025);
    const Answer moved = Post({{"type", "slider"}, {"hwnd", slider}, {"pos", 40}, {"code", SB_THUMBTRACK}});
    ASSERT_EQ(moved.status, 200) << moved.body;
    EXPECT_EQ((*FindWindow(moved.body["windows"], 6025))["slider"]["pos"], 40);
    const Answer past = Post({{"type", "slider"}, {"hwnd", slider}, {"pos", 500}});
    ASSERT_EQ(past.status, 200);
    EXPECT_EQ((*FindWindow(past.body["windows"], 6025))["slider"]["pos"], 100);
    EXPECT_EQ(m_journal.Lines(), (std::vector<std::string>{"hscroll 5 40 slider", "hscroll 8 40 slider",
                                                           "hscroll 4 100 slider", "hscroll 8 100 slider"}));
}

TEST_F(DeskUiTest, DropSendsTheClipAsTheHostDoes)
{
    const std::string guid = GuidToText(m_clip).ToUtf8();
    const Answer dropped = Post({{"type", "drop"}, {"clip", guid}});
    ASSERT_EQ(dropped.status, 200) << dropped.body;
    // The handler read the GUID out of the message's own structure, so this line shows that the
    // structure was filled as the frame expects it, with one item of type 1.
    EXPECT_EQ(m_journal.Lines(), std::vector<std::string>{"drop " + guid + " type 1 of 1"});
}

// Seek goes to frame 250, which is 10 seconds and becomes the in point. Stepping 5000 frames would
// lead to 5250 and stops at the clip's length, 1500, which becomes the out point. Each accepted
// action counts, so after view, seek, markIn, step, markOut and clear the serial is 6.
TEST_F(DeskUiTest, ClipAdjustWindowIsViewedAndMarked)
{
    const std::string guid = GuidToText(m_clip).ToUtf8();
    ASSERT_EQ(Post({{"type", "view"}, {"clip", guid}}).status, 200);
    ASSERT_EQ(Post({{"type", "adjust"}, {"action", "seek"}, {"frame", 250}}).status, 200);
    ASSERT_EQ(Post({{"type", "adjust"}, {"action", "markIn"}}).status, 200);
    ASSERT_EQ(Post({{"type", "adjust"}, {"action", "step"}, {"frames", 5000}}).status, 200);
    const Answer marked = Post({{"type", "adjust"}, {"action", "markOut"}});
    ASSERT_EQ(marked.status, 200);
    EXPECT_EQ(marked.body["clipAdjust"], (json{{"clip", guid},
                                               {"name", "新闻"},
                                               {"length", 1500},
                                               {"standard", 1},
                                               {"position", 1500},
                                               {"in", 250},
                                               {"out", 1500},
                                               {"positionText", "00:01:00:00"},
                                               {"inText", "00:00:10:00"},
                                               {"outText", "00:01:00:00"}}));
    const Answer cleared = Post({{"type", "adjust"}, {"action", "clear"}});
    // A mark that is not set is -1 with an empty text; 0 would be the clip's first frame.
    EXPECT_EQ(cleared.body["clipAdjust"]["in"], -1);
    EXPECT_EQ(cleared.body["clipAdjust"]["inText"], "");
    EXPECT_EQ(cleared.body["serial"], 6);
}

TEST_F(DeskUiTest, CloseHidesAndShowBringsBack)
{
    const json frame = WindowTreeJson::HandleJson(m_hFrame);
    const Answer closed = Post({{"type", "close"}, {"hwnd", frame}});
    ASSERT_EQ(closed.status, 200);
    EXPECT_EQ(closed.body["windows"][0]["visible"], false);
    // The button is still in the tree and visible by its own style, so Hwnd finds it. Its hidden
    // parent is what makes the click impossible, and a drop on the frame is refused for the same
    // reason.
    EXPECT_EQ(Post({{"type", "click"}, {"hwnd", Hwnd(6018)}}).status, 409);
    EXPECT_EQ(Post({{"type", "drop"}, {"clip", GuidToText(m_clip).ToUtf8()}}).status, 409);
    const Answer shown = Post({{"type", "show"}, {"hwnd", frame}});
    ASSERT_EQ(shown.status, 200);
    EXPECT_EQ(shown.body["windows"][0]["visible"], true);
    // The refused click and drop left no line, and neither did the show event; the close is the
    // one thing the frame's handlers heard of.
    EXPECT_EQ(m_journal.Lines(), std::vector<std::string>{"close"});
}

// The caption's boxes and the sizing border, as the page sends them: each answer shows the
// window's new place and client area; what the frame cannot do now is refused.
TEST_F(DeskUiTest, FrameIsSizedMaximisedMinimisedAndRestored)
{
    const json frame = WindowTreeJson::HandleJson(m_hFrame);
    // One row of the walk below: the event, its status, and the frame's rectangle and client area
    // afterwards. The last two are null where a refusal is expected and are not looked at then.
    struct Step {
        json event;
        int status;
        json rect;
        json client;
    };
    // Builds a frame event and lays the optional width and height over it, so a step that needs no
    // size can leave them out.
    const auto frameEvent = [&](const char* action, json extra = json::object()) {
        json event = {{"type", "frame"}, {"action", action}, {"hwnd", frame}};
        event.update(extra);
        return event;
    };
    // The corner stays at 20, 30, so 640 by 480 ends at 660, 510. The border and caption take 8
    // from the width and 28 from the height: 632 by 452, and in the same way 992 by 672 for the
    // 1000 by 700 of the maximised frame.
    const json sized = {20, 30, 660, 510}, sizedClient = {0, 0, 632, 452};
    // The steps build on each other and their order matters. Restore is refused while the frame is
    // in its normal state, and sizing while it is maximised. After both maximising and minimising,
    // restore has to bring back the 640 by 480 place. A minimised frame keeps its rectangle but
    // has an empty client area. The last step names an edit box, which is no frame.
    const Step steps[] = {
        {frameEvent("size", {{"width", 640}, {"height", 480}}), 200, sized, sizedClient},
        {frameEvent("restore"), 409, nullptr, nullptr},
        {frameEvent("maximize", {{"width", 1000}, {"height", 700}}), 200, {0, 0, 1000, 700}, {0, 0, 992, 672}},
        {frameEvent("size", {{"width", 300}, {"height", 300}}), 409, nullptr, nullptr},
        {frameEvent("restore"), 200, sized, sizedClient},
        {frameEvent("minimize"), 200, sized, {0, 0, 0, 0}},
        {frameEvent("restore"), 200, sized, sizedClient},
        {{{"type", "frame"}, {"action", "minimize"}, {"hwnd", Hwnd(6001)}}, 409, nullptr, nullptr},
    };
    for (const Step& step : steps) {
        const Answer answer = Post(step.event);
        ASSERT_EQ(answer.status, step.status) << step.event.dump() << " " << answer.body;
        if (step.status != 200)
            continue;
        // The copy is named so that the reference to its first window stays valid for the two
        // checks.
        const json state = State();
        const json& window = state["windows"][0];
        EXPECT_EQ(window["rect"], step.rect) << step.event.dump();
        EXPECT_EQ(window["client"], step.client) << step.event.dump();
    }
}

TEST_F(DeskUiTest, StandardAndLanguageAreTheHosts)
{
    const Answer standard = Post({{"type", "standard"}, {"value", 0x400}});
    ASSERT_EQ(standard.status, 200);
    EXPECT_EQ(standard.body["videoStandard"], 0x400);
    // Looks past the answer at the host's own global, to show that the event changed the host's
    // setting and not just a value the desk keeps for its pages. The language is checked in the
    // same way.
    EXPECT_EQ(NLE_KXCOMMONFUN::g_enumVideoStandard, KX_VIDEOSTANDARD_PAL_50_1);
    const Answer language = Post({{"type", "language"}, {"value", "en"}});
    ASSERT_EQ(language.status, 200);
    EXPECT_EQ(language.body["language"], "en");
    EXPECT_EQ(KXGetLanguage(), KXLANGUAGE_ENGLISH);
}

// Checks first what Build put into the host's own controls, then moves each of them by an event.
// The long comparison at the end shows that the frame was told of each change by the notice that
// control sends, in the order of the events.
TEST_F(DeskUiTest, HostControlsShowTheirStateAndTakeTheUsersInput)
{
    const json state = State();
    EXPECT_EQ((*FindWindow(state["windows"], 6040))["kind"], "tab");
    EXPECT_EQ((*FindWindow(state["windows"], 6040))["tab"],
              (json{{"items", {{{"text", "通稿基本信息"}}, {{"text", "场记和同期声"}}}}, {"sel", 0}}));
    // Lists are kept apart from the window tree, in an object whose keys are the window handles as
    // decimal text, since JSON keys are strings.
    const json& list =
        state["lists"][std::to_string((*FindWindow(state["windows"], 6017))["hwnd"].get<std::uint64_t>())];
    EXPECT_EQ(list["columns"], (json{{{"text", "入点"}, {"width", 105}}, {{"text", "出点"}, {"width", 105}}}));
    EXPECT_EQ(list["rows"][1], (json{{"label", "2"}, {"texts", {"00:00:02:00", "00:00:08:00"}}}));
    // -1 means that no row is chosen. The row event further down changes that, and the log part
    // then marks record 1 as selected.
    EXPECT_EQ(list["sel"], -1);
    EXPECT_EQ((*FindWindow(state["windows"], 6024))["time"], (json{{"seconds", 52672}, {"text", "14:37:52"}}));
    EXPECT_EQ((*FindWindow(state["windows"], 6022))["date"], (json{{"year", 2007}, {"month", 7}, {"day", 23}}));
    // The log part is made from the same rows: the timecodes 00:00:01:00 and 00:00:04:00 come back
    // as the frames 25 and 100.
    EXPECT_EQ(state["log"],
              (json{{{"in", 25}, {"out", 100}, {"selected", false}}, {{"in", 50}, {"out", 200}, {"selected", false}}}));

    ASSERT_EQ(Post({{"type", "tab"}, {"hwnd", Hwnd(6040)}, {"index", 1}}).status, 200);
    const Answer row = Post({{"type", "row"}, {"hwnd", Hwnd(6017)}, {"row", 1}});
    ASSERT_EQ(row.status, 200);
    EXPECT_EQ(row.body["log"][1]["selected"], true);
    // 37230 seconds are 10 * 3600 + 20 * 60 + 30, so the control shows 10:20:30.
    const Answer time = Post({{"type", "time"}, {"hwnd", Hwnd(6024)}, {"seconds", 37230}});
    ASSERT_EQ(time.status, 200);
    EXPECT_EQ((*FindWindow(time.body["windows"], 6024))["time"]["text"], "10:20:30");
    ASSERT_EQ(Post({{"type", "date"}, {"hwnd", Hwnd(6022)}, {"year", 2026}, {"month", 3}, {"day", 15}}).status, 200);
    const json kxSlider = Hwnd(6026);
    const Answer dragged = Post({{"type", "slider"}, {"hwnd", kxSlider}, {"pos", 620}});
    ASSERT_EQ(dragged.status, 200);
    EXPECT_EQ((*FindWindow(dragged.body["windows"], 6026))["slider"]["pos"], 620);
    // For a page step the position in the event doesn't matter: the slider goes on from where it
    // is, 620 + 60 = 680, and not from the 0 that was sent.
    const Answer stepped = Post({{"type", "slider"}, {"hwnd", kxSlider}, {"pos", 0}, {"code", SB_PAGERIGHT}});
    EXPECT_EQ((*FindWindow(stepped.body["windows"], 6026))["slider"]["pos"], 680);

    // This slider reports differently from the plain one. The drag to 620 gives codes 5 and 4 with
    // the position and then 8 with 0; the page step gives 3, SB_PAGERIGHT, and 8, both with 0.
    // They read "other" because OnHScroll knows just m_slider by name.
    EXPECT_EQ(m_journal.Lines(),
              (std::vector<std::string>{"tab 1", "row 1 of 6017", "time 10:20:30", "date 2026-3-15",
                                        "hscroll 5 620 other", "hscroll 4 620 other", "hscroll 8 0 other",
                                        "hscroll 3 0 other", "hscroll 8 0 other"}));
}

// The frame has to be open before a board can be made in it; the refusal test shows createBoard
// failing without one. The record then comes in by the application's own way, a click on the
// frame's button whose handler sends it to the active storyboard, and has to outlast the closing
// of the storyboard frame.
TEST_F(DeskUiTest, StoryboardFrameReceivesAndKeepsRecords)
{
    EXPECT_EQ(State()["storyboard"], (json{{"frame", false}, {"board", false}, {"records", json::array()}}));
    ASSERT_EQ(Post({{"type", "storyboard"}, {"action", "openFrame"}}).status, 200);
    const Answer board = Post({{"type", "storyboard"}, {"action", "createBoard"}});
    ASSERT_EQ(board.status, 200);
    EXPECT_EQ(board.body["storyboard"]["frame"], true);
    EXPECT_EQ(board.body["storyboard"]["board"], true);
    EXPECT_EQ(board.body["windows"].size(), 1u) << "the storyboard frame is shown as the storyboard";

    const Answer sent = Post({{"type", "click"}, {"hwnd", Hwnd(6019)}});
    ASSERT_EQ(sent.status, 200);
    ASSERT_EQ(sent.body["storyboard"]["records"].size(), 1u);
    // Frames 25 and 100 are 1 and 4 seconds at 25 a second. The name is empty because the handler
    // leaves it unset in its zeroed record, and nothing fills it in from the clip.
    EXPECT_EQ(sent.body["storyboard"]["records"][0], (json{{"clip", GuidToText(m_clip).ToUtf8()},
                                                           {"name", ""},
                                                           {"in", 25},
                                                           {"out", 100},
                                                           {"inText", "00:00:01:00"},
                                                           {"outText", "00:00:04:00"},
                                                           {"tracks", {0, 0, -1, -1, -1, -1, -1, -1, -1}},
                                                           {"playMax", 75}}));

    const Answer closed = Post({{"type", "storyboard"}, {"action", "closeFrame"}});
    ASSERT_EQ(closed.status, 200);
    EXPECT_EQ(closed.body["storyboard"]["frame"], false);
    EXPECT_EQ(closed.body["storyboard"]["records"].size(), 1u);
    // The global has to be cleared with the frame, since OnAddToStoryBoard sends to whatever it
    // points at.
    EXPECT_EQ(NLE_KXCOMMONFUN::g_pActivateStoryFrame, nullptr);
    // The click is accepted, as the button is there and enabled, but its handler finds no
    // storyboard and returns. The count therefore stays at 1.
    ASSERT_EQ(Post({{"type", "click"}, {"hwnd", Hwnd(6019)}}).status, 200);
    EXPECT_EQ(State()["storyboard"]["records"].size(), 1u);
}

// Fills in the application's real date and time dialog by events while the UI thread waits in its
// loop, and then presses OK. What counts is the date and time that the dialog hands to OnDateTime
// after DoModal, which the journal shows.
TEST_F(DeskUiTest, DateAndTimeDialogIsAnsweredThroughTheApi)
{
    const Answer opened = Post({{"type", "click"}, {"hwnd", Hwnd(6050)}});
    ASSERT_EQ(opened.status, 200) << opened.body;
    ASSERT_EQ(opened.body["modal"]["kind"], "dialog");
    const json dialogHandle = opened.body["modal"]["hwnd"];
    json dialog;
    // The dialog's part of the tree is copied out, so the search below stays inside it. The frame
    // has controls with the same ids, 6022, 6024 and 6025, and a search of the whole tree would
    // find those first.
    for (const json& w : opened.body["windows"])
        if (w["hwnd"] == dialogHandle)
            dialog = w;
    ASSERT_FALSE(dialog.is_null());
    const json tree = json::array({dialog});
    auto control = [&](int id, const char* kind) {
        // The dialog's controls made over place holders share the place holders' ids.
        std::vector<const json*> found;
        // A std::function and not auto, because the lambda calls itself by name. The pointers it
        // gathers lead into the dialog copy, which outlives them.
        std::function<void(const json&)> walk = [&](const json& w) {
            if (w["id"] == id && w["kind"] == kind)
                found.push_back(&w);
            for (const json& child : w["children"])
                walk(child);
        };
        walk(dialog);
        EXPECT_FALSE(found.empty()) << id << " " << kind;
        return found.empty() ? json(0) : (*found.front())["hwnd"];
    };
    EXPECT_EQ(opened.body["windows"][0]["enabled"], false);

    ASSERT_EQ(
        Post({{"type", "date"}, {"hwnd", control(6022, "dateedit")}, {"year", 2026}, {"month", 3}, {"day", 15}}).status,
        200);
    ASSERT_EQ(Post({{"type", "slider"}, {"hwnd", control(6025, "slider")}, {"pos", 620}}).status, 200);
    // The time is sent after the slider's move, so the time in the result is the one set here:
    // 37230 seconds, 10:20:30.
    const Answer timed = Post({{"type", "time"}, {"hwnd", control(6024, "timeedit")}, {"seconds", 37230}});
    ASSERT_EQ(timed.status, 200) << timed.body;
    EXPECT_EQ(timed.body["modal"]["kind"], "dialog") << "the UI thread still waits in the dialog's loop";

    // Nothing is written until DoModal returns, so an empty journal shows that none of the three
    // events ended the dialog.
    EXPECT_TRUE(m_journal.Lines().empty());

    const Answer ok = Post({{"type", "click"}, {"hwnd", control(IDOK, "button")}});
    ASSERT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(ok.body["modal"], nullptr);
    // 1 is IDOK. The date and time are those entered by the events, and nothing is left of the
    // 2007 values the dialog opened with.
    EXPECT_EQ(m_journal.Lines(), std::vector<std::string>{"datetime 1 2026-03-15 10:20:30"});
}

// Eight threads go round a cycle of seven kinds of request, with one status expected for each. 210
// is 30 full cycles, so each thread sends 30 valid slider events, 240 in all among 1680 requests.
// The serial and the journal are then compared with the events that were answered 200, which would
// show one that was lost or done twice.
TEST_F(DeskUiTest, ServerAnswersEveryRequestRightUnderLoad)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 210;
    const json slider = Hwnd(6025);
    const std::string token = m_server->Token();
    // One byte more than 1 MiB, the smallest body over that size. It is all blanks and no JSON
    // either, so the 413 also shows that the size is judged before the content.
    const std::string oversized(1024 * 1024 + 1, ' ');
    std::atomic<int> wrong{0}, valid{0}, served{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread's number is captured by value, since the loop changes t while the threads
        // run. The rest is shared by reference and outlives them, as they are joined below.
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", m_server->Port());
            client.set_read_timeout(30, 0);
            const httplib::Headers own{{"X-TG-Token", token}};
            for (int i = 0; i < kEach; ++i) {
                int expected = 200;
                // The lambda sets expected as well as sending, so the status must be compared
                // after the call and not before.
                auto send = [&]() -> httplib::Result {
                    switch (i % 7) {
                    case 0:
                        // The remainder keeps the position within the slider's range of 0 to 100
                        // while it varies by thread and round: for thread 1 and i = 7 it is 217 %
                        // 101 = 15.
                        return client.Post(
                            "/api/event", own,
                            json{{"type", "slider"}, {"hwnd", slider}, {"pos", (t * kEach + i) % 101}}.dump(),
                            "application/json");
                    // The four refusals differ in what is wrong: JSON that breaks off gives 400, a
                    // missing token 401, a foreign Origin 403 even with the right token, and sound
                    // JSON with an unknown event type 422.
                    case 1: expected = 400; return client.Post("/api/event", own, "{\"type\":", "application/json");
                    case 2: expected = 401; return client.Get("/api/state");
                    case 3:
                        expected = 403;
                        return client.Get("/api/state", {{"X-TG-Token", token}, {"Origin", "http://evil.example"}});
                    case 4:
                        expected = 422;
                        return client.Post("/api/event", own, R"({"type":"explode"})", "application/json");
                    case 5: return client.Get("/api/state", own);
                    default:
                        // This branch gets i = 6, 13, 20 and so on, and of these each fifth is a
                        // multiple of 5: 20, 55, 90 up to 195. That makes six oversized bodies a
                        // thread, enough to mix them in without spending the run on sending them.
                        if (i % 5 == 0) {
                            expected = 413;
                            return client.Post("/api/event", own, oversized, "application/json");
                        }
                        return client.Get("/api/clips", own);
                    }
                };
                auto res = send();
                ++served;
                // A dropped connection counts as wrong too. Of the requests expected to give 200,
                // just those with i % 7 == 0 are events; the others are reads, which don't move
                // the serial and must not be counted as valid.
                if (!res || res->status != expected)
                    ++wrong;
                else if (expected == 200 && i % 7 == 0)
                    ++valid;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0) << "of " << served.load();

    const json state = State();
    EXPECT_EQ(state["serial"], valid.load()) << "every valid event counted once, nothing else";
    EXPECT_EQ(state["windows"].size(), 1u);
    EXPECT_EQ(state["modal"], nullptr);
    // Which thread's move comes last is open, so the position can be checked against the range and
    // no closer.
    const int pos = (*FindWindow(state["windows"], 6025))["slider"]["pos"];
    EXPECT_GE(pos, 0);
    EXPECT_LE(pos, 100);
    // Each event leaves two lines, as in SliderMovesAsTheUserMovesIt: the move with code 4 and its
    // end with code 8.
    EXPECT_EQ(m_journal.Lines().size(), 2u * static_cast<std::size_t>(valid.load())) << "a move and its end per event";
}

TEST_F(DeskUiTest, BusyUiThreadIsAnswered503)
{
    // A second backend over the same dispatcher and session, with a patience of 200 ms. The
    // handler behind button 6060 sleeps for 800 ms, so this one gives up while the fixture's own
    // goes on waiting. Both act on the same desk, so what one starts the other can see.
    DeskUiBackend impatient(*m_dispatcher, *m_session, nullptr, std::chrono::milliseconds(200));
    workstation::server::DeskServer server(impatient, workstation::server::DeskServerOptions{});
    server.Start();
    httplib::Client client("127.0.0.1", server.Port());
    const httplib::Headers headers{{"X-TG-Token", server.Token()}};
    auto busy =
        client.Post("/api/event", headers, json{{"type", "click"}, {"hwnd", Hwnd(6060)}}.dump(), "application/json");
    ASSERT_TRUE(busy);
    // The 503 says that the answer is not ready, not that the event was dropped: the handler is
    // running and will finish.
    EXPECT_EQ(busy->status, 503);
    EXPECT_EQ(json::parse(busy->body)["error"], "the desk is still busy with the event");
    EXPECT_EQ(busy->get_header_value("Content-Type"), "application/json; charset=utf-8");
    // Once the handler is done the desk answers again, the event counted once.
    const json state = State();
    EXPECT_EQ(state["serial"], 1);
    EXPECT_EQ(m_journal.Lines(), std::vector<std::string>{"slow done"});
}

namespace {

// What the page does with an answer (workstation/web/desk-sync.js): a whole one replaces its
// copy; a partial one replaces the parts it carries, puts the windows it names in "window"
// in place of the copy's (each keeping its children), merges the lists it carries, and drops
// the lists the revisions no longer name.
void PatchWindows(json& windows, const json& changed)
{
    for (json& w : windows) {
        // The children are patched first, and then moved over to the new version of their parent.
        // The other way round would also work, but in any order the children must be taken out
        // before w is overwritten.
        PatchWindows(w["children"], changed);
        // The changed windows are keyed by handle as decimal text, like the lists, so the number
        // has to be turned into a string to be found.
        if (const std::string hwnd = std::to_string(w["hwnd"].get<std::uint64_t>()); changed.contains(hwnd)) {
            json children = std::move(w["children"]);
            w = changed[hwnd];
            w["children"] = std::move(children);
        }
    }
}

json MergeAnswer(const json& copy, const json& answer)
{
    // A since of 0 means that the answer builds on nothing the page has, and another desk value
    // means that the copy belongs to a different run. In both cases the answer is whole and no
    // part of the copy may be kept.
    if (answer["since"] == 0 || answer["desk"] != copy["desk"])
        return answer;
    json merged = copy;
    // The parts that come whole are put in place first. A "windows" tree is therefore there before
    // single windows from "window" are patched into it; in the reverse order the tree would
    // overwrite them.
    for (const auto& [key, value] : answer.items())
        if (key != "lists" && key != "window")
            merged[key] = value;
    if (answer.contains("window"))
        PatchWindows(merged["windows"], answer["window"]);
    json lists = json::object();
    if (copy.contains("lists"))
        lists = copy["lists"];
    if (answer.contains("lists"))
        for (auto it = answer["lists"].begin(); it != answer["lists"].end(); ++it)
            lists[it.key()] = it.value();
    // A list whose control is gone is not mentioned in "lists", so it can't be told from one that
    // is unchanged. The revisions settle it: a list stays only while they have an entry "lists:"
    // with its handle.
    json kept = json::object();
    for (auto it = lists.begin(); it != lists.end(); ++it)
        if (answer["revisions"].contains("lists:" + it.key()))
            kept[it.key()] = it.value();
    merged["lists"] = kept;
    return merged;
}

// The state without what differs between any two answers of one moment.
json Comparable(json state)
{
    state.erase("since");
    state.erase("pages");
    // MergeAnswer writes a lists object even if it is empty, while an answer may have none. Both
    // are brought to the same form before they are compared.
    if (!state.contains("lists"))
        state["lists"] = json::object();
    return state;
}

}  // namespace

// Plays the page's part. Each event carries the revision of the copy, the partial answer is merged
// into it, and the result has to equal the full state, read once as the desk remembers it and once
// with every window read again. A change the desk failed to notice would show in the second
// comparison, and a part sent without need in the list of absent ones.
TEST_F(DeskUiTest, PartialAnswersAndThePagesCopyMakeTheWholeState)
{
    const std::string clip = GuidToText(m_clip).ToUtf8();
    const json frame = WindowTreeJson::HandleJson(m_hFrame);
    struct Case {
        json event;
        std::vector<std::string> absent;  // parts the answer must leave out
    };
    // The events run in this order against one desk, and some need an earlier one: markIn needs
    // the viewed clip, answer the box opened by the click, and show the frame hidden by close. The
    // handles are looked up here, before the first event, and stay good because none of the events
    // destroys a window.
    const std::vector<Case> cases = {
        {{{"type", "text"}, {"hwnd", Hwnd(6001)}, {"text", "市政厅"}},
         {"windows", "lists", "log", "storyboard", "messages", "clipAdjust"}},
        {{{"type", "tab"}, {"hwnd", Hwnd(6040)}, {"index", 1}}, {"windows", "lists", "log", "messages"}},
        {{{"type", "row"}, {"hwnd", Hwnd(6017)}, {"row", 1}}, {"windows", "messages", "storyboard"}},
        {{{"type", "time"}, {"hwnd", Hwnd(6024)}, {"seconds", 37230}}, {"windows", "lists", "log"}},
        {{{"type", "slider"}, {"hwnd", Hwnd(6026)}, {"pos", 620}}, {"windows", "lists", "messages"}},
        {{{"type", "view"}, {"clip", clip}}, {"lists", "log", "windows"}},
        {{{"type", "adjust"}, {"action", "markIn"}}, {"lists", "windows"}},
        {{{"type", "drop"}, {"clip", clip}}, {"lists", "log"}},
        {{{"type", "storyboard"}, {"action", "openFrame"}}, {"lists", "log", "clipAdjust"}},
        {{{"type", "click"}, {"hwnd", Hwnd(6018)}}, {"lists", "log", "storyboard"}},
        {{{"type", "answer"}}, {"lists", "log", "storyboard"}},
        {{{"type", "standard"}, {"value", 0x400}}, {"lists", "storyboard"}},
        {{{"type", "language"}, {"value", "en"}}, {"lists", "log"}},
        // The frame's children are hidden and shown with it, untouched themselves.
        {{{"type", "close"}, {"hwnd", frame}}, {"windows", "lists", "log"}},
        {{{"type", "show"}, {"hwnd", frame}}, {"windows", "lists", "log"}},
        {{{"type", "frame"}, {"action", "maximize"}, {"hwnd", frame}, {"width", 1000}, {"height", 700}},
         {"windows", "lists", "log"}},
    };
    json copy = State();
    for (const Case& c : cases) {
        json event = c.event;
        // The revision of the merged copy, not of a fresh state, so a mistake in one merge is
        // carried on to the next case and not hidden.
        event["since"] = copy["revision"];
        const Answer answer = Post(event);
        ASSERT_EQ(answer.status, 200) << event.dump() << " " << answer.body;
        EXPECT_EQ(answer.body["since"], copy["revision"]) << event.dump();
        for (const std::string& part : c.absent)
            EXPECT_FALSE(answer.body.contains(part)) << part << " came with " << event.dump();
        copy = MergeAnswer(copy, answer.body);
        EXPECT_EQ(Comparable(copy), Comparable(State())) << "after " << event.dump();
        // The desk reads again only the windows it takes to have changed: what it would read
        // of every window afresh is the same.
        EXPECT_EQ(Comparable(copy), Comparable(StateReadAfresh())) << "after " << event.dump();
    }
    // Each of the 16 events was counted once; the many reads in between added nothing.
    EXPECT_EQ(copy["serial"], cases.size());
}

// An event may say what the page had before it: "loaded" for the clip, "was" for the box's text
// and "desk" for the run. If one of them no longer fits, the event is refused with 409, "stale"
// and the state, and nothing is typed. This keeps a page that is behind from writing over another
// page's work.
TEST_F(DeskUiTest, EventsMadeAgainstAnotherClipOrChangedTextAreRefusedWithTheState)
{
    const std::string clip = GuidToText(m_clip).ToUtf8();
    const std::string other = GuidToText(testhost::MakeGuid(99)).ToUtf8();
    // The drop makes this the frame's current clip, against which "loaded" is compared in the
    // cases below.
    ASSERT_EQ(Post({{"type", "drop"}, {"clip", clip}}).status, 200);
    ASSERT_EQ(Post({{"type", "text"}, {"hwnd", Hwnd(6001)}, {"text", "甲页的标题"}}).status, 200);
    const std::string desk = State()["desk"];
    struct Case {
        json event;
        int status;
    };
    const json box = Hwnd(6001);
    std::string lowerClip = clip;
    // The parameter is an unsigned char because std::tolower is undefined for negative values
    // other than EOF, which a plain char may hold.
    std::transform(lowerClip.begin(), lowerClip.end(), lowerClip.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The refusals come first, as each expects the box to hold the first text still. The fifth
    // case then changes it, and the sixth gives that new text as its "was", so the two can't be
    // swapped.
    const std::vector<Case> cases = {
        {{{"loaded", other}, {"was", "甲页的标题"}}, 409},  // the page showed another clip
        {{{"loaded", ""}, {"was", "甲页的标题"}}, 409},     // the page showed none
        {{{"loaded", clip}, {"was", ""}}, 409},             // the box changed since the typing began
        {{{"loaded", clip}, {"was", "甲页的标题"}, {"desk", "0123456789abcdef"}}, 409},  // another run of tgedit
        {{{"loaded", clip}, {"was", "甲页的标题"}, {"desk", desk}}, 200},
        {{{"loaded", lowerClip}, {"was", "乙页的标题"}}, 200},  // the same clip, as a page may write it
    };
    for (const Case& c : cases) {
        json event = c.event;
        // Adds the same typing to each case, so the cases differ just in what the page claims to
        // have seen.
        event.update({{"type", "text"}, {"hwnd", box}, {"text", "乙页的标题"}});
        const Answer answer = Post(event);
        EXPECT_EQ(answer.status, c.status) << event.dump() << " " << answer.body;
        if (c.status == 409) {
            EXPECT_EQ(answer.body["stale"], true);
            EXPECT_FALSE(answer.body["error"].get<std::string>().empty());
            EXPECT_EQ((*FindWindow(answer.body["state"]["windows"], 6001))["text"], "甲页的标题")
                << "the refusal carries the state to redraw from, the box unchanged";
        }
    }
    EXPECT_EQ((*FindWindow(State()["windows"], 6001))["text"], "乙页的标题");
    // A drop made while the page showed another clip is refused as well.
    EXPECT_EQ(Post({{"type", "drop"}, {"clip", clip}, {"loaded", other}}).status, 409);
    EXPECT_EQ(Post({{"type", "drop"}, {"clip", clip}, {"loaded", clip}}).status, 200);
}

// One page waits on a long poll while a second one arrives and types. The waiting page has to be
// woken before its time is up and be given just the box that changed, with both pages in the
// count.
TEST_F(DeskUiTest, AWaitingPageHearsOfAnotherPagesChangeAndBothAreCounted)
{
    const json before = State();
    auto answer = LongPoll("pageA", before["desk"], before["revision"]);
    // The other page is counted once it asks; then it types.
    auto seen = m_client->Get("/api/state?page=pageB", {{"X-TG-Token", m_server->Token()}});
    ASSERT_TRUE(seen);
    ASSERT_EQ(Post({{"type", "text"}, {"hwnd", Hwnd(6001)}, {"text", "乙页"}}).status, 200);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the waiting page is answered when the desk changes";
    json got = answer.get();
    // The arrival of the second page changes the page count and may end the wait without a new
    // revision. Which comes first depends on the threads, so the test allows for both and asks
    // again from the revision it got. By then the typing is done, so the second request has
    // something to answer with.
    if (got["revision"] == before["revision"]) {
        // It was answered for the second page's arrival first; the change comes next.
        const std::string next = "/api/state?page=pageA&desk=" + before["desk"].get<std::string>() +
                                 "&since=" + std::to_string(got["revision"].get<std::uint64_t>()) + "&wait=1";
        auto res = m_client->Get(next, {{"X-TG-Token", m_server->Token()}});
        ASSERT_TRUE(res);
        got = json::parse(res->body);
    }
    EXPECT_GT(got["revision"], before["revision"]);
    ASSERT_TRUE(got.contains("window")) << got.dump();
    EXPECT_EQ(got["window"].size(), 1u) << "only the box that changed comes: " << got["window"].dump();
    // value() gives a null in place of a missing handle, so a wrong window makes the comparison
    // fail and doesn't throw.
    EXPECT_EQ(got["window"].value(std::to_string(Hwnd(6001).get<std::uint64_t>()), json())["text"], "乙页");
    EXPECT_EQ(got["pages"], 2);
    EXPECT_FALSE(got.contains("lists")) << "only what changed comes";
    EXPECT_FALSE(got.contains("windows")) << "no window was made or destroyed";
}

// A page gets the result of its own event in that event's answer, so its waiting request need not
// be woken for it. The first half measures that the wait runs its full time after the page's own
// typing; the second half that typing by another page ends it early.
TEST_F(DeskUiTest, APagesOwnEventDoesNotEndItsWaitOnlyAnotherChangeDoes)
{
    // Short enough for the test to sit through one whole wait, yet long enough to tell a wait that
    // ran to its end from one that was cut short.
    m_backend->SetLongPollWait(std::chrono::milliseconds(1500));
    const json before = State();
    const std::string desk = before["desk"];
    // Counted first, so that their arrival wakes no one.
    ASSERT_TRUE(m_client->Get("/api/state?page=pageB", {{"X-TG-Token", m_server->Token()}}));
    const json box = Hwnd(6001);
    ASSERT_TRUE(m_client->Get("/api/state?page=pageA", {{"X-TG-Token", m_server->Token()}}));
    // The clock is read before the request is sent, so the time measured includes the whole wait
    // and can't come out shorter than it by the request's own delay.
    const auto asked = std::chrono::steady_clock::now();
    auto answer = LongPoll("pageA", desk, before["revision"]);
    // The page's name in the event is what ties it to the waiting request; the same typing sent as
    // pageB below wakes it.
    const Answer own = Post({{"type", "text"}, {"hwnd", box}, {"text", "甲页"}, {"desk", desk}, {"page", "pageA"}});
    ASSERT_EQ(own.status, 200);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const json got = answer.get();
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1500))
        << "the page's own typing came back in its event's answer; its wait ran to the end";
    EXPECT_EQ(got["revision"], own.body["revision"]);
    EXPECT_EQ(got["window"].value(std::to_string(box.get<std::uint64_t>()), json())["text"], "甲页")
        << "what the wait answers still covers everything since the revision it asked from";

    // Another page's change ends the wait at once.
    m_backend->SetLongPollWait(std::chrono::seconds(10));
    auto second = LongPoll("pageA", desk, got["revision"]);
    ASSERT_EQ(Post({{"type", "text"}, {"hwnd", box}, {"text", "乙页"}, {"desk", desk}, {"page", "pageB"}}).status, 200);
    ASSERT_EQ(second.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(second.get()["window"].value(std::to_string(box.get<std::uint64_t>()), json())["text"], "乙页");
}
