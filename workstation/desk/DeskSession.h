#pragma once
// The desk on the UI thread: what the page sees (Answer) and what it may do (Check). Everything
// here runs on the UI thread only; DeskUiBackend brings the server's requests to it.
//
// The state the page draws, as JSON text (every answer of /api/state and /api/event): the small
// members in every answer, and the parts (windows, lists, modal, clipAdjust, ...), each with its
// revision, sent only when changed after the revision an answer is made against.
// The page protocol as a whole: docs/desk-protocol.md.
//
// An event may name what it was made against (DeskEvents.h): "since" (the revision the page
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
// modal loop leaves the desk answering. When the library fails a check (the clip of a drop or a
// view cannot be read), the event is answered with the library's reason (DeskLibraryFailure.h)
// and the desk is left as it was; an action whose library read failed throws that LibraryError
// once it has put the desk back. An event meant for a kind of control (a click for a
// button) is carried out by that kind (DeskControlKind), the framework's own kinds too.

#include "host/KXMessageBox.h"
#include "host/KXVideoStandard.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "workstation/desk/DeskControlKind.h"
#include "workstation/desk/DeskHost.h"
#include "workstation/desk/DeskStateParts.h"
#include "workstation/desk/WindowTreeJson.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskEvents.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace workstation::desk {

class DeskSession {
public:
    using Action = DeskAction;
    using Verdict = DeskVerdict;

    // The host outlives the session.
    explicit DeskSession(DeskHost& host);
    ~DeskSession();
    DeskSession(const DeskSession&) = delete;
    DeskSession& operator=(const DeskSession&) = delete;

    WindowTreeJson& Tree() { return m_tree; }

    // Shows host message boxes on the desk: while one is open the UI thread waits in a loop
    // of its own until the page answers it. Installed until the session ends.
    void InstallMessageBoxHook();

    // The state as JSON text: the parts changed after since (0: all), with pages as "pages".
    std::string Answer(std::uint64_t since, int pages = 0);
    Verdict Check(const server::DeskEvent& event);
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
    // Which windows a window event may be on.
    enum class Reach { AnyWindow, TopLevel };

    int ShowMessageBox(const SKXMessageBox& box);
    void OfferParts();
    std::string ModalText() const;
    ClipAdjustInputs ClipAdjustNow() const;
    static std::string ClipAdjustText(const ClipAdjustInputs& now);
    std::string CurrentClipText() const;
    std::optional<server::EventResult> Stale(const server::DeskMadeAgainst& against, HWND hWnd,
                                             const std::optional<std::string>* was = nullptr);

    // The window of a window event, or why the event cannot be on it: a window that is not on
    // the desk, of another kind than wanted (empty: any), not top-level where it must be, or a
    // stale event.
    std::variant<server::EventResult, HWND> EventWindow(server::DeskWindowId id, std::string_view wanted, Reach reach,
                                                        const server::DeskMadeAgainst& against,
                                                        const std::optional<std::string>* was = nullptr);
    std::optional<server::EventResult> Reachable(HWND hWnd) const;
    std::optional<server::EventResult> NoModal(const std::string& what) const;

    // One for each event type; an event meant for a kind of control goes to that kind.
    template <DeskControlEvent Event>
    Verdict On(const Event& control, const server::DeskEvent& event);
    Verdict On(const server::events::Key& key, const server::DeskEvent& event);
    Verdict On(const server::events::Close& close, const server::DeskEvent& event);
    Verdict On(const server::events::Frame& frame, const server::DeskEvent& event);
    Verdict On(const server::events::Show& show, const server::DeskEvent& event);
    Verdict On(const server::events::Drop& drop, const server::DeskEvent& event);
    Verdict On(const server::events::View& view, const server::DeskEvent& event);
    Verdict On(const server::events::Adjust& adjust, const server::DeskEvent& event);
    Verdict On(const server::events::Answer& answer, const server::DeskEvent& event);
    Verdict On(const server::events::Standard& standard, const server::DeskEvent& event);
    Verdict On(const server::events::Language& language, const server::DeskEvent& event);
    Verdict On(const server::events::Editing& editing, const server::DeskEvent& event);
    Verdict On(const server::events::StoryBoard& storyBoard, const server::DeskEvent& event);

    DeskHost& m_host;
    WindowTreeJson m_tree;
    DeskStateParts m_parts{"windows", "window"};
    std::vector<DeskWindowText> m_windows;  // as the last round listed them
    std::vector<HWND> m_contentWindows;
    std::optional<ClipAdjustInputs> m_clipAdjustRead;
    mutable std::optional<std::pair<GUID, std::string>> m_clipText;  // the current clip's GUID as text
    std::string m_deskId;
    std::vector<OpenBox> m_openBoxes;  // innermost last
    bool m_bHookInstalled = false;
    std::uint64_t m_serial = 0;
};

}  // namespace workstation::desk
