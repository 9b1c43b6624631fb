#pragma once
// The desk on the UI thread: what the page sees (Answer) and what it may do (Check). Everything
// here runs on the UI thread only; DeskUiBackend brings the server's requests to it.
//
// The state the page draws, as JSON text (every answer of /api/state and /api/event):
//   "desk"       this run of tgedit: a new value after a restart, so a page knows its desk is
//                new and that nothing it had drawn is there any more
//   "serial"     how many events were taken
//   "revision"   the desk's revision: every part below has its own, the highest is this
//   "since"      the revision the answer was made against: 0 for the whole state, else only
//                the parts changed after it are in the answer and the page keeps the others
//   "revisions"  {part: revision} of every part there is; a part the page holds that is not
//                named here is gone (a list of a window that was destroyed)
//   "language", "videoStandard" (the host's current standard, under which the module reads and
//   writes every log point), "clip" (the edit window's clip, GUID text or null), "clipStandard"
//   (that clip's own standard, or null), "pages" (how many pages are connected): small, in
//   every answer
//   the parts: "windows" (the window tree without the lists' rows), "lists" {hwnd: {"columns",
//   "rows", "sel"}} (one part per list), "modal", "clipAdjust", "log", "storyboard", "messages",
//   "library" (the other workstations: DeskLibraryPresence.h)
//
// An event may name what it was made against (DeskEventSchema): "since" (the revision the page
// had drawn; the answer then holds only what changed after it), "loaded" (the clip the page
// showed in the edit window, "" for none) and, for typing, "was" (the box's text the typing
// started from). An event on the edit window made against another clip, or typing into a box
// whose text changed since, is refused 409 with {"error", "stale": true, "state"}, the state
// being the answer since the event's revision, so the page redraws from it at once.
//
// An event is first checked against the windows as they are: a window that does not exist is
// 404, one of the wrong kind or one a user could not reach now (hidden, disabled, behind a
// modal dialog or an open message box) is 409. A checked event gives the action that carries
// it out as a user's input would; it runs as a message of its own, so an action that opens a
// modal loop leaves the desk answering.

#include "host/KXMessageBox.h"
#include "host/TGClipAdjust.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/desk/DeskStateParts.h"
#include "workstation/desk/WindowTreeJson.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace workstation {

// The host's storyboard frame as the desk drives and shows it.
class DeskStoryBoardPort {
public:
    virtual ~DeskStoryBoardPort() = default;
    // {"frame":bool, "board":bool, "records":[...]}
    virtual nlohmann::json State() = 0;
    // openFrame, closeFrame, createBoard, removeBoard; an error when the action does not apply.
    virtual std::optional<EventResult> Act(const std::string& action) = 0;
    // The frame's window, which the window list leaves out; null when there is none.
    virtual HWND FrameWindow() = 0;
    // Differs from the last value whenever State may have changed.
    virtual std::uint64_t Revision() = 0;
};

// Finds a clip of the library: its object from the host clip service, or null.
using DeskClipFetcher = std::function<NLE_KXIMPORTCLASS::CKXNleClip*(const GUID&)>;
struct DeskMessageDetail {
    std::string detail;
    std::string reloadClip;
};
// The clip's video standard when the library holds the clip, without reading its documents.
using DeskClipLookup = std::function<std::optional<KX_VIDEO_STANDARD>(const GUID&)>;
// The clip the edit window works on, or null.
using DeskCurrentClip = std::function<const NLE_KXIMPORTCLASS::CKXNleClip*()>;

class DeskSession {
public:
    using Action = std::function<void()>;
    using Verdict = std::variant<EventResult, Action>;

    DeskSession();
    ~DeskSession();
    DeskSession(const DeskSession&) = delete;
    DeskSession& operator=(const DeskSession&) = delete;

    WindowTreeJson& Tree() { return m_tree; }
    void SetEditWindow(HWND hWnd) { m_hEditWnd = hWnd; }
    void SetClipAdjust(CTGClipAdjust* pClipAdjust) { m_pClipAdjust = pClipAdjust; }
    void SetStoryBoard(DeskStoryBoardPort* pStoryBoard) { m_pStoryBoard = pStoryBoard; }
    void SetClipFetcher(DeskClipFetcher fetch) { m_fetchClip = std::move(fetch); }
    // What the host knows beyond a message box's own text, asked once as each box opens and
    // added to the box's modal state: "detail" (the library's reason for a refused or failed
    // save, shown beside the text) and "reloadClip" (a clip the page offers to drop again).
    void SetMessageDetailSource(std::function<DeskMessageDetail()> source) { m_messageDetail = std::move(source); }
    // The clip whose stored TongGao document cannot be read, while it is loaded (empty when
    // none): part "libraryNotice" of the state, {"unreadableDocument": GUID} or null.
    void SetNoticeSource(std::function<std::string()> source) { m_notice = std::move(source); }
    // Part "library" of the state, as JSON text (DeskLibraryPresence); null without it.
    void SetLibrarySource(std::function<std::string()> source) { m_library = std::move(source); }
    // Without it a drop fetches the clip to see that it exists and to learn its standard.
    void SetClipLookup(DeskClipLookup lookup) { m_lookupClip = std::move(lookup); }
    void SetCurrentClip(DeskCurrentClip current) { m_currentClip = std::move(current); }
    // Runs after an answer was built while no modal loop runs (the host frees clip objects that
    // no window holds then).
    void SetQuietHook(std::function<void()> hook) { m_quietHook = std::move(hook); }
    // Called after a window was shown again on the page's request (the host hands the edit
    // window its clip adjust window again then).
    void SetShowHook(std::function<void(HWND)> hook) { m_showHook = std::move(hook); }
    // The window below which the log page's list lies, for the marker strip's entries.
    void SetLogWindow(HWND hWnd) { m_hLogWnd = hWnd; }

    // Shows host message boxes on the desk: while one is open the UI thread waits in a loop
    // of its own until the page answers it. Installed until the session ends.
    void InstallMessageBoxHook();

    // The state as JSON text: the parts changed after since (0: all), with pages as "pages".
    std::string Answer(std::uint64_t since, int pages = 0);
    Verdict Check(const DeskEvent& event);
    // The desk's revision as of the last answer.
    std::uint64_t Revision() const { return m_parts.Revision(); }
    const std::string& DeskId() const { return m_deskId; }

    bool MessageBoxOpen() const { return !m_openBoxes.empty(); }
    std::uint64_t Serial() const { return m_serial; }

private:
    struct OpenBox {
        SKXMessageBox box;
        bool answered = false;
        DeskMessageDetail detail;
    };
    // Everything the clip adjust window's part is made of: it is written again only when one
    // of these differs.
    struct ClipAdjustInputs {
        bool bAdjust = false;  // there is a clip adjust window
        const void* pClip = nullptr;
        GUID guid{};
        CString strName;
        KX_VIDEO_STANDARD standard{};
        KX_VIDEO_STANDARD global{};
        int length = 0;
        int position = 0;
        int in = -1;
        int out = -1;
        bool operator==(const ClipAdjustInputs&) const = default;
    };

    int ShowMessageBox(const SKXMessageBox& box);
    void OfferParts();
    std::string ModalText() const;
    ClipAdjustInputs ClipAdjustNow() const;
    static std::string ClipAdjustText(const ClipAdjustInputs& now);
    std::string CurrentClipText() const;
    std::optional<EventResult> Stale(const DeskEvent& event, HWND hWnd);

    Verdict CheckWindowEvent(const DeskEvent& event);
    Verdict CheckHostEvent(const DeskEvent& event);
    std::optional<EventResult> Reachable(HWND hWnd) const;
    std::optional<EventResult> NoModal(const std::string& what) const;

    Verdict Click(HWND hWnd);
    Verdict Text(HWND hWnd, const std::string& text);
    Verdict Key(HWND hWnd, const nlohmann::json& key);
    Verdict Slider(HWND hWnd, const DeskEvent& event);
    Verdict Drop(const std::string& clip);
    std::optional<KX_VIDEO_STANDARD> DroppedClipStandard(const GUID& guid) const;
    Verdict View(const std::string& clip);
    Verdict Adjust(const DeskEvent& event);
    Verdict Answer();

    WindowTreeJson m_tree;
    HWND m_hEditWnd = nullptr;
    CTGClipAdjust* m_pClipAdjust = nullptr;
    DeskStoryBoardPort* m_pStoryBoard = nullptr;
    DeskClipFetcher m_fetchClip;
    DeskClipLookup m_lookupClip;
    DeskCurrentClip m_currentClip;
    std::function<void()> m_quietHook;
    HWND m_hLogWnd = nullptr;
    DeskStateParts m_parts{"windows", "window"};
    std::vector<DeskWindowText> m_windows;  // as the last round listed them
    std::vector<HWND> m_contentWindows;
    std::optional<ClipAdjustInputs> m_clipAdjustRead;
    mutable std::optional<std::pair<GUID, std::string>> m_clipText;  // the current clip's GUID as text
    std::string m_deskId;
    std::function<void(HWND)> m_showHook;
    std::vector<OpenBox> m_openBoxes;  // innermost last
    std::function<DeskMessageDetail()> m_messageDetail;
    std::function<std::string()> m_notice;
    std::function<std::string()> m_library;
    bool m_bHookInstalled = false;
    std::uint64_t m_serial = 0;
};

}  // namespace workstation
