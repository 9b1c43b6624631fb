#include "workstation/desk/DeskSession.h"

#include "host/KXCommonFun.h"
#include "host/KXNumEdit.h"
#include "host/KXSliderCtrl.h"
#include "host/KXTranslate.h"
#include "logkeeper/Timecode.h"
#include "platform/CDialog.h"
#include "platform/MessageQueue.h"
#include "tonggao/DateTimeText.h"
#include "workstation/desk/DeskDropPayload.h"
#include "workstation/desk/DeskFrameEvent.h"
#include "workstation/desk/DeskHostControls.h"
#include "workstation/library/VideoStandardText.h"
#include "host/KXMessageBox.h"

#include <algorithm>
#include <charconv>
#include <random>

namespace workstation {

using nlohmann::json;

namespace {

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
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return upper(x) == upper(y); });
}

EventResult Conflict(const std::string& text)
{
    return EventResult::Error(409, text);
}

std::string TimecodeText(KX_VIDEO_STANDARD standard, int frames)
{
    if (frames < 0)
        return "";
    CString text;
    FramesToTimecode(standard, static_cast<unsigned>(frames), text);
    return text.ToUtf8();
}

// The kind each window event is meant for; empty: any window.
std::string KindFor(const std::string& type)
{
    static const std::pair<const char*, const char*> kKinds[] = {
        {"click", "button"}, {"text", "edit"},      {"tab", "tab"},          {"row", "list"},
        {"slider", "slider"}, {"time", "timeedit"}, {"date", "dateedit"},
    };
    for (const auto& [event, kind] : kKinds)
        if (type == event)
            return kind;
    return "";
}

bool IsWindowEvent(const std::string& type)
{
    return type == "click" || type == "text" || type == "key" || type == "tab" || type == "row" ||
           type == "slider" || type == "time" || type == "date" || type == "close" ||
           type == "show" || type == "frame";
}

}  // namespace

namespace {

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

DeskSession::DeskSession() : m_deskId(NewDeskId()) {}

DeskSession::~DeskSession()
{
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
    const std::size_t index = m_openBoxes.size();
    m_openBoxes.push_back(OpenBox{box, false, m_messageDetail ? m_messageDetail() : DeskMessageDetail{}});
    while (!m_openBoxes[index].answered) {
        if (!AfxPumpMessage()) {
            // The application quits: the outer loops must see the quit too.
            PostQuitMessage(AfxGetLastQuitCode());
            break;
        }
    }
    m_openBoxes.erase(m_openBoxes.begin() + static_cast<std::ptrdiff_t>(index), m_openBoxes.end());
    return IDOK;
}

std::string DeskSession::ModalText() const
{
    JsonText out;
    if (!m_openBoxes.empty()) {
        const SKXMessageBox& box = m_openBoxes.back().box;
        const DeskMessageDetail& detail = m_openBoxes.back().detail;
        out.BeginObject()
            .Key("kind").String("messagebox")
            .Key("text").String(TextView(box.strText))
            .Key("caption").String(TextView(box.strCaption))
            .Key("type").Number(box.nType);
        if (!detail.detail.empty())
            out.Key("detail").String(detail.detail);
        if (!detail.reloadClip.empty())
            out.Key("reloadClip").String(detail.reloadClip);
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
    now.global = NLE_KXCOMMONFUN::g_enumVideoStandard;
    now.standard = now.global;
    if (!m_pClipAdjust)
        return now;
    now.bAdjust = true;
    const NLE_KXIMPORTCLASS::CKXNleClip* pClip = m_pClipAdjust->GetClip();
    now.pClip = pClip;
    // The player shows the clip's own timecode.
    if (pClip) {
        now.guid = pClip->GetGUID();
        now.strName = pClip->GetName();
        now.standard = pClip->GetInfo().enumVideoStandard;
    }
    now.length = m_pClipAdjust->GetLength();
    now.position = m_pClipAdjust->GetPosition();
    now.in = m_pClipAdjust->GetMarkIn();
    now.out = m_pClipAdjust->GetMarkOut();
    return now;
}

std::string DeskSession::ClipAdjustText(const ClipAdjustInputs& now)
{
    JsonText text;
    text.BeginObject().Key("clip");
    if (now.pClip)
        text.String(TextView(GuidToText(now.guid)));
    else
        text.Null();
    text.Key("name").String(TextView(now.strName));
    text.Key("length").Number(now.length);
    text.Key("standard").Number(static_cast<std::uint32_t>(now.bAdjust ? now.standard : KX_VIDEO_STANDARD{}));
    text.Key("position").Number(now.position).Key("in").Number(now.in).Key("out").Number(now.out);
    text.Key("positionText").String(now.bAdjust ? TimecodeText(now.standard, now.position) : "");
    text.Key("inText").String(TimecodeText(now.standard, now.in));
    text.Key("outText").String(TimecodeText(now.standard, now.out));
    text.EndObject();
    return text.Take();
}

std::string DeskSession::CurrentClipText() const
{
    const NLE_KXIMPORTCLASS::CKXNleClip* pClip = m_currentClip ? m_currentClip() : nullptr;
    if (!pClip)
        return std::string();
    // Asked several times an event: the text is made once a clip.
    if (const GUID guid = pClip->GetGUID(); !m_clipText || !(m_clipText->first == guid))
        m_clipText.emplace(guid, GuidToText(guid).ToUtf8());
    return m_clipText->second;
}

void DeskSession::OfferParts()
{
    m_parts.BeginRound();
    const HWND hStoryFrame = m_pStoryBoard ? m_pStoryBoard->FrameWindow() : nullptr;
    {
        // The storyboard frame is shown as the storyboard, not as a window of the desk. Inside
        // a modal loop the windows are read afresh every time: the code that opened the loop
        // may be half way through changing one.
        std::vector<DeskWindowText> windows;
        windows.reserve(m_windows.size());
        m_contentWindows.clear();
        const bool quiet = m_openBoxes.empty() && !AfxGetModalDialog();
        m_tree.ListTopLevelWindows(hStoryFrame, quiet, windows, m_contentWindows);
        const bool shapeChanged = !WindowTreeJson::SameShape(windows, m_windows);
        m_windows = std::move(windows);
        m_parts.OfferCover(shapeChanged, [this](JsonText& out) { WindowTreeJson::WriteTree(out, m_windows); });
        for (const DeskWindowText& window : m_windows)
            m_parts.OfferDetail(reinterpret_cast<std::uintptr_t>(window.hWnd), *window.self, !window.changed);
        for (HWND hWnd : m_contentWindows) {
            const DeskControlKind* kind = m_tree.FindKind(hWnd);
            m_parts.Offer("lists:" + HandleText(hWnd), std::to_string(kind->contentRevision(hWnd)),
                          [&](JsonText& out) { kind->content(hWnd, out); });
        }
    }
    m_parts.Offer("modal", ModalText());
    if (ClipAdjustInputs now = ClipAdjustNow(); now != m_clipAdjustRead) {
        m_parts.Offer("clipAdjust", ClipAdjustText(now));
        m_clipAdjustRead = std::move(now);
    } else {
        m_parts.Keep("clipAdjust");
    }
    {
        const std::string unreadable = m_notice ? m_notice() : std::string();
        JsonText notice;
        if (unreadable.empty())
            notice.Null();
        else
            notice.BeginObject().Key("unreadableDocument").String(unreadable).EndObject();
        m_parts.Offer("libraryNotice", notice.Take());
    }
    m_parts.Offer("library", m_library ? m_library() : std::string("null"));
    m_parts.Offer("log", LogEntriesKey(m_hLogWnd), [&](JsonText& out) { WriteLogEntries(m_hLogWnd, out); });
    if (m_pStoryBoard) {
        m_parts.Offer("storyboard", std::to_string(m_pStoryBoard->Revision()),
                      [&](JsonText& out) { out.Raw(m_pStoryBoard->State().dump(-1, ' ', false, json::error_handler_t::replace)); });
    } else {
        m_parts.Offer("storyboard", R"({"frame":false,"board":false,"records":[]})");
    }
    m_parts.Offer("messages", std::to_string(KXGetMessageBoxHistoryRevision()), [](JsonText& out) {
        out.BeginArray();
        for (const SKXMessageBox& box : KXGetMessageBoxHistory())
            out.BeginObject()
                .Key("text").String(TextView(box.strText))
                .Key("caption").String(TextView(box.strCaption))
                .Key("type").Number(box.nType)
                .EndObject();
        out.EndArray();
    });
    m_parts.EndRound();
}

std::string DeskSession::Answer(std::uint64_t since, int pages)
{
    OfferParts();
    JsonText out;
    out.BeginObject();
    out.Key("desk").String(m_deskId);
    out.Key("serial").Number(static_cast<std::int64_t>(m_serial));
    out.Key("revision").Number(static_cast<std::int64_t>(m_parts.Revision()));
    // An answer since a revision the desk never reached (a page of an earlier run) is whole.
    if (since > m_parts.Revision())
        since = 0;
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
    if (const NLE_KXIMPORTCLASS::CKXNleClip* pClip = m_currentClip ? m_currentClip() : nullptr)
        out.Number(static_cast<std::uint32_t>(pClip->GetInfo().enumVideoStandard));
    else
        out.Null();
    out.Key("pages").Number(pages);
    m_parts.Write(out, since);
    out.EndObject();
    if (m_quietHook && m_openBoxes.empty() && !AfxGetModalDialog())
        m_quietHook();
    return out.Take();
}

DeskSession::Verdict DeskSession::Check(const DeskEvent& event)
{
    Verdict verdict = IsWindowEvent(event.type) ? CheckWindowEvent(event) : CheckHostEvent(event);
    if (std::holds_alternative<Action>(verdict))
        ++m_serial;
    return verdict;
}

// An event on the edit window made against another clip than the one it holds now, or typing
// into a box whose text changed since the typing began, would land where the user did not mean
// it: refused, and the page redraws from the state that comes with the refusal.
std::optional<EventResult> DeskSession::Stale(const DeskEvent& event, HWND hWnd)
{
    const auto stale = [](const std::string& text) {
        EventResult refusal = Conflict(text);
        refusal.body["stale"] = true;
        return refusal;
    };
    if (const auto desk = event.fields.find("desk"); desk != event.fields.end() && *desk != m_deskId)
        return stale(Translated(
            "tgedit 已重新启动：这次操作是对重启前的编辑台做的，没有执行。未保存的修改仍在本页，重新载入素材后可再次提交。",
            "tgedit was restarted: this was done on the desk before the restart and was not carried "
            "out. Unsaved changes are still on this page; load the clip again to submit them."));
    const auto loaded = event.fields.find("loaded");
    const bool onEditWindow = !hWnd || (m_hEditWnd && WindowTreeJson::IsWithin(m_hEditWnd, hWnd));
    if (loaded != event.fields.end() && onEditWindow) {
        if (!SameClipText(loaded->get_ref<const std::string&>(), CurrentClipText()))
            return stale(Translated(
                "编辑窗口里的素材已经换了（另一页载入了别的素材）：这次操作没有执行，页面已按现在的素材重画。",
                "The edit window holds another clip now (another page loaded it): nothing was done, "
                "and the page shows the desk as it is now."));
    }
    const auto was = event.fields.find("was");
    if (event.type == "text" && was != event.fields.end() &&
        AfxGetWindowText(hWnd).ToUtf8() != was->get<std::string>())
        return stale(Translated(
            "这个输入框在别处被改过：你的输入没有写入，已留在页面上，可以再次提交。",
            "This box was changed elsewhere since you began typing: your typing was not written; "
            "it is kept on the page for you to submit again."));
    return std::nullopt;
}

std::optional<EventResult> DeskSession::NoModal(const std::string& what) const
{
    if (!m_openBoxes.empty())
        return Conflict("a message box is open; answer it before " + what);
    if (AfxGetModalDialog())
        return Conflict("a modal dialog is open; close it before " + what);
    return std::nullopt;
}

// Whether a user could reach the window with the mouse or the keyboard now.
std::optional<EventResult> DeskSession::Reachable(HWND hWnd) const
{
    if (!m_openBoxes.empty())
        return Conflict("a message box is open; answer it before using window " + HandleText(hWnd));
    if (HWND hDlg = AfxGetModalDialog(); hDlg && !WindowTreeJson::IsWithin(hDlg, hWnd))
        return Conflict("window " + HandleText(hWnd) + " is behind the open modal dialog");
    if (!::IsWindowVisible(hWnd))
        return Conflict("window " + HandleText(hWnd) + " is hidden");
    for (HWND h = hWnd; h; h = WindowTreeJson::TreeParent(h))
        if (!::IsWindowEnabled(h))
            return Conflict("window " + HandleText(hWnd) + " is disabled");
    return std::nullopt;
}

DeskSession::Verdict DeskSession::CheckWindowEvent(const DeskEvent& event)
{
    const HWND hWnd = WindowTreeJson::HandleFromJson(event.fields.at("hwnd"));
    const HWND hStoryFrame = m_pStoryBoard ? m_pStoryBoard->FrameWindow() : nullptr;
    if (!::IsWindow(hWnd) || (hStoryFrame && WindowTreeJson::IsWithin(hStoryFrame, hWnd)) ||
        !m_tree.Shows(hWnd))
        return EventResult::Error(404, "no window " + HandleText(hWnd));
    const std::string kind = m_tree.KindOf(hWnd);
    const std::string wanted = KindFor(event.type);
    if (!wanted.empty() && kind != wanted)
        return Conflict("window " + HandleText(hWnd) + " is a " + kind + ", not a " + wanted);
    if ((event.type == "close" || event.type == "show" || event.type == "frame") &&
        !WindowTreeJson::IsTopLevel(hWnd))
        return Conflict("window " + HandleText(hWnd) + " is not a top-level window");

    if (auto stale = Stale(event, hWnd))
        return *stale;

    if (event.type == "show") {
        if (auto busy = NoModal("showing a window"))
            return *busy;
        auto showHook = m_showHook;
        return Action([hWnd, showHook] {
            ::ShowWindow(hWnd, SW_SHOW);
            if (showHook)
                showHook(hWnd);
        });
    }
    if (auto unreachable = Reachable(hWnd))
        return *unreachable;

    if (event.type == "click")
        return Click(hWnd);
    if (event.type == "text")
        return Text(hWnd, event.fields.at("text").get<std::string>());
    if (event.type == "key")
        return Key(hWnd, event.fields.at("key"));
    if (event.type == "slider")
        return Slider(hWnd, event);
    if (event.type == "close")
        return Action([hWnd] { ::PostMessage(hWnd, WM_CLOSE, 0, 0); });
    if (event.type == "frame")
        return CheckFrameEvent(hWnd, event);
    if (const DeskControlKind* added = m_tree.FindKind(hWnd); added && added->act) {
        if (added->check)
            if (auto refusal = added->check(hWnd, event))
                return *refusal;
        auto act = added->act;
        DeskEvent copy = event;
        return Action([act, hWnd, copy] { act(hWnd, copy); });
    }
    return Conflict("window " + HandleText(hWnd) + " cannot take a " + event.type + " event");
}

DeskSession::Verdict DeskSession::Click(HWND hWnd)
{
    CRect client;
    CWnd::FromHandle(hWnd)->GetClientRect(&client);
    const LPARAM at = MAKELPARAM(client.Width() / 2, client.Height() / 2);
    return Action([hWnd, at] {
        // Pressed and released over the button, through the queue as a mouse's input comes.
        ::PostMessage(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessage(hWnd, WM_LBUTTONUP, 0, at);
    });
}

DeskSession::Verdict DeskSession::Text(HWND hWnd, const std::string& text)
{
    if (::GetWindowLong(hWnd, GWL_STYLE) & ES_READONLY)
        return Conflict("edit box " + HandleText(hWnd) + " is read-only");
    if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        pWnd && pWnd->IsKindOf(RUNTIME_CLASS(ns_KXExWndCtrl::CKXNumEdit))) {
        // A number edit holds a number: the text must be one.
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return Conflict("number edit " + HandleText(hWnd) + " takes a whole number, not \"" + text + "\"");
        return Action([hWnd, value] {
            if (auto* pNum = dynamic_cast<ns_KXExWndCtrl::CKXNumEdit*>(CWnd::FromHandlePermanent(hWnd)))
                pNum->UserSetValue(value);
        });
    }
    const CString replacement = CString::FromUtf8(text);
    return Action([hWnd, replacement] {
        // The user clicks into the box, selects everything and types over it.
        ::SetFocus(hWnd);
        ::SendMessage(hWnd, EM_SETSEL, 0, -1);
        ::SendMessage(hWnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(replacement.GetString()));
    });
}

DeskSession::Verdict DeskSession::Key(HWND hWnd, const json& key)
{
    WPARAM vk = 0;
    if (key.is_string())
        vk = key.get<std::string>() == "Enter" ? VK_RETURN : VK_ESCAPE;
    else
        vk = key.get<WPARAM>();
    return Action([hWnd, vk] {
        ::PostMessage(hWnd, WM_KEYDOWN, vk, 1);
        ::PostMessage(hWnd, WM_KEYUP, vk, 1);
    });
}

DeskSession::Verdict DeskSession::Slider(HWND hWnd, const DeskEvent& event)
{
    const int pos = event.fields.at("pos").get<int>();
    const int code = event.fields.value("code", SB_THUMBPOSITION);
    if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        pWnd && pWnd->IsKindOf(RUNTIME_CLASS(ns_KXCommCtrl::CKXSliderCtrl))) {
        // The host's slider reports its own moves: a step or a jump by its code, else a drag.
        const bool step = code == SB_LINELEFT || code == SB_LINERIGHT || code == SB_PAGELEFT ||
                          code == SB_PAGERIGHT || code == SB_LEFT || code == SB_RIGHT;
        return Action([hWnd, pos, code, step] {
            auto* pSlider = dynamic_cast<ns_KXCommCtrl::CKXSliderCtrl*>(CWnd::FromHandlePermanent(hWnd));
            if (!pSlider)
                return;
            if (step)
                pSlider->UserScroll(static_cast<UINT>(code));
            else
                pSlider->UserSetPos(pos);
        });
    }
    return Action([hWnd, pos, code] {
        ::SendMessage(hWnd, TBM_SETPOS, TRUE, pos);
        const int now = static_cast<int>(::SendMessage(hWnd, TBM_GETPOS, 0, 0));
        const UINT message = (::GetWindowLong(hWnd, GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        const HWND hParent = ::GetParent(hWnd);
        const LPARAM from = reinterpret_cast<LPARAM>(hWnd);
        // As the control reports a move: the move itself, then the end of the press or drag.
        ::SendMessage(hParent, message, MAKEWPARAM(code, now), from);
        if (code != TB_ENDTRACK && ::IsWindow(hWnd))
            ::SendMessage(hParent, message, MAKEWPARAM(TB_ENDTRACK, now), from);
    });
}

DeskSession::Verdict DeskSession::CheckHostEvent(const DeskEvent& event)
{
    const std::string& type = event.type;
    if (type == "answer")
        return Answer();
    if (type == "standard") {
        const auto value = event.fields.at("value").get<std::uint32_t>();
        return Action([value] {
            NLE_KXCOMMONFUN::g_enumVideoStandard = static_cast<KX_VIDEO_STANDARD>(value);
        });
    }
    if (type == "language") {
        const bool english = event.fields.at("value") == "en";
        return Action([english] { KXSetLanguage(english ? KXLANGUAGE_ENGLISH : KXLANGUAGE_CHINESE); });
    }
    if (type == "drop") {
        if (auto stale = Stale(event, nullptr))
            return *stale;
        return Drop(event.fields.at("clip").get<std::string>());
    }
    if (type == "view")
        return View(event.fields.at("clip").get<std::string>());
    if (type == "adjust")
        return Adjust(event);
    if (type == "storyboard") {
        if (!m_pStoryBoard)
            return EventResult::Error(404, "there is no storyboard on this desk");
        if (auto busy = NoModal("changing the storyboard"))
            return *busy;
        if (auto refusal = m_pStoryBoard->Act(event.action))
            return *refusal;
        return Action([] {});
    }
    return EventResult::Error(422, "unknown event type \"" + type + "\"");
}

DeskSession::Verdict DeskSession::Answer()
{
    if (m_openBoxes.empty())
        return Conflict("no message box is open");
    return Action([this] {
        if (!m_openBoxes.empty())
            m_openBoxes.back().answered = true;
    });
}

DeskSession::Verdict DeskSession::Drop(const std::string& clip)
{
    if (!m_hEditWnd || !::IsWindow(m_hEditWnd))
        return EventResult::Error(404, "there is no edit window to drop on");
    if (auto busy = NoModal("dropping a clip"))
        return *busy;
    if (!::IsWindowVisible(m_hEditWnd))
        return Conflict("the edit window is hidden");
    const GUID guid = GuidFromText(CString::FromUtf8(clip));
    const std::optional<KX_VIDEO_STANDARD> standard = DroppedClipStandard(guid);
    if (!standard)
        return EventResult::Error(404, "no clip " + clip + " in the library");
    const HWND hEditWnd = m_hEditWnd;
    return Action([hEditWnd, guid, standard = *standard] {
        // As an editor opening a clip, the host works in the clip's standard from now on: the
        // module reads the stored log and writes every point it marks under the current one,
        // and the clip's labels count its own frames. A clip of no known standard leaves the
        // current one, which at least keeps the labels the module can read.
        if (IsVideoStandard(standard))
            NLE_KXCOMMONFUN::g_enumVideoStandard = standard;
        DeskDropPayload payload(guid, KXDROPITEM_CLIP);
        ::SendMessage(hEditWnd, WM_CLIP_ITEM_DROP_TO_CURSOR, 0, payload.Param());
    });
}

std::optional<KX_VIDEO_STANDARD> DeskSession::DroppedClipStandard(const GUID& guid) const
{
    if (m_lookupClip)
        return m_lookupClip(guid);
    if (const NLE_KXIMPORTCLASS::CKXNleClip* pClip = m_fetchClip ? m_fetchClip(guid) : nullptr)
        return pClip->GetInfo().enumVideoStandard;
    return std::nullopt;
}

DeskSession::Verdict DeskSession::View(const std::string& clip)
{
    if (!m_pClipAdjust)
        return EventResult::Error(404, "there is no clip adjust window");
    if (auto busy = NoModal("loading a clip"))
        return *busy;
    const GUID guid = GuidFromText(CString::FromUtf8(clip));
    NLE_KXIMPORTCLASS::CKXNleClip* pClip = m_fetchClip ? m_fetchClip(guid) : nullptr;
    if (!pClip)
        return EventResult::Error(404, "no clip " + clip + " in the library");
    CTGClipAdjust* pAdjust = m_pClipAdjust;
    return Action([pAdjust, pClip] { pAdjust->SetClip(pClip, pClip->GetLength()); });
}

DeskSession::Verdict DeskSession::Adjust(const DeskEvent& event)
{
    if (!m_pClipAdjust)
        return EventResult::Error(404, "there is no clip adjust window");
    if (auto busy = NoModal("using the clip adjust window"))
        return *busy;
    CTGClipAdjust* pAdjust = m_pClipAdjust;
    if (!pAdjust->GetClip())
        return Conflict("the clip adjust window shows no clip");
    const std::string& action = event.action;
    if (action == "seek") {
        const int frame = event.fields.at("frame").get<int>();
        return Action([pAdjust, frame] { pAdjust->SetPosition(frame); });
    }
    if (action == "step") {
        const long long target =
            static_cast<long long>(pAdjust->GetPosition()) + event.fields.at("frames").get<long long>();
        const int frame = static_cast<int>(std::clamp<long long>(target, 0, pAdjust->GetLength()));
        return Action([pAdjust, frame] { pAdjust->SetPosition(frame); });
    }
    if (action == "markIn")
        return Action([pAdjust] { pAdjust->MarkIn(); });
    if (action == "markOut")
        return Action([pAdjust] { pAdjust->MarkOut(); });
    return Action([pAdjust] { pAdjust->ClearMarks(); });
}

}  // namespace workstation
