#pragma once

// The window object. A CWnd is the C++ side of one window of the process's
// window tree (HWND): the window carries class name, style, extended style,
// rectangle, text, visibility, enabled state, control id, font, parent and
// children; the object receives the window's messages through its message
// map, its base classes' maps and then default processing (DefWindowProc,
// which gives the window class's own behaviour).
//
// Only the UI thread touches windows. PostMessage is the one operation that
// any thread may call.

#include "platform/AfxMsgMap.h"
#include "platform/CCmdTarget.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

class CFont;
class CDataExchange;

class PLATFORM_API CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;

    DECLARE_MESSAGE_MAP()

public:
    HWND m_hWnd = nullptr;

    operator HWND() const { return m_hWnd; }
    // Call on an object only: for a pointer that may be null write
    // pWnd ? pWnd->m_hWnd : nullptr.
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object attached to a window; for a window without one a
    // temporary object that lives as long as the window.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);

    BOOL Attach(HWND hWndNew);
    HWND Detach();
    BOOL SubclassWindow(HWND hWnd);

    // Creation. Child windows take their control id in nID / nIDorHMenu.
    // Create adds WS_CHILD. It is not virtual: derived classes offer
    // Create forms of their own.
    BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

    // Relations.
    CWnd* GetParent() const;
    CWnd* GetWindow(UINT nCmd) const;
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;

    // Text.
    void SetWindowText(LPCWSTR lpszString);
    void GetWindowText(CString& rString) const;
    int GetWindowText(LPWSTR lpszStringBuf, int nMaxCount) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int nID, LPCWSTR lpszString);
    int GetDlgItemText(int nID, CString& rString) const;

    // Style.
    DWORD GetStyle() const;

    // Place. Window rectangles are in screen coordinates; MoveWindow takes
    // the parent's client coordinates (screen ones for top-level windows).
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);

    // State.
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL IsWindowEnabled() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    CWnd* SetFocus();
    static CWnd* GetFocus();

    // Painting.
    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow();

    // Fonts.
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;

    // Messages.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Data exchange with the controls (dialogs and pages).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Message processing: WindowProc gives the message to OnWndMsg (the map
    // chain, with WM_COMMAND to OnCommand and WM_NOTIFY to OnNotify) and,
    // when no handler took it, to DefWindowProc.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual void PostNcDestroy();
    virtual void DoDataExchange(CDataExchange* pDX);

    // Default processing of the message being handled.
    LRESULT Default();

    // Standard handlers: each passes its message to default processing.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnPaint();
    void OnClose();
    void OnSize(UINT nType, int cx, int cy);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    void OnTimer(UINT nIDEvent);

private:
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
};

// Window operations on handles, for code that holds no object.
PLATFORM_API BOOL IsWindow(HWND hWnd);
PLATFORM_API LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API BOOL DestroyWindow(HWND hWnd);
PLATFORM_API HWND GetParent(HWND hWnd);
PLATFORM_API HWND GetWindow(HWND hWnd, UINT nCmd);
PLATFORM_API HWND GetDlgItem(HWND hDlg, int nID);
PLATFORM_API LONG_PTR GetWindowLong(HWND hWnd, int nIndex);
PLATFORM_API BOOL IsWindowVisible(HWND hWnd);
PLATFORM_API BOOL IsWindowEnabled(HWND hWnd);
PLATFORM_API BOOL EnableWindow(HWND hWnd, BOOL bEnable);
// SW_MAXIMIZE fills the parent (the screen for a top-level window), SW_MINIMIZE leaves the
// caption only (a client area of nothing), SW_RESTORE undoes the last of them; each sends
// WM_SIZE with SIZE_MAXIMIZED, SIZE_MINIMIZED or SIZE_RESTORED.
PLATFORM_API BOOL ShowWindow(HWND hWnd, int nCmdShow);
PLATFORM_API BOOL IsIconic(HWND hWnd);
PLATFORM_API BOOL IsZoomed(HWND hWnd);
PLATFORM_API BOOL SetWindowText(HWND hWnd, LPCWSTR lpszString);
PLATFORM_API HWND GetFocus();
PLATFORM_API HWND SetFocus(HWND hWnd);
// The root of the tree: top-level windows are its children and its client
// coordinates are screen coordinates.
PLATFORM_API HWND GetDesktopWindow();
// The size of the screen the desktop window covers (1920x1080 until set): what a maximised
// top-level window fills.
PLATFORM_API void AfxSetScreenSize(int cx, int cy);

// Headless views of a window for drivers and tests.
PLATFORM_API CString AfxGetClassName(HWND hWnd);
PLATFORM_API CString AfxGetWindowText(HWND hWnd);
// The window's rectangle in its parent's client coordinates.
PLATFORM_API CRect AfxGetWindowPlacementRect(HWND hWnd);
// A count that differs from the last value read whenever anything the window layer keeps of
// the window may have changed since (its text, rectangle, style, control state, drawing,
// children, object; a message a control takes may count even when it only asks); 0 when there
// is no such window. Handles are never reused, so a new
// window is never mistaken for an old one.
PLATFORM_API UINT64 AfxGetWindowChange(HWND hWnd);
// The window procedure of a window's class (its default processing).
PLATFORM_API LRESULT AfxCallClassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The generic default processing that every class falls back on.
PLATFORM_API LRESULT AfxDefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Pixels that the frame (border, caption) of a window with these styles
// takes on each side: see the implementation for the fixed metrics.
PLATFORM_API CRect AfxGetNonClientInsets(DWORD dwStyle, DWORD dwExStyle);
