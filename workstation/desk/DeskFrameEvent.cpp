/*
 * Judges what the page asks of a window's frame against the window's style and present state, and
 * answers with a 409 error or with an action to run. The checks are made at once and change
 * nothing; only the returned closure acts on the window. The closures hold the handle and the
 * sizes by value, so they need nothing of the event once CheckFrameEvent has returned.
 */
#include "workstation/desk/DeskFrameEvent.h"

#include "platform/CWnd.h"
#include "platform/MessageQueue.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "workstation/desk/DeskControlKind.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskEvents.h"

#include <cstdint>
#include <string>

namespace workstation::desk {

namespace {

server::EventResult Refused(HWND hWnd, const std::string& why)
{
    return server::EventResult::Error(409,
                                      "window " + std::to_string(reinterpret_cast<std::uintptr_t>(hWnd)) + " " + why);
}

// Asks for all the bits of part: of a two-bit part, a style with just one of the bits gives false.
bool Has(DWORD style, DWORD part)
{
    return (style & part) == part;
}

}  // namespace

DeskVerdict CheckFrameEvent(HWND hWnd, const server::events::Frame& frame)
{
    const auto style = static_cast<DWORD>(::GetWindowLong(hWnd, GWL_STYLE));
    const bool minimized = ::IsIconic(hWnd) != FALSE;
    const bool maximized = ::IsZoomed(hWnd) != FALSE;
    using Action = server::events::Frame::Action;
    const int width = frame.width;
    const int height = frame.height;
    switch (frame.action) {
    case Action::Size:
        if (!Has(style, WS_THICKFRAME))
            return Refused(hWnd, "has no sizing border");
        if (minimized || maximized)
            return Refused(hWnd, "is minimised or maximised; restore it before sizing it");
        // The system's own sizing ends in SetWindowPos, whose WM_SIZE lays the children out.
        return [hWnd, width, height] {
            if (CWnd* pWnd = CWnd::FromHandle(hWnd))
                pWnd->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
        };
    case Action::Maximize:
        if (!Has(style, WS_MAXIMIZEBOX))
            return Refused(hWnd, "has no maximise box");
        // The page's area for the windows is the screen the window fills.
        return [hWnd, width, height] {
            // Set before the message is posted, so that the size is in place by the time the
            // window handles SC_MAXIMIZE.
            AfxSetScreenSize(width, height);
            ::PostMessage(hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        };
    case Action::Minimize:
        if (!Has(style, WS_MINIMIZEBOX))
            return Refused(hWnd, "has no minimise box");
        return [hWnd] { ::PostMessage(hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); };
    case Action::Restore: break;
    }
    // Restore alone leaves the switch by break; a window in its normal state has nothing to
    // restore.
    if (!minimized && !maximized)
        return Refused(hWnd, "is neither minimised nor maximised");
    return [hWnd] { ::PostMessage(hWnd, WM_SYSCOMMAND, SC_RESTORE, 0); };
}

}  // namespace workstation::desk
