/*
 * Checks a size, maximise, minimise or restore request against the window's style and present
 * state, and returns either a 409 refusal or a function that does the work. Nothing is changed
 * during the check; the caller runs the function later on the UI thread.
 */
#include "workstation/desk/DeskFrameEvent.h"

#include "platform/MessageQueue.h"

#include <string>

namespace workstation {

namespace {

EventResult Refused(HWND hWnd, const std::string& why)
{
    return EventResult::Error(
        409, "window " + std::to_string(reinterpret_cast<std::uintptr_t>(hWnd)) + " " + why);
}

// Demands all bits of part, so a style made of several bits, such as WS_CAPTION, does not pass on
// one of them.
bool Has(DWORD style, DWORD part)
{
    return (style & part) == part;
}

}  // namespace

std::variant<EventResult, std::function<void()>> CheckFrameEvent(HWND hWnd, const DeskEvent& event)
{
    const auto style = static_cast<DWORD>(::GetWindowLong(hWnd, GWL_STYLE));
    const bool minimized = ::IsIconic(hWnd) != FALSE;
    const bool maximized = ::IsZoomed(hWnd) != FALSE;
    const std::string& action = event.action;
    if (action == "size") {
        if (!Has(style, WS_THICKFRAME))
            return Refused(hWnd, "has no sizing border");
        if (minimized || maximized)
            return Refused(hWnd, "is minimised or maximised; restore it before sizing it");
        // The fields are read now, not in the function: a missing or mistyped one throws before
        // there is anything to run.
        const int width = event.fields.at("width").get<int>();
        const int height = event.fields.at("height").get<int>();
        // The system's own sizing ends in SetWindowPos, whose WM_SIZE lays the children out.
        return [hWnd, width, height] {
            if (CWnd* pWnd = CWnd::FromHandle(hWnd))
                pWnd->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
        };
    }
    if (action == "maximize") {
        if (!Has(style, WS_MAXIMIZEBOX))
            return Refused(hWnd, "has no maximise box");
        // The page's area for the windows is the screen the window fills.
        const int width = event.fields.at("width").get<int>();
        const int height = event.fields.at("height").get<int>();
        return [hWnd, width, height] {
            // The screen size goes first because the posted SC_MAXIMIZE is handled later and must
            // find the new area.
            AfxSetScreenSize(width, height);
            ::PostMessage(hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        };
    }
    if (action == "minimize") {
        if (!Has(style, WS_MINIMIZEBOX))
            return Refused(hWnd, "has no minimise box");
        return [hWnd] { ::PostMessage(hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); };
    }
    // The remaining action is taken as restore, which has something to undo only on a minimised or
    // maximised window.
    if (!minimized && !maximized)
        return Refused(hWnd, "is neither minimised nor maximised");
    return [hWnd] { ::PostMessage(hWnd, WM_SYSCOMMAND, SC_RESTORE, 0); };
}

}  // namespace workstation
