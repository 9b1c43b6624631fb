// The desk works in the standard of the clip it drops on the edit window, as an editor does in
// the clip it opens: the real edit window, linked in, on the desk's UI thread and spoken to
// through the real server. The module reads every stored point and writes every marked one
// under the host's current standard, so the drop must set it before the module reads the log.

#include "workstation/DeskOnUiThread.h"

#include "editwnd/TGEditWindow.h"
#include "host/KXCommonFun.h"
#include "host/KXHostCall.h"
#include "logkeeper/LogKeeperDlg.h"
#include "logkeeper/LogString.h"
#include "logkeeper/Timecode.h"
#include "platform/AfxExtension.h"
#include "testhost/RecordingHost.h"
#include "tonggao/DateTimeText.h"
#include "workstation/desk/DeskHostControls.h"
#include "workstation/desk/DeskStoryBoard.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The module's entry point and resource record, linked in from tg_editwnd.
extern "C" BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);
extern "C" const AFX_MODULE_RESOURCES* AfxGetModuleResources();

using nlohmann::json;
using namespace workstation;
using namespace workstation::desk;

namespace {

// The standard the host was in each time the module read a clip's stored log; every call goes
// on to the recording host.
class LogReadWitness : public IKXHostCallHook {
public:
    explicit LogReadWitness(IKXHostCallHook* pNext) : m_pNext(pNext) {}

    HRESULT OnHostCall(const SKXHostCall& call) override
    {
        if (call.enumCall == KXCALL_GETATTRIBUTE && call.strKey == CString(KXLOG_ATTRIBUTE_KEY)) {
            std::lock_guard lock(m_mutex);
            m_reads.push_back(NLE_KXCOMMONFUN::g_enumVideoStandard);
        }
        return m_pNext ? m_pNext->OnHostCall(call) : S_OK;
    }
    std::vector<KX_VIDEO_STANDARD> Reads() const
    {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }

private:
    IKXHostCallHook* m_pNext;
    mutable std::mutex m_mutex;
    std::vector<KX_VIDEO_STANDARD> m_reads;
};

// A stored log of one entry, its points written as labels under the clip's own standard.
CString StoredLog(KX_VIDEO_STANDARD standard, int in, int out)
{
    CLogDataArray entries;
    SLOGDATA entry;
    entry.nInPoint = in;
    entry.nOutPoint = out;
    entry.strSoundBite = u"同期声";
    entries.Add(entry);
    return FormatLogString(entries, standard);
}

std::string Label(KX_VIDEO_STANDARD standard, int frames)
{
    CString text;
    FramesToTimecode(standard, static_cast<unsigned>(frames), text);
    return text.ToUtf8();
}

const json* FindWindow(const json& windows, int id)
{
    for (const json& w : windows) {
        if (w["id"] == id)
            return &w;
        if (const json* found = FindWindow(w["children"], id))
            return found;
    }
    return nullptr;
}

const json* FindKind(const json& windows, const std::string& kind)
{
    for (const json& w : windows) {
        if (w["kind"] == kind)
            return &w;
        if (const json* found = FindKind(w["children"], kind))
            return found;
    }
    return nullptr;
}

class DeskClipStandardTest : public test::DeskOnUiThread {
protected:
    void SetUp() override
    {
        m_hModule = AfxRegisterModule(u"tgedit-in-process", AfxGetModuleResources());
        ASSERT_TRUE(DllMain(m_hModule, DLL_PROCESS_ATTACH, nullptr));
        m_witness = std::make_unique<LogReadWitness>(KXSetHostCallHook(nullptr));
        KXSetHostCallHook(m_witness.get());
        StartDesk(nullptr, std::chrono::seconds(10));
    }

    void TearDown() override
    {
        DeskOnUiThread::TearDown();
        KXSetHostCallHook(&m_host);
        DllMain(m_hModule, DLL_PROCESS_DETACH, nullptr);
        AfxUnregisterModule(m_hModule);
    }

    void MakeWindows(DeskSession& session, const std::function<void()>& runDesk) override
    {
        DeskStoryBoard storyBoard;
        storyBoard.Act(workstation::server::events::StoryBoard::Action::OpenFrame);
        storyBoard.Act(workstation::server::events::StoryBoard::Action::CreateBoard);
        m_deskHost.storyBoard = &storyBoard;
        CTGEditWindow wnd;
        ASSERT_TRUE(wnd.Create(u"通稿编辑", CRect(40, 30, 840, 630), nullptr));
        wnd.SetClipAdjustWnd(m_pClipAdjust);
        AddHostControlKinds(session.Tree());
        m_deskHost.editWindow = wnd.m_hWnd;
        m_deskHost.logWindow = wnd.m_hWnd;
        m_deskHost.currentClip = [&wnd]() -> const NLE_KXIMPORTCLASS::CKXNleClip* { return wnd.GetCurClip(); };
        runDesk();
    }

    GUID AddClip(std::uint32_t n, KX_VIDEO_STANDARD standard, const CString& log = CString())
    {
        testhost::ClipSpec clip;
        clip.guid = testhost::MakeGuid(n);
        clip.name = CString::FromUtf8("clip " + std::to_string(n));
        clip.length = 4000;
        clip.standard = standard;
        if (!log.IsEmpty())
            clip.attributes[KXLOG_ATTRIBUTE_KEY] = log;
        return m_host.AddClip(clip);
    }

    struct Answer {
        int status;
        json body;
    };
    Answer Post(const json& event)
    {
        auto res = m_client->Post("/api/event", {{"X-TG-Token", m_server->Token()}}, event.dump(), "application/json");
        EXPECT_TRUE(res);
        if (!res)
            return {0, nullptr};
        return {res->status, json::parse(res->body)};
    }
    json State()
    {
        auto res = m_client->Get("/api/state", {{"X-TG-Token", m_server->Token()}});
        EXPECT_TRUE(res && res->status == 200);
        return res ? json::parse(res->body) : json();
    }
    json Hwnd(const json& state, int id)
    {
        const json* w = FindWindow(state["windows"], id);
        EXPECT_TRUE(w) << "no window " << id;
        return w ? (*w)["hwnd"] : json(0);
    }
    json LogRows(const json& state)
    {
        return state["lists"][std::to_string(Hwnd(state, 6017).get<std::uint64_t>())]["rows"];
    }

    HINSTANCE m_hModule = nullptr;
    std::unique_ptr<LogReadWitness> m_witness;
};

// Clips of each family dropped one after the other while the host starts in PAL: each drop
// reads the clip's stored log under the clip's own standard, so its rows show the stored labels
// and the points count the clip's frames. A clip of no known standard leaves the standard as
// it was.
TEST_F(DeskClipStandardTest, ADropSetsTheClipsStandardBeforeTheModuleReadsItsLog)
{
    struct Case {
        KX_VIDEO_STANDARD clip;
        KX_VIDEO_STANDARD expected;  // the host's standard after the drop
        int in;
        int out;
    };
    const Case cases[] = {
        {KX_VIDEOSTANDARD_NTSC_2997DF_1, KX_VIDEOSTANDARD_NTSC_2997DF_1, 1799, 1802},
        {KX_VIDEOSTANDARD_PAL_25_1, KX_VIDEOSTANDARD_PAL_25_1, 38, 41},
        {KX_VIDEOSTANDARD_NTSC_5994DF_1, KX_VIDEOSTANDARD_NTSC_5994DF_1, 3599, 3602},
        {KX_VIDEOSTANDARD_FILM_24_2, KX_VIDEOSTANDARD_FILM_24_2, 1439, 1442},
        {KX_VIDEOSTANDARD_NTSC_30_3, KX_VIDEOSTANDARD_NTSC_30_3, 1799, 1802},
        {KX_VIDEOSTANDARD_PAL_50_1, KX_VIDEOSTANDARD_PAL_50_1, 2999, 3002},
        // Stored under 50: with no standard of its own the clip is read in the current one.
        {static_cast<KX_VIDEO_STANDARD>(0), KX_VIDEOSTANDARD_PAL_50_1, 2999, 3002},
    };
    ASSERT_EQ(NLE_KXCOMMONFUN::g_enumVideoStandard, KX_VIDEOSTANDARD_PAL_25_1);
    std::uint32_t n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE("clip standard " + std::to_string(c.clip));
        const KX_VIDEO_STANDARD written = c.clip == 0 ? c.expected : c.clip;
        const GUID guid = AddClip(n++, c.clip, StoredLog(written, c.in, c.out));
        const std::size_t readsBefore = m_witness->Reads().size();
        const Answer dropped = Post({{"type", "drop"}, {"clip", GuidToText(guid).ToUtf8()}});
        ASSERT_EQ(dropped.status, 200) << dropped.body;

        const std::vector<KX_VIDEO_STANDARD> reads = m_witness->Reads();
        ASSERT_EQ(reads.size(), readsBefore + 1) << "the module reads the log once a drop";
        EXPECT_EQ(reads.back(), c.expected) << "the standard the module read the log under";
        EXPECT_EQ(NLE_KXCOMMONFUN::g_enumVideoStandard, c.expected);

        const json state = State();
        EXPECT_EQ(state["videoStandard"], c.expected);
        EXPECT_EQ(state["clipStandard"], c.clip);
        EXPECT_EQ(state["clip"], GuidToText(guid).ToUtf8());
        EXPECT_EQ(state["log"], (json{{{"in", c.in}, {"out", c.out}, {"selected", true}}}));
        EXPECT_EQ(LogRows(state)[0]["texts"], (json{Label(written, c.in), Label(written, c.out)}));
    }
}

// The reported case: the host at 25, a 29.97 drop-frame clip dropped, its frame 1799 marked in
// and three frames on marked out, the entry added and saved. The row and the stored log carry
// the clip's own labels of those frames, not frame 1799 counted at 25 (00:01:11:24).
TEST_F(DeskClipStandardTest, PointsMarkedOnADroppedClipAreAddedAndSavedAsItsOwnFrames)
{
    constexpr KX_VIDEO_STANDARD kDrop = KX_VIDEOSTANDARD_NTSC_2997DF_1;
    ASSERT_EQ(Post({{"type", "standard"}, {"value", KX_VIDEOSTANDARD_PAL_25_1}}).status, 200);
    const GUID guid = AddClip(20, kDrop);
    const std::string clip = GuidToText(guid).ToUtf8();
    ASSERT_EQ(Post({{"type", "view"}, {"clip", clip}}).status, 200);
    ASSERT_EQ(Post({{"type", "drop"}, {"clip", clip}}).status, 200);
    ASSERT_EQ(Post({{"type", "adjust"}, {"action", "seek"}, {"frame", 1799}}).status, 200);
    const Answer in = Post({{"type", "adjust"}, {"action", "markIn"}});
    ASSERT_EQ(in.status, 200);
    EXPECT_EQ(in.body["clipAdjust"]["inText"], "00:00:59;29");
    ASSERT_EQ(Post({{"type", "adjust"}, {"action", "step"}, {"frames", 3}}).status, 200);
    ASSERT_EQ(Post({{"type", "adjust"}, {"action", "markOut"}}).status, 200);

    json state = State();
    const json* tab = FindKind(state["windows"], "tab");
    ASSERT_TRUE(tab);
    ASSERT_EQ(Post({{"type", "tab"}, {"hwnd", (*tab)["hwnd"]}, {"index", 1}}).status, 200);
    state = State();
    const Answer added = Post({{"type", "click"}, {"hwnd", Hwnd(state, IDC_BTN_ADD)}});
    ASSERT_EQ(added.status, 200) << added.body;
    state = State();
    ASSERT_EQ(LogRows(state).size(), 1u);
    EXPECT_EQ(LogRows(state)[0]["texts"], (json{"00:00:59;29", "00:01:00;04"}));
    ASSERT_EQ(state["log"].size(), 1u);
    EXPECT_EQ(state["log"][0]["in"], 1799);
    EXPECT_EQ(state["log"][0]["out"], 1802);

    const Answer saved = Post({{"type", "click"}, {"hwnd", Hwnd(state, IDC_TGEDIT_BTN_SAVE)}});
    ASSERT_EQ(saved.status, 200) << saved.body;
    ASSERT_EQ(saved.body["modal"]["text"], "保存成功");
    ASSERT_EQ(Post({{"type", "answer"}}).status, 200);

    const std::optional<CString> stored = m_host.StoredAttribute(guid, KXLOG_ATTRIBUTE_KEY);
    ASSERT_TRUE(stored);
    CStringArray strings;
    CLogDataArray entries;
    ASSERT_EQ(ParseLogString(*stored, kDrop, strings, entries), 1);
    EXPECT_EQ(strings[0].ToUtf8(), "00:00:59;29");
    EXPECT_EQ(strings[1].ToUtf8(), "00:01:00;04");
    EXPECT_EQ(entries[0].nInPoint, 1799);
    EXPECT_EQ(entries[0].nOutPoint, 1802);
}

}  // namespace

namespace {

// A storyboard record counts its clip's frames: it reads in the clip's standard even when the
// user has since chosen another one for the desk.
TEST_F(DeskClipStandardTest, StoryboardRecordsReadInTheirClipsStandard)
{
    constexpr KX_VIDEO_STANDARD kDrop = KX_VIDEOSTANDARD_NTSC_2997DF_1;
    const GUID guid = AddClip(30, kDrop, StoredLog(kDrop, 1799, 1802));
    ASSERT_EQ(Post({{"type", "drop"}, {"clip", GuidToText(guid).ToUtf8()}}).status, 200);
    ASSERT_EQ(Post({{"type", "standard"}, {"value", KX_VIDEOSTANDARD_PAL_25_1}}).status, 200);
    json state = State();
    const json* tab = FindKind(state["windows"], "tab");
    ASSERT_TRUE(tab);
    ASSERT_EQ(Post({{"type", "tab"}, {"hwnd", (*tab)["hwnd"]}, {"index", 1}}).status, 200);
    state = State();
    const Answer added = Post({{"type", "click"}, {"hwnd", Hwnd(state, IDC_BTN_ADDTOSTORYBOARD)}});
    ASSERT_EQ(added.status, 200) << added.body;
    const json records = State()["storyboard"]["records"];
    ASSERT_EQ(records.size(), 1u) << records;
    EXPECT_EQ(records[0]["in"], 1799);
    EXPECT_EQ(records[0]["inText"], "00:00:59;29");
    EXPECT_EQ(records[0]["outText"], "00:01:00;04");
}

}  // namespace
