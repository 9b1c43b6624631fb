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

#include <algorithm>
#include <charconv>

namespace workstation {

using nlohmann::json;

namespace {

std::string HandleText(HWND hWnd)
{
    return std::to_string(WindowTreeJson::HandleJson(hWnd).get<std::uint64_t>());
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
           type == "show";
}

}  // namespace

DeskSession::DeskSession() = default;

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
    m_openBoxes.push_back(OpenBox{box, false});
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

json DeskSession::ModalJson() const
{
    if (!m_openBoxes.empty()) {
        const SKXMessageBox& box = m_openBoxes.back().box;
        return {{"kind", "messagebox"},
                {"text", box.strText.ToUtf8()},
                {"caption", box.strCaption.ToUtf8()},
                {"type", box.nType}};
    }
    if (HWND hDlg = AfxGetModalDialog())
        return {{"kind", "dialog"}, {"hwnd", WindowTreeJson::HandleJson(hDlg)}};
    return nullptr;
}

json DeskSession::ClipAdjustJson() const
{
    json adjust = {{"clip", nullptr}, {"name", ""},       {"length", 0},     {"standard", 0},
                   {"position", 0},   {"in", -1},         {"out", -1},       {"positionText", ""},
                   {"inText", ""},    {"outText", ""}};
    if (!m_pClipAdjust)
        return adjust;
    const KX_VIDEO_STANDARD global = NLE_KXCOMMONFUN::g_enumVideoStandard;
    KX_VIDEO_STANDARD standard = global;
    if (NLE_KXIMPORTCLASS::CKXNleClip* pClip = m_pClipAdjust->GetClip()) {
        // The player shows the clip's own timecode.
        standard = pClip->GetInfo().enumVideoStandard;
        adjust["clip"] = GuidToText(pClip->GetGUID()).ToUtf8();
        adjust["name"] = pClip->GetName().ToUtf8();
    }
    adjust["length"] = m_pClipAdjust->GetLength();
    adjust["standard"] = static_cast<std::uint32_t>(standard);
    adjust["position"] = m_pClipAdjust->GetPosition();
    adjust["in"] = m_pClipAdjust->GetMarkIn();
    adjust["out"] = m_pClipAdjust->GetMarkOut();
    adjust["positionText"] = TimecodeText(standard, m_pClipAdjust->GetPosition());
    adjust["inText"] = TimecodeText(standard, m_pClipAdjust->GetMarkIn());
    adjust["outText"] = TimecodeText(standard, m_pClipAdjust->GetMarkOut());
    return adjust;
}

json DeskSession::State()
{
    json messages = json::array();
    for (const SKXMessageBox& box : KXGetMessageBoxHistory())
        messages.push_back({{"text", box.strText.ToUtf8()},
                            {"caption", box.strCaption.ToUtf8()},
                            {"type", box.nType}});
    json storyboard = {{"frame", false}, {"board", false}, {"records", json::array()}};
    json windows = m_tree.TopLevelWindows();
    if (m_pStoryBoard) {
        storyboard = m_pStoryBoard->State();
        // The storyboard frame is shown as the storyboard, not as a window of the desk.
        if (HWND hFrame = m_pStoryBoard->FrameWindow()) {
            const json handle = WindowTreeJson::HandleJson(hFrame);
            windows.erase(std::remove_if(windows.begin(), windows.end(),
                                         [&](const json& w) { return w["hwnd"] == handle; }),
                          windows.end());
        }
    }
    return {{"serial", m_serial},
            {"language", KXGetLanguage() == KXLANGUAGE_ENGLISH ? "en" : "zh"},
            {"videoStandard", static_cast<std::uint32_t>(NLE_KXCOMMONFUN::g_enumVideoStandard)},
            {"windows", std::move(windows)},
            {"modal", ModalJson()},
            {"clipAdjust", ClipAdjustJson()},
            {"log", m_readLog ? m_readLog() : json::array()},
            {"storyboard", std::move(storyboard)},
            {"messages", std::move(messages)}};
}

DeskSession::Verdict DeskSession::Check(const DeskEvent& event)
{
    Verdict verdict = IsWindowEvent(event.type) ? CheckWindowEvent(event) : CheckHostEvent(event);
    if (std::holds_alternative<Action>(verdict))
        ++m_serial;
    return verdict;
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
std::optional<EventResult> DeskSession::Reachable(HWND hWnd, const std::string& what) const
{
    if (!m_openBoxes.empty())
        return Conflict("a message box is open; answer it before " + what);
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
    if ((event.type == "close" || event.type == "show") && !WindowTreeJson::IsTopLevel(hWnd))
        return Conflict("window " + HandleText(hWnd) + " is not a top-level window");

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
    if (auto unreachable = Reachable(hWnd, "using window " + HandleText(hWnd)))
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
    if (type == "drop")
        return Drop(event.fields.at("clip").get<std::string>());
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
    if (!m_fetchClip || !m_fetchClip(guid))
        return EventResult::Error(404, "no clip " + clip + " in the library");
    const HWND hEditWnd = m_hEditWnd;
    return Action([hEditWnd, guid] {
        DeskDropPayload payload(guid, KXDROPITEM_CLIP);
        ::SendMessage(hEditWnd, WM_CLIP_ITEM_DROP_TO_CURSOR, 0, payload.Param());
    });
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
