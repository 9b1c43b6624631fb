// A sequence of page events, each through the schema check and then into the desk session over
// real framework windows (a frame with a button, text boxes, a slider, a tab strip and a log
// list), as the UI thread takes them:
//  - nothing crashes, whatever the order;
//  - an event the session refuses leaves the desk exactly as it was (the whole state), with a
//    status that is an error;
//  - an event it takes raises the serial by one and, once its action ran, the state writes out
//    as JSON.
// Input: one event per line (JSON). A "hwnd" from 0 to 63 stands for the window at that place
// in the current state's window list, so events reach the windows the desk shows.
//
// Built with TG_FUZZ_LIBRARY_FAULTS (fuzz_deskevents_faults), the desk asks a real SQLite
// library for the clips it drops, and the input fails it for real: a line {"fault": true} takes
// the library's clip table away through a second connection, so every read of a clip fails in
// the store as a library that cannot be read does, and {"fault": false} gives it back. A "clip"
// from 0 to 63 stands for a clip of the library (one past the last: a GUID it does not hold).
// Then also:
//  - no library failure escapes the session; a drop while the library fails is refused with
//    the library's reason and leaves the desk as it was.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzInput.h"
#include "host/KXListCtrl.h"
#include "host/KXTabCtrlWnd.h"
#include "logkeeper/Timecode.h"
#include "platform/AfxControls.h"
#include "platform/CFrameWnd.h"
#include "platform/MessageQueue.h"
#include "testhost/RecordingHost.h"
#include "workstation/desk/DeskHost.h"
#include "workstation/desk/DeskHostControls.h"
#include "workstation/desk/DeskSession.h"
#include "workstation/server/DeskEventSchema.h"

#ifdef TG_FUZZ_LIBRARY_FAULTS
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryClipStore.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#endif

namespace {

using nlohmann::json;
using workstation::desk::DeskSession;
using workstation::server::DeskEvent;
using workstation::server::EventResult;

void Check(bool ok, const char* what, const std::string& detail)
{
    if (!ok)
        tgfuzz::Fail(what, CString::FromUtf8(detail));
}

class CFuzzDeskFrame : public CFrameWnd {
public:
    void Build()
    {
        Create(nullptr, u"desk", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 400));
        m_button.Create(u"保存", WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 80, 34), this, 6018);
        m_edit.Create(WS_VISIBLE | WS_BORDER, CRect(10, 40, 200, 60), this, 6001);
        m_readOnly.Create(WS_VISIBLE | WS_BORDER | ES_READONLY | ES_MULTILINE, CRect(10, 70, 200, 90), this, 6005);
        m_slider.Create(WS_VISIBLE, CRect(10, 100, 210, 120), this, 6025);
        m_slider.SetRange(0, 100);
        m_disabled.Create(u"禁用", WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, CRect(90, 130, 160, 150), this, 6031);
        m_tab.Create(u"", WS_CHILD | WS_VISIBLE, CRect(220, 100, 480, 200), this, 6040, 1);
        m_tab.InsertItem(0, u"通稿基本信息");
        m_tab.InsertItem(1, u"场记和同期声");
        m_list.Create(CRect(10, 200, 210, 300), WS_CHILD | WS_VISIBLE, this, 6017);
        m_list.InsertColumn(0, u"入点", 105, 1);
        m_list.InsertColumn(1, u"出点", 105, 1);
        for (int row = 0; row < 2; ++row) {
            CString in, out;
            FramesToTimecode(KX_VIDEOSTANDARD_PAL_25_1, 25 * (row + 1), in);
            FramesToTimecode(KX_VIDEOSTANDARD_PAL_25_1, 100 * (row + 1), out);
            m_list.InsertItem(row, CString::FromUtf8(std::to_string(row + 1)), 1, 1);
            m_list.SetItemText(row, 0, in, 1);
            m_list.SetItemText(row, 1, out, 1);
        }
    }

private:
    CButton m_button, m_disabled;
    CEdit m_edit, m_readOnly;
    CSliderCtrl m_slider;
    ns_KXExWndCtrl::CKXTabCtrlWnd m_tab;
    ns_KXExWndCtrl::CKXListCtrl m_list;
};

void CollectHandles(const json& windows, std::vector<json>& handles)
{
    if (!windows.is_array())
        return;
    for (const json& w : windows) {
        if (w.contains("hwnd"))
            handles.push_back(w["hwnd"]);
        if (w.contains("children"))
            CollectHandles(w["children"], handles);
    }
}

std::string Dump(const json& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The whole desk state, as a page that knows nothing yet would receive it. The text is compared
// as it stands: the session writes the same state as the same text.
// The frame as the edit window; no library, no clip adjust window, no storyboard.
class FuzzDeskHost : public workstation::desk::DeskHost {
public:
    explicit FuzzDeskHost(HWND hEditWnd) : m_hEditWnd(hEditWnd) {}
    HWND EditWindow() override { return m_hEditWnd; }
    HWND LogWindow() override { return nullptr; }
    CTGClipAdjust* ClipAdjust() override { return nullptr; }
    workstation::desk::DeskStoryBoardPort* StoryBoard() override { return nullptr; }
    NLE_KXIMPORTCLASS::CKXNleClip* FetchClip(const GUID&) override { return nullptr; }
    const NLE_KXIMPORTCLASS::CKXNleClip* CurrentClip() override { return nullptr; }

private:
    HWND m_hEditWnd;
};

#ifdef TG_FUZZ_LIBRARY_FAULTS
// A library of the demo clips in a folder of its own, made once for the whole run.
class FuzzLibrary {
public:
    FuzzLibrary()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "tg-fuzz-library-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            tgfuzz::Fail("no folder for the library", CString());
        m_path = std::filesystem::path(folder) / "lib.db";
        m_store = std::make_unique<workstation::library::SqliteLibraryStore>(
            m_path, workstation::library::PlaceholderDemoClips);
        m_raw = std::make_unique<workstation::library::SqliteDb>(m_path,
                                                                 workstation::library::SqliteDb::Mode::openExisting);
        for (const workstation::library::ClipInfo& clip : m_store->ListClips())
            m_guids.push_back(clip.guid);
    }

    workstation::library::LibraryStore& Store() { return *m_store; }
    bool Failing() const { return m_bFailing; }

    void Fail(bool on)
    {
        if (on == m_bFailing)
            return;
        m_raw->ExecConstant(on ? "ALTER TABLE clip RENAME TO clip_away" : "ALTER TABLE clip_away RENAME TO clip");
        m_bFailing = on;
    }

    // A clip of the library by its place; one past the last is a GUID it does not hold.
    std::string Guid(std::size_t place) const
    {
        const std::size_t at = place % (m_guids.size() + 1);
        return at < m_guids.size() ? m_guids[at] : "00000000-0000-0000-0000-000000000001";
    }

private:
    std::filesystem::path m_path;
    std::unique_ptr<workstation::library::SqliteLibraryStore> m_store;
    std::unique_ptr<workstation::library::SqliteDb> m_raw;
    std::vector<std::string> m_guids;
    bool m_bFailing = false;
};

FuzzLibrary& Library()
{
    static FuzzLibrary library;
    return library;
}

// The frame's host with the library's clips behind its drops.
class FuzzLibraryHost : public FuzzDeskHost {
public:
    using FuzzDeskHost::FuzzDeskHost;
    std::optional<KX_VIDEO_STANDARD> ClipStandard(const GUID& guid) override
    {
        const auto clip = Library().Store().GetClip(workstation::library::LibraryClipStore::GuidText(guid));
        if (!clip)
            return std::nullopt;
        return static_cast<KX_VIDEO_STANDARD>(clip->videoStandard);
    }
};
using FuzzHost = FuzzLibraryHost;

// A line that fails the library or mends it; false for an event.
bool TakeFault(const json& body)
{
    if (!body.is_object() || !body.contains("fault") || !body["fault"].is_boolean())
        return false;
    Library().Fail(body["fault"].get<bool>());
    return true;
}

void PlaceClip(json& body)
{
    if (body.is_object() && body.contains("clip") && body["clip"].is_number_unsigned() && body["clip"] < 64)
        body["clip"] = Library().Guid(body["clip"].get<std::size_t>());
}

// A library that cannot be read is never taken for one without the clip, and its failure is
// answered as the server's.
void CheckLibraryRefusal(const json& body, const EventResult& refusal)
{
    const bool failure = refusal.body.is_object() && refusal.body.contains("libraryFailure");
    if (failure)
        Check(refusal.status == 500 || refusal.status == 503, "a library failure answered as the user's", Dump(body));
    const bool drop = body.is_object() && body.value("type", json()) == "drop";
    if (!Library().Failing() || !drop)
        return;
    const std::string error = refusal.body.is_object() ? refusal.body.value("error", "") : "";
    Check(error.find("in the library") == std::string::npos, "a clip of a failing library called missing", Dump(body));
}

void CheckNoActionWhileFailing(const json& body, const DeskEvent& event)
{
    if (Library().Failing() && std::holds_alternative<workstation::server::events::Drop>(event.input))
        Check(false, "a drop went ahead while the library could not be read", Dump(body));
}
#else
using FuzzHost = FuzzDeskHost;
bool TakeFault(const json&)
{
    return false;
}
void PlaceClip(json&) {}
void CheckLibraryRefusal(const json&, const EventResult&) {}
void CheckNoActionWhileFailing(const json&, const DeskEvent&) {}
#endif

std::string WholeState(DeskSession& session)
{
    return session.Answer(0);
}

// The windows the state lists, in its order.
std::vector<json> Handles(const std::string& state)
{
    std::vector<json> handles;
    CollectHandles(json::parse(state)["windows"], handles);
    return handles;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static testhost::RecordingHost host;
    AfxClearMessageQueue();
    CFuzzDeskFrame frame;
    frame.Build();
    {
        FuzzHost deskHost(frame.m_hWnd);
        DeskSession session(deskHost);
        workstation::desk::AddHostControlKinds(session.Tree());
        const std::string input(reinterpret_cast<const char*>(data), size);
        std::size_t start = 0;
        for (int events = 0; start < input.size() && events < 32; ++events) {
            const std::size_t end = std::min(input.find('\n', start), input.size());
            const std::string line = input.substr(start, end - start);
            start = end + 1;
            json body = json::parse(line, nullptr, false);
            if (body.is_discarded() || TakeFault(body))
                continue;
            PlaceClip(body);
            const std::string before = WholeState(session);
            const std::uint64_t serial = session.Serial();
            if (body.is_object() && body.contains("hwnd") && body["hwnd"].is_number_unsigned() && body["hwnd"] < 64) {
                const std::vector<json> handles = Handles(before);
                if (!handles.empty())
                    body["hwnd"] = handles[body["hwnd"].get<std::size_t>() % handles.size()];
            }
            const auto checked = workstation::server::ValidateDeskEvent(body);
            const auto* event = std::get_if<DeskEvent>(&checked);
            if (!event)
                continue;
            DeskSession::Verdict verdict = session.Check(*event);
            if (const auto* refusal = std::get_if<EventResult>(&verdict)) {
                Check(refusal->status >= 400, "a refusal that is no error", Dump(body));
                Check(WholeState(session) == before, "a refused event changed the desk", Dump(body));
                CheckLibraryRefusal(body, *refusal);
                continue;
            }
            CheckNoActionWhileFailing(body, *event);
            Check(session.Serial() == serial + 1, "a taken event did not count", Dump(body));
            std::get<DeskSession::Action>(verdict)();
            AfxPumpWaitingMessages();
            const std::string after = WholeState(session);
            Check(json::accept(after), "the state is not JSON", after);
        }
    }
    if (::IsWindow(frame.m_hWnd))
        frame.DestroyWindow();
    AfxClearMessageQueue();
    // Each input starts on a library that can be read.
    TakeFault(json{{"fault", false}});
    return 0;
}
