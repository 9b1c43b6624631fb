/*
 * Turns the page's clicks, typing and slider moves into what the framework's controls get from a
 * user. Each handler works out its values at once and returns a closure that does the work when it
 * is run; Text may answer with a 409 error instead. The host's number edit and slider are told
 * apart by runtime class and driven through their User methods, while other controls get window
 * messages. AddFrameworkControlKinds wraps the handlers with Taking and hands them to the tree.
 */
#include "workstation/desk/DeskFrameworkControls.h"

#include "host/KXNumEdit.h"
#include "host/KXSliderCtrl.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/MessageQueue.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "workstation/desk/DeskControlKind.h"
#include "workstation/desk/WindowTreeJson.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskEvents.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace workstation::desk {

namespace {

std::string HandleText(HWND hWnd)
{
    return std::to_string(reinterpret_cast<std::uintptr_t>(hWnd));
}

server::EventResult Conflict(const std::string& text)
{
    return server::EventResult::Error(409, text);
}

DeskVerdict Click(HWND hWnd, const server::events::Click&)
{
    CRect client;
    CWnd::FromHandle(hWnd)->GetClientRect(&client);
    // The middle of the client area as it is at the check: 80 by 24 gives (40, 12).
    const LPARAM at = MAKELPARAM(client.Width() / 2, client.Height() / 2);
    return [hWnd, at] {
        // Pressed and released over the button, through the queue as a mouse's input comes.
        ::PostMessage(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessage(hWnd, WM_LBUTTONUP, 0, at);
    };
}

DeskVerdict Text(HWND hWnd, const server::events::Text& typing)
{
    const std::string& text = typing.text;
    if (::GetWindowLong(hWnd, GWL_STYLE) & ES_READONLY)
        return Conflict("edit box " + HandleText(hWnd) + " is read-only");
    // Only a window with a lasting CWnd object is found here; any other edit box falls through to
    // the plain replacement below.
    if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        pWnd && pWnd->IsKindOf(RUNTIME_CLASS(ns_KXExWndCtrl::CKXNumEdit))) {
        // A number edit holds a number: the text must be one.
        int value = 0;
        // A leading minus is read, but a plus or a leading space is refused, as is a number too
        // big for int. On "12a" from_chars stops at the letter with 12 and no error, so end must
        // also have reached the end of the text.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return Conflict("number edit " + HandleText(hWnd) + " takes a whole number, not \"" + text + "\"");
        return [hWnd, value] {
            // Looked up again as the closure runs, since the window may be gone by then; nothing
            // happens in that case.
            if (auto* pNum = dynamic_cast<ns_KXExWndCtrl::CKXNumEdit*>(CWnd::FromHandlePermanent(hWnd)))
                pNum->UserSetValue(value);
        };
    }
    // Converted here so that the closure owns its text and does not refer to the event.
    const CString replacement = CString::FromUtf8(text);
    return [hWnd, replacement] {
        // The user clicks into the box, selects everything and types over it.
        ::SetFocus(hWnd);
        ::SendMessage(hWnd, EM_SETSEL, 0, -1);
        ::SendMessage(hWnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(replacement.GetString()));
    };
}

DeskVerdict Slider(HWND hWnd, const server::events::Slider& slider)
{
    const int pos = slider.pos;
    const int code = slider.code.value_or(SB_THUMBPOSITION);
    if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        pWnd && pWnd->IsKindOf(RUNTIME_CLASS(ns_KXCommCtrl::CKXSliderCtrl))) {
        // The host's slider reports its own moves: a step or a jump by its code, else a drag.
        const bool step = code == SB_LINELEFT || code == SB_LINERIGHT || code == SB_PAGELEFT || code == SB_PAGERIGHT ||
                          code == SB_LEFT || code == SB_RIGHT;
        return [hWnd, pos, code, step] {
            auto* pSlider = dynamic_cast<ns_KXCommCtrl::CKXSliderCtrl*>(CWnd::FromHandlePermanent(hWnd));
            if (!pSlider)
                return;
            // A step passes on its code and leaves pos unused; any other code sets pos and is
            // itself dropped.
            if (step)
                pSlider->UserScroll(static_cast<UINT>(code));
            else
                pSlider->UserSetPos(pos);
        };
    }
    return [hWnd, pos, code] {
        ::SendMessage(hWnd, TBM_SETPOS, TRUE, pos);
        // Read back so that the parent hears the position the control really took, which may not
        // be the one asked for.
        const int now = static_cast<int>(::SendMessage(hWnd, TBM_GETPOS, 0, 0));
        const UINT message = (::GetWindowLong(hWnd, GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        const HWND hParent = ::GetParent(hWnd);
        const LPARAM from = reinterpret_cast<LPARAM>(hWnd);
        // As the control reports a move: the move itself, then the end of the press or drag.
        ::SendMessage(hParent, message, MAKEWPARAM(code, now), from);
        // The end is not sent twice when the move was itself TB_ENDTRACK, and the parent may have
        // destroyed the slider while handling the first message.
        if (code != TB_ENDTRACK && ::IsWindow(hWnd))
            ::SendMessage(hParent, message, MAKEWPARAM(TB_ENDTRACK, now), from);
    };
}

DeskControlKind FrameworkKind(std::string_view kind, std::function<DeskVerdict(HWND, const server::DeskInput&)> take)
{
    DeskControlKind added;
    added.kind = std::string(kind);
    added.take = std::move(take);
    return added;
}

}  // namespace

void AddFrameworkControlKinds(WindowTreeJson& tree)
{
    tree.AddControlKind(FrameworkKind(server::events::Click::kFor, Taking<server::events::Click>(Click)));
    tree.AddControlKind(FrameworkKind(server::events::Text::kFor, Taking<server::events::Text>(Text)));
    tree.AddControlKind(FrameworkKind(server::events::Slider::kFor, Taking<server::events::Slider>(Slider)));
}

}  // namespace workstation::desk
