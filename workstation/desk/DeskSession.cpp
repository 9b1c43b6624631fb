/*
 * Shows a tree of native windows to a web page as JSON and turns the page's events into actions on
 * those windows. Answer has OfferParts take stock of the desk, then writes the parts that changed
 * after the page's revision. Check hands an event to the On overload for its type, which returns
 * either a refusal or an Action for the caller to run afterwards. Both directions share
 * m_openBoxes, the stack of message boxes waiting for an answer: it decides what the page is shown
 * as modal and which events are refused. A box's wait loop ends when an Answer event's action
 * marks that box.
 */
#include "workstation/desk/DeskSession.h"

#include "host/KXCommonFun.h"
#include "host/KXDropInfo.h"
#include "host/KXMessageBox.h"
#include "host/KXNleClip.h"
#include "host/KXTranslate.h"
#include "host/KXVideoStandard.h"
#include "host/TGClipAdjust.h"
#include "logkeeper/Timecode.h"
#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/MessageQueue.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "tonggao/DateTimeText.h"
#include "workstation/desk/DeskControlKind.h"
#include "workstation/desk/DeskDropPayload.h"
#include "workstation/desk/DeskFrameEvent.h"
#include "workstation/desk/DeskFrameworkControls.h"
#include "workstation/desk/DeskHost.h"
#include "workstation/desk/DeskHostControls.h"
#include "workstation/desk/DeskStoryBoardPort.h"
#include "workstation/desk/WindowTreeJson.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/VideoStandardText.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskEvents.h"
#include "workstation/server/DeskLibraryFailure.h"
#include "workstation/text/JsonText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace workstation::desk {

using nlohmann::json;

namespace {

// A handle travels to the page as a plain number and comes back as a window id, which WindowOf
// turns into a handle again through the same uintptr_t step.
std::int64_t HandleNumber(HWND hWnd)
{
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(hWnd));
}

std::string HandleText(HWND hWnd)
{
    return std::to_string(HandleNumber(hWnd));
}

// The page's language: refusals a user reads are in it.
std::string Translated(const char* zh, const char* en)
{
    return KXGetLanguage() == KXLANGUAGE_ENGLISH ? en : zh;
}

// GUID texts, which the page may write in either case.
bool SameClipText(std::string_view a, std::string_view b)
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    // The four-iterator form makes texts of different length unequal. Only ASCII letters are
    // folded, which is enough for hex digits: "3f" equals "3F". Two empty texts are equal, so a
    // page that showed no clip agrees with an edit window that holds none.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return upper(x) == upper(y); });
}

server::EventResult Conflict(const std::string& text)
{
    return server::EventResult::Error(409, text);
}

std::string TimecodeText(KX_VIDEO_STANDARD standard, int frames)
{
    // A negative frame is a mark that is not set, such as the -1 that ClipAdjustInputs starts
    // with. It has to be caught before the cast below, where -1 would become a huge unsigned frame
    // number.
    if (frames < 0)
        return "";
    CString text;
    FramesToTimecode(standard, static_cast<unsigned>(frames), text);
    return text.ToUtf8();
}

HWND WindowOf(server::DeskWindowId id)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id));
}

// The text the typing of a text event started from; no other event has one.
const std::optional<std::string>* WasOf(const server::events::Text& text)
{
    return &text.was;
}

// For a Text event both overloads fit equally well and the language prefers the plain function, so
// this template takes the other event types. The null it returns makes Stale skip the comparison
// of box texts.
template <class Event>
const std::optional<std::string>* WasOf(const Event&)
{
    return nullptr;
}

}  // namespace

namespace {

// Sixteen random hex digits, drawn anew for each session. The page sends the id back with its
// events, and Stale uses it to tell an event made on an earlier run from one made on this desk.
std::string NewDeskId()
{
    std::random_device random;
    std::string id;
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i)
        id += kHex[random() % 16];
    return id;
}

}  // namespace

DeskSession::DeskSession(DeskHost& host) : m_host(host), m_deskId(NewDeskId())
{
    // The built-in kinds are registered before any event or round can look one up in the tree.
    AddFrameworkControlKinds(m_tree);
}

DeskSession::~DeskSession()
{
    // The hook holds a pointer to this session, so it must be gone before the session is. A
    // session that never installed one leaves the global hook as it is.
    if (m_bHookInstalled)
        KXSetMessageBoxHook({});
}

void DeskSession::InstallMessageBoxHook()
{
    KXSetMessageBoxHook([this](const SKXMessageBox& box) { return ShowMessageBox(box); });
    m_bHookInstalled = true;
}

// The box stays open, and the UI thread in this loop, until the page answers it. Every other
// message is still dispatched, so the desk goes on answering.
int DeskSession::ShowMessageBox(const SKXMessageBox& box)
{
    // The box is remembered by its index, not by a reference: a message dispatched in the loop may
    // open another box, and push_back can then move the whole vector. With box A at 0 and B opened
    // from inside A's loop at 1, A's loop goes on only after B's call has returned.
    const std::size_t index = m_openBoxes.size();
    // The host's detail is read as the box opens and kept with it, so later answers show what
    // belonged to this box.
    m_openBoxes.push_back(OpenBox{box, false, m_host.MessageDetail()});
    while (!m_openBoxes[index].answered) {
        if (!AfxPumpMessage()) {
            // The application quits: the outer loops must see the quit too.
            PostQuitMessage(AfxGetLastQuitCode());
            break;
        }
    }
    // Cutting from the index to the end restores the list to the size it had on entry, whichever
    // way the loop ended.
    m_openBoxes.erase(m_openBoxes.begin() + static_cast<std::ptrdiff_t>(index), m_openBoxes.end());
    return IDOK;
}

std::string DeskSession::ModalText() const
{
    // Message boxes come before dialogs, and the last box before the others, because that is the
    // one whose loop is running and which an Answer event will close. With neither open the text
    // is a JSON null.
    text::JsonText out;
    if (!m_openBoxes.empty()) {
        const SKXMessageBox& box = m_openBoxes.back().box;
        const DeskMessageDetail& detail = m_openBoxes.back().detail;
        out.BeginObject()
            .Key("kind")
            .String("messagebox")
            .Key("text")
            .String(TextView(box.strText))
            .Key("caption")
            .String(TextView(box.strCaption))
            .Key("type")
            .Number(box.nType);
        // An empty detail member is left out altogether, so the page has to treat a missing key as
        // "nothing to say".
        if (!detail.detail.empty())
            out.Key("detail").String(detail.detail);
        if (!detail.reloadClip.empty())
            out.Key("reloadClip").String(detail.reloadClip);
        if (!detail.reason.empty())
            out.Key("reason").String(detail.reason);
        out.EndObject();
    } else if (HWND hDlg = AfxGetModalDialog()) {
        out.BeginObject().Key("kind").String("dialog").Key("hwnd").Number(HandleNumber(hDlg)).EndObject();
    } else {
        out.Null();
    }
    return out.Take();
}

DeskSession::ClipAdjustInputs DeskSession::ClipAdjustNow() const
{
    ClipAdjustInputs now;
    // The current standard is kept in the inputs although ClipAdjustText does not write it: when
    // it changes, the comparison in OfferParts fails and the part is written again.
    now.global = NLE_KXCOMMONFUN::g_enumVideoStandard;
    now.standard = now.global;
    const CTGClipAdjust* pAdjust = m_host.ClipAdjust();
    if (!pAdjust)
        return now;
    now.bAdjust = true;
    const NLE_KXIMPORTCLASS::CKXNleClip* pClip = pAdjust->GetClip();
    // The pointer is kept for comparison and for the test whether there is a clip, and is not
    // followed later. The GUID beside it tells two clips apart even if the second is created at
    // the address of the first.
    now.pClip = pClip;
    // The player shows the clip's own timecode.
    if (pClip) {
        now.guid = pClip->GetGUID();
        now.strName = pClip->GetName();
        now.standard = pClip->GetInfo().enumVideoStandard;
    }
    now.length = pAdjust->GetLength();
    now.position = pAdjust->GetPosition();
    now.in = pAdjust->GetMarkIn();
    now.out = pAdjust->GetMarkOut();
    return now;
}

std::string DeskSession::ClipAdjustText(const ClipAdjustInputs& now)
{
    text::JsonText text;
    text.BeginObject().Key("clip");
    if (now.pClip)
        text.String(TextView(GuidToText(now.guid)));
    else
        text.Null();
    text.Key("name").String(TextView(now.strName));
    text.Key("length").Number(now.length);
    // Without a clip adjust window the standard is written as the enum's zero value, not as the
    // current standard that ClipAdjustNow put there.
    text.Key("standard").Number(static_cast<std::uint32_t>(now.bAdjust ? now.standard : KX_VIDEO_STANDARD{}));
    text.Key("position").Number(now.position).Key("in").Number(now.in).Key("out").Number(now.out);
    // The position starts at 0, which would give a real timecode, so a missing window has to be
    // tested for here. The marks start at -1 and come out empty through TimecodeText by
    // themselves.
    text.Key("positionText").String(now.bAdjust ? TimecodeText(now.standard, now.position) : "");
    text.Key("inText").String(TimecodeText(now.standard, now.in));
    text.Key("outText").String(TimecodeText(now.standard, now.out));
    text.EndObject();
    return text.Take();
}

// An empty result means the edit window holds no clip. The cached text stays valid as long as the
// GUID is the same, and emplace replaces both when another clip is loaded.
std::string DeskSession::CurrentClipText() const
{
    const NLE_KXIMPORTCLASS::CKXNleClip* pClip = m_host.CurrentClip();
    if (!pClip)
        return std::string();
    // Asked several times an event: the text is made once a clip.
    if (const GUID guid = pClip->GetGUID(); !m_clipText || !(m_clipText->first == guid))
        m_clipText.emplace(guid, GuidToText(guid).ToUtf8());
    return m_clipText->second;
}

// One round of stock-taking: each part is offered by name, either as finished text or as a key
// with a function that writes the text. All offers must lie between BeginRound and EndRound, and
// Answer relies on the round being closed before it reads the revision.
void DeskSession::OfferParts()
{
    m_parts.BeginRound();
    DeskStoryBoardPort* pStoryBoard = m_host.StoryBoard();
    const HWND hStoryFrame = pStoryBoard ? pStoryBoard->FrameWindow() : nullptr;
    {
        // The storyboard frame is shown as the storyboard, not as a window of the desk. Inside
        // a modal loop the windows are read afresh every time: the code that opened the loop
        // may be half way through changing one.
        std::vector<DeskWindowText> windows;
        windows.reserve(m_windows.size());
        m_contentWindows.clear();
        const bool quiet = m_openBoxes.empty() && !AfxGetModalDialog();
        m_tree.ListTopLevelWindows(hStoryFrame, quiet, windows, m_contentWindows);
        // The shapes must be compared before the move on the next line, which replaces the
        // previous round's list. The writer and the loop after it then work on the new one.
        const bool shapeChanged = !WindowTreeJson::SameShape(windows, m_windows);
        m_windows = std::move(windows);
        m_parts.OfferCover(shapeChanged, [this](text::JsonText& out) { WindowTreeJson::WriteTree(out, m_windows); });
        for (const DeskWindowText& window : m_windows)
            m_parts.OfferDetail(reinterpret_cast<std::uintptr_t>(window.hWnd), *window.self, !window.changed);
        for (HWND hWnd : m_contentWindows) {
            const DeskControlKind* kind = m_tree.FindKind(hWnd);
            // Each content window has a part of its own, so handle 1234 gives "lists:1234", keyed
            // by the revision its kind reports. The writer refers to this pass's locals and must
            // not be kept beyond it.
            m_parts.Offer("lists:" + HandleText(hWnd), std::to_string(kind->contentRevision(hWnd)),
                          [&](text::JsonText& out) { kind->content(hWnd, out); });
        }
    }
    m_parts.Offer("modal", ModalText());
    // An empty optional is unequal to any value, so the first round writes the part. Later rounds
    // write it only if an input differs, for example when the position goes from 10 to 11, and
    // otherwise keep the earlier text without formatting timecodes again.
    if (ClipAdjustInputs now = ClipAdjustNow(); now != m_clipAdjustRead) {
        m_parts.Offer("clipAdjust", ClipAdjustText(now));
        // Moved only after the text has been made from it, since the move may empty its name.
        m_clipAdjustRead = std::move(now);
    } else {
        m_parts.Keep("clipAdjust");
    }
    {
        const std::string unreadable = m_host.UnreadableDocument();
        text::JsonText notice;
        if (unreadable.empty())
            notice.Null();
        else
            notice.BeginObject().Key("unreadableDocument").String(unreadable).EndObject();
        m_parts.Offer("libraryNotice", notice.Take());
    }
    // The fallback is the JSON literal null as text, not a string holding that word.
    m_parts.Offer("library", m_host.LibraryPart().value_or("null"));
    const HWND hLogWnd = m_host.LogWindow();
    m_parts.Offer("log", LogEntriesKey(hLogWnd), [&](text::JsonText& out) { WriteLogEntries(hLogWnd, out); });
    if (pStoryBoard) {
        m_parts.Offer("storyboard", std::to_string(pStoryBoard->Revision()), [&](text::JsonText& out) {
            // Written compactly, without indentation. The replace handler puts a replacement
            // character where the state holds invalid UTF-8; the default handler would throw and
            // the whole answer would be lost.
            out.Raw(pStoryBoard->State().dump(-1, ' ', false, json::error_handler_t::replace));
        });
    } else {
        // A desk without a storyboard still offers the part, with the members the page reads set
        // to false or empty, so an earlier storyboard does not linger on the page.
        m_parts.Offer("storyboard", R"({"frame":false,"board":false,"records":[]})");
    }
    m_parts.Offer("messages", std::to_string(KXGetMessageBoxHistoryRevision()), [](text::JsonText& out) {
        out.BeginArray();
        for (const SKXMessageBox& box : KXGetMessageBoxHistory())
            out.BeginObject()
                .Key("text")
                .String(TextView(box.strText))
                .Key("caption")
                .String(TextView(box.strCaption))
                .Key("type")
                .Number(box.nType)
                .EndObject();
        out.EndArray();
    });
    m_parts.EndRound();
}

std::string DeskSession::Answer(std::uint64_t since, int pages)
{
    // The round must come first: it can raise the revision, and both the number written below and
    // the choice of parts depend on it.
    OfferParts();
    text::JsonText out;
    out.BeginObject();
    out.Key("desk").String(m_deskId);
    out.Key("serial").Number(static_cast<std::int64_t>(m_serial));
    out.Key("revision").Number(static_cast<std::int64_t>(m_parts.Revision()));
    // An answer since a revision the desk never reached (a page of an earlier run) is whole.
    if (since > m_parts.Revision())
        since = 0;
    // This is the since actually used, not the one asked for. If the desk is at revision 12 and
    // the page asks since 15, it reads 0 here and knows that the answer is whole; since 12 stays
    // 12.
    out.Key("since").Number(static_cast<std::int64_t>(since));
    out.Key("language").String(KXGetLanguage() == KXLANGUAGE_ENGLISH ? "en" : "zh");
    out.Key("videoStandard").Number(static_cast<std::uint32_t>(NLE_KXCOMMONFUN::g_enumVideoStandard));
    out.Key("clip");
    if (const std::string clip = CurrentClipText(); !clip.empty())
        out.String(clip);
    else
        out.Null();
    // The page asks before the standard is changed away from the clip's own.
    out.Key("clipStandard");
    if (const NLE_KXIMPORTCLASS::CKXNleClip* pClip = m_host.CurrentClip())
        out.Number(static_cast<std::uint32_t>(pClip->GetInfo().enumVideoStandard));
    else
        out.Null();
    out.Key("pages").Number(pages);
    m_parts.Write(out, since);
    out.EndObject();
    // The host is told only outside modal loops, and only once the text is complete, so whatever
    // it does now can show in the next answer at the earliest.
    if (m_openBoxes.empty() && !AfxGetModalDialog())
        m_host.Quiet();
    return out.Take();
}

DeskSession::Verdict DeskSession::Check(const server::DeskEvent& event)
{
    Verdict verdict;
    try {
        // The visit picks the On overload by the event's type. The catch covers the checking only:
        // an Action runs after this function has returned, so a LibraryError it throws has to be
        // caught by whoever runs it.
        verdict = std::visit([&](const auto& input) { return On(input, event); }, event.input);
    } catch (const library::LibraryError& error) {
        // Checking asked the library (the clip of a drop or a view), which failed: the page
        // hears why, and the desk is as it was.
        return server::LibraryFailureAnswer(error);
    }
    // The serial counts accepted events. At 4, a refusal leaves it at 4 and an Action makes it 5,
    // before that action has run.
    if (std::holds_alternative<Action>(verdict))
        ++m_serial;
    return verdict;
}

// An event on the edit window made against another clip than the one it holds now, or typing
// into a box whose text changed since the typing began, would land where the user did not mean
// it: refused, and the page redraws from the state that comes with the refusal.
std::optional<server::EventResult> DeskSession::Stale(const server::DeskMadeAgainst& against, HWND hWnd,
                                                      const std::optional<std::string>* was)
{
    // All three refusals are a 409 with "stale" set in the body, which sets them apart from
    // conflicts such as a hidden window.
    const auto stale = [](const std::string& text) {
        server::EventResult refusal = Conflict(text);
        refusal.body["stale"] = true;
        return refusal;
    };
    // The run is compared first, because a clip or a box text seen on another run says nothing
    // about this one. An event that names no desk passes on to the other tests.
    if (against.desk && *against.desk != m_deskId)
        return stale(Translated(
            "tgedit "
            "已重新启动：这次操作是对重启前的编辑台做的，没有执行。未保存的修改仍在本页，重新载入素材后可再次提交。",
            "tgedit was restarted: this was done on the desk before the restart and was not carried "
            "out. Unsaved changes are still on this page; load the clip again to submit them."));
    const HWND hEditWnd = m_host.EditWindow();
    // No window at all stands for the edit window, which is how a drop asks. Otherwise the window
    // must be the edit window's own or lie within it, so that a loaded clip changed elsewhere does
    // not hold up events on other windows.
    const bool onEditWindow = !hWnd || (hEditWnd && WindowTreeJson::IsWithin(hEditWnd, hWnd));
    if (against.loaded && onEditWindow) {
        if (!SameClipText(*against.loaded, CurrentClipText()))
            return stale(Translated(
                "编辑窗口里的素材已经换了（另一页载入了别的素材）：这次操作没有执行，页面已按现在的素材重画。",
                "The edit window holds another clip now (another page loaded it): nothing was done, "
                "and the page shows the desk as it is now."));
    }
    // There are two ways to have nothing to compare: a null pointer for events that are not
    // typing, and an empty optional when the page did not say. If typing began at "abc" and the
    // box now reads "abd", the event is refused.
    if (was && *was && AfxGetWindowText(hWnd).ToUtf8() != **was)
        return stale(Translated("这个输入框在别处被改过：你的输入没有写入，已留在页面上，可以再次提交。",
                                "This box was changed elsewhere since you began typing: your typing was not written; "
                                "it is kept on the page for you to submit again."));
    return std::nullopt;
}

std::optional<server::EventResult> DeskSession::NoModal(const std::string& what) const
{
    // Boxes are tested before dialogs so that the refusal names what the page is showing, in the
    // same order as ModalText. The caller's words finish the sentence, as in "before dropping a
    // clip".
    if (!m_openBoxes.empty())
        return Conflict("a message box is open; answer it before " + what);
    if (AfxGetModalDialog())
        return Conflict("a modal dialog is open; close it before " + what);
    return std::nullopt;
}

// Whether a user could reach the window with the mouse or the keyboard now.
std::optional<server::EventResult> DeskSession::Reachable(HWND hWnd) const
{
    // An open message box shuts off every window, whereas a modal dialog still lets events through
    // to itself and the windows within it.
    if (!m_openBoxes.empty())
        return Conflict("a message box is open; answer it before using window " + HandleText(hWnd));
    if (HWND hDlg = AfxGetModalDialog(); hDlg && !WindowTreeJson::IsWithin(hDlg, hWnd))
        return Conflict("window " + HandleText(hWnd) + " is behind the open modal dialog");
    if (!::IsWindowVisible(hWnd))
        return Conflict("window " + HandleText(hWnd) + " is hidden");
    // IsWindowVisible already takes the parents into account, but IsWindowEnabled looks at one
    // window only. The walk is needed because an enabled button in a disabled dialog cannot be
    // used either.
    for (HWND h = hWnd; h; h = WindowTreeJson::TreeParent(h))
        if (!::IsWindowEnabled(h))
            return Conflict("window " + HandleText(hWnd) + " is disabled");
    return std::nullopt;
}

std::variant<server::EventResult, HWND> DeskSession::EventWindow(server::DeskWindowId id, std::string_view wanted,
                                                                 Reach reach, const server::DeskMadeAgainst& against,
                                                                 const std::optional<std::string>* was)
{
    const HWND hWnd = WindowOf(id);
    DeskStoryBoardPort* pStoryBoard = m_host.StoryBoard();
    const HWND hStoryFrame = pStoryBoard ? pStoryBoard->FrameWindow() : nullptr;
    // The id comes from the page and may name a window that has closed since, so it must prove to
    // be a live window before anything else is asked of it. Windows in the storyboard frame are
    // answered like missing ones, in keeping with OfferParts, which does not list them.
    if (!::IsWindow(hWnd) || (hStoryFrame && WindowTreeJson::IsWithin(hStoryFrame, hWnd)) || !m_tree.Shows(hWnd))
        return server::EventResult::Error(404, "no window " + HandleText(hWnd));
    if (!wanted.empty()) {
        const std::string kind = m_tree.KindOf(hWnd);
        if (kind != wanted)
            return Conflict("window " + HandleText(hWnd) + " is a " + kind + ", not a " + std::string(wanted));
    }
    if (reach == Reach::TopLevel && !WindowTreeJson::IsTopLevel(hWnd))
        return Conflict("window " + HandleText(hWnd) + " is not a top-level window");
    // Staleness is tested last, when the window is known to exist and to be of the right kind,
    // since the test may read the window's text.
    if (auto stale = Stale(against, hWnd, was))
        return *stale;
    return hWnd;
}

template <DeskControlEvent Event>
DeskSession::Verdict DeskSession::On(const Event& control, const server::DeskEvent& event)
{
    // The event type itself names the kind of control it is meant for, and a window of another
    // kind is refused here. For typing, the text it started from goes along to the stale test.
    const auto target = EventWindow(control.hwnd, Event::kFor, Reach::AnyWindow, event.against, WasOf(control));
    if (const auto* refusal = std::get_if<server::EventResult>(&target))
        return *refusal;
    const HWND hWnd = std::get<HWND>(target);
    if (auto unreachable = Reachable(hWnd))
        return *unreachable;
    const DeskControlKind* kind = m_tree.KindNamed(Event::kFor);
    // A kind may be registered without a function that takes events; such a control can be shown
    // but not operated. Where there is one, the kind gives the verdict and may still refuse.
    if (!kind || !kind->take)
        return Conflict("window " + HandleText(hWnd) + " cannot take a " + std::string(Event::kType) + " event");
    return kind->take(hWnd, event.input);
}

DeskSession::Verdict DeskSession::On(const server::events::Key& key, const server::DeskEvent& event)
{
    const auto target = EventWindow(key.hwnd, {}, Reach::AnyWindow, event.against);
    if (const auto* refusal = std::get_if<server::EventResult>(&target))
        return *refusal;
    const HWND hWnd = std::get<HWND>(target);
    if (auto unreachable = Reachable(hWnd))
        return *unreachable;
    // Enter and Escape come by name; any other key comes as a number and is used as the virtual
    // key code unchanged.
    WPARAM vk = 0;
    if (const auto* named = std::get_if<server::events::NamedKey>(&key.key))
        vk = *named == server::events::NamedKey::Enter ? VK_RETURN : VK_ESCAPE;
    else
        vk = std::get<std::uint32_t>(key.key);
    // Posted, not sent, so that the keys pass through the message loop in order, as typed ones do.
    // The action returns before the window has handled them.
    return Action([hWnd, vk] {
        ::PostMessage(hWnd, WM_KEYDOWN, vk, 1);
        ::PostMessage(hWnd, WM_KEYUP, vk, 1);
    });
}

DeskSession::Verdict DeskSession::On(const server::events::Close& close, const server::DeskEvent& event)
{
    const auto target = EventWindow(close.hwnd, {}, Reach::TopLevel, event.against);
    if (const auto* refusal = std::get_if<server::EventResult>(&target))
        return *refusal;
    const HWND hWnd = std::get<HWND>(target);
    if (auto unreachable = Reachable(hWnd))
        return *unreachable;
    // WM_CLOSE asks the window to close, and its own handler decides what happens. Being posted,
    // it is handled after this action has returned, even if the handler opens a dialog.
    return Action([hWnd] { ::PostMessage(hWnd, WM_CLOSE, 0, 0); });
}

DeskSession::Verdict DeskSession::On(const server::events::Frame& frame, const server::DeskEvent& event)
{
    const auto target = EventWindow(frame.hwnd, {}, Reach::TopLevel, event.against);
    if (const auto* refusal = std::get_if<server::EventResult>(&target))
        return *refusal;
    const HWND hWnd = std::get<HWND>(target);
    if (auto unreachable = Reachable(hWnd))
        return *unreachable;
    return CheckFrameEvent(hWnd, frame);
}

// A hidden window is no window a user reaches: only a modal loop keeps it from being shown.
DeskSession::Verdict DeskSession::On(const server::events::Show& show, const server::DeskEvent& event)
{
    const auto target = EventWindow(show.hwnd, {}, Reach::TopLevel, event.against);
    if (const auto* refusal = std::get_if<server::EventResult>(&target))
        return *refusal;
    const HWND hWnd = std::get<HWND>(target);
    // Reachable would refuse the very windows this event is for, since it turns hidden ones down,
    // so only the modal test is made.
    if (auto busy = NoModal("showing a window"))
        return *busy;
    DeskHost* pHost = &m_host;
    return Action([hWnd, pHost] {
        ::ShowWindow(hWnd, SW_SHOW);
        pHost->Shown(hWnd);
    });
}

DeskSession::Verdict DeskSession::On(const server::events::Answer&, const server::DeskEvent&)
{
    if (m_openBoxes.empty())
        return Conflict("no message box is open");
    return Action([this] {
        // Looked at again because the box may have closed between the check and the action.
        // Setting the flag is all that happens here; the loop in ShowMessageBox sees it after the
        // current message and returns.
        if (!m_openBoxes.empty())
            m_openBoxes.back().answered = true;
    });
}

DeskSession::Verdict DeskSession::On(const server::events::Standard& standard, const server::DeskEvent&)
{
    // The value is copied into the action, which runs as a later message and must not refer back
    // to the event.
    return Action(
        [value = standard.value] { NLE_KXCOMMONFUN::g_enumVideoStandard = static_cast<KX_VIDEO_STANDARD>(value); });
}

DeskSession::Verdict DeskSession::On(const server::events::Language& language, const server::DeskEvent&)
{
    return Action([english = language.english] { KXSetLanguage(english ? KXLANGUAGE_ENGLISH : KXLANGUAGE_CHINESE); });
}

// Edits are announced only on the clip the edit window holds; that they are gone, whatever it holds.
DeskSession::Verdict DeskSession::On(const server::events::Editing& editing, const server::DeskEvent&)
{
    const std::string clip = CurrentClipText();
    const bool onTheClip = !clip.empty() && SameClipText(editing.clip, clip);
    // With clip A in the edit window, unsaved edits announced for B are refused, while "no unsaved
    // edits" for B is accepted and clears the host's note. An empty window matches no clip.
    if (editing.unsaved && !onTheClip)
        return Conflict("the edit window does not hold clip " + editing.clip);
    return Action([this, clip, unsaved = editing.unsaved] { m_host.EditsUnsaved(unsaved ? clip : std::string()); });
}

DeskSession::Verdict DeskSession::On(const server::events::StoryBoard& storyBoard, const server::DeskEvent&)
{
    DeskStoryBoardPort* pStoryBoard = m_host.StoryBoard();
    if (!pStoryBoard)
        return server::EventResult::Error(404, "there is no storyboard on this desk");
    if (auto busy = NoModal("changing the storyboard"))
        return *busy;
    // Unlike the other events, this one is carried out during the check, because only the
    // storyboard can say whether it refuses. The empty action below tells Check that the event was
    // accepted, so it counts in the serial.
    if (auto refusal = pStoryBoard->Act(storyBoard.action))
        return *refusal;
    return Action([] {});
}

DeskSession::Verdict DeskSession::On(const server::events::Drop& drop, const server::DeskEvent& event)
{
    // The null window makes Stale compare the loaded clip with the edit window's, as the drop will
    // replace it.
    if (auto stale = Stale(event.against, nullptr))
        return *stale;
    const HWND hEditWnd = m_host.EditWindow();
    if (!hEditWnd || !::IsWindow(hEditWnd))
        return server::EventResult::Error(404, "there is no edit window to drop on");
    if (auto busy = NoModal("dropping a clip"))
        return *busy;
    if (!::IsWindowVisible(hEditWnd))
        return Conflict("the edit window is hidden");
    const GUID guid = GuidFromText(CString::FromUtf8(drop.clip));
    // This asks the library, so it belongs in the check: a failure here becomes the event's answer
    // through the catch in Check, while an unknown clip is a plain 404.
    const std::optional<KX_VIDEO_STANDARD> standard = m_host.ClipStandard(guid);
    if (!standard)
        return server::EventResult::Error(404, "no clip " + drop.clip + " in the library");
    DeskHost* pHost = &m_host;
    return Action([hEditWnd, guid, standard = *standard, pHost] {
        // As an editor opening a clip, the host works in the clip's standard from now on: the
        // module reads the stored log and writes every point it marks under the current one,
        // and the clip's labels count its own frames. A clip of no known standard leaves the
        // current one, which at least keeps the labels the module can read.
        const KX_VIDEO_STANDARD before = NLE_KXCOMMONFUN::g_enumVideoStandard;
        if (library::IsVideoStandard(standard))
            NLE_KXCOMMONFUN::g_enumVideoStandard = standard;
        // Discards a failure left over from earlier, so that the one taken after the drop can only
        // come from this drop.
        pHost->TakeLibraryFailure();
        // The payload lives on this stack frame, so the message must be sent and not posted:
        // SendMessage returns only once the window has handled it. That also makes the failure
        // test below see the finished load.
        DeskDropPayload payload(guid, KXDROPITEM_CLIP);
        ::SendMessage(hEditWnd, WM_CLIP_ITEM_DROP_TO_CURSOR, 0, payload.Param());
        // The module loads nothing from a clip the library could not read, and says nothing:
        // the desk says why, in the module's standard of before.
        if (auto failure = pHost->TakeLibraryFailure()) {
            // Put back before the throw, since nothing after it runs. If the standard was A and
            // the clip's is B, a failed load leaves A in force.
            NLE_KXCOMMONFUN::g_enumVideoStandard = before;
            throw library::LibraryError(*failure);
        }
    });
}

DeskSession::Verdict DeskSession::On(const server::events::View& view, const server::DeskEvent&)
{
    CTGClipAdjust* pAdjust = m_host.ClipAdjust();
    if (!pAdjust)
        return server::EventResult::Error(404, "there is no clip adjust window");
    if (auto busy = NoModal("loading a clip"))
        return *busy;
    const GUID guid = GuidFromText(CString::FromUtf8(view.clip));
    // Fetched during the check, so that a library failure or a missing clip is answered at once.
    // The action keeps the bare pointer, and the clip must therefore live until the action has
    // run.
    NLE_KXIMPORTCLASS::CKXNleClip* pClip = m_host.FetchClip(guid);
    if (!pClip)
        return server::EventResult::Error(404, "no clip " + view.clip + " in the library");
    return Action([pAdjust, pClip] { pAdjust->SetClip(pClip, pClip->GetLength()); });
}

DeskSession::Verdict DeskSession::On(const server::events::Adjust& adjust, const server::DeskEvent&)
{
    CTGClipAdjust* pAdjust = m_host.ClipAdjust();
    if (!pAdjust)
        return server::EventResult::Error(404, "there is no clip adjust window");
    if (auto busy = NoModal("using the clip adjust window"))
        return *busy;
    if (!pAdjust->GetClip())
        return Conflict("the clip adjust window shows no clip");
    using Act = server::events::Adjust::Action;
    switch (adjust.action) {
    case Act::Seek: return Action([pAdjust, frame = adjust.frame] { pAdjust->SetPosition(frame); });
    case Act::Step: {
        // The sum is made in long long so that a large step cannot overflow an int, then held
        // between 0 and the clip's length. With length 100, a step of 10 from 95 gives 105 and
        // lands on 100; a step of -10 from 3 lands on 0.
        const long long target = static_cast<long long>(pAdjust->GetPosition()) + adjust.frames;
        const int frame = static_cast<int>(std::clamp<long long>(target, 0, pAdjust->GetLength()));
        return Action([pAdjust, frame] { pAdjust->SetPosition(frame); });
    }
    case Act::MarkIn: return Action([pAdjust] { pAdjust->MarkIn(); });
    case Act::MarkOut: return Action([pAdjust] { pAdjust->MarkOut(); });
    // Clear leaves the switch for the return below it, which also gives the function a result on
    // the path past the switch.
    case Act::Clear: break;
    }
    return Action([pAdjust] { pAdjust->ClearMarks(); });
}

}  // namespace workstation::desk
