#pragma once

// What the host's controls share inside the host library.

#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "platform/WndClass.h"

namespace KXControlUtil {

// Registers the host's window class (plain default processing) once and
// returns its name, for CWnd::Create.
inline LPCWSTR ControlClass(LPCWSTR lpszClassName) {
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, lpszClassName, &wc)) {
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = lpszClassName;
        RegisterClass(&wc);
    }
    return lpszClassName;
}

// Whether a user could reach the window now: it exists, and it and every
// ancestor up to its top-level window are visible and enabled. A top-level
// window's GetParent is its owner, which a modal dialog disables, so the walk
// ends there.
inline BOOL CanUserReach(const CWnd* pWnd) {
    if (!pWnd || !pWnd->m_hWnd || !IsWindow(pWnd->m_hWnd)) return FALSE;
    for (HWND h = pWnd->m_hWnd; h && h != GetDesktopWindow();) {
        LONG_PTR style = GetWindowLong(h, GWL_STYLE);
        if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) return FALSE;
        h = (style & WS_CHILD) ? ::GetParent(h) : nullptr;
    }
    return TRUE;
}

// Sends a control's WM_COMMAND notification to its parent.
inline void NotifyCommand(CWnd* pWnd, UINT nCode) {
    HWND hParent = ::GetParent(pWnd->m_hWnd);
    if (!hParent) return;
    SendMessage(hParent, WM_COMMAND, MAKEWPARAM(pWnd->GetDlgCtrlID(), nCode), reinterpret_cast<LPARAM>(pWnd->m_hWnd));
}

// Sends a control's WM_NOTIFY notification to its parent.
inline void NotifyParent(CWnd* pWnd, UINT nCode) {
    HWND hParent = ::GetParent(pWnd->m_hWnd);
    if (!hParent) return;
    const int nID = pWnd->GetDlgCtrlID();
    NMHDR nm{pWnd->m_hWnd, static_cast<UINT_PTR>(nID), nCode};
    SendMessage(hParent, WM_NOTIFY, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(&nm));
}

}  // namespace KXControlUtil
