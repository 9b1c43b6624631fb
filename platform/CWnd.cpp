/*
 * Connects CWnd objects with the window records found by handle and carries messages between them.
 * SendMessage calls WindowProc on the permanent object, or the class procedure if there is none.
 * WindowProc tries OnWndMsg, which sends commands and notifications to OnCmdMsg and looks other
 * messages up in the message map; what stays unhandled goes to DefWindowProc. The plain handlers
 * at the end pack their arguments again and go there too. Handlers may destroy the window, so a
 * record pointer must not be trusted across a sent message.
 */
#include "platform/CWnd.h"

#include "platform/AfxExtension.h"
#include "platform/AfxMsgMap.h"
#include "platform/CCmdTarget.h"
#include "platform/CDC.h"
#include "platform/CDialog.h"
#include "platform/CFont.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/MessageQueue.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "platform/WndInternal.h"

#include <memory>
#include <vector>

namespace {

// The messages being handled on the UI thread, innermost last, for Default().
std::vector<MSG>& CurrentMessages() {
    // Each thread has its own stack, so messages handled on different threads do not mix.
    thread_local std::vector<MSG> stack;
    return stack;
}

LRESULT CallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& stack = CurrentMessages();
    // Pushed before the handler runs so that Default() can find the original parameters. A nested
    // send adds its own entry and removes it before the outer handler goes on.
    stack.push_back(MSG{hWnd, message, wParam, lParam, 0, {0, 0}});
    LRESULT lResult = pWnd->WindowProc(message, wParam, lParam);
    stack.pop_back();
    return lResult;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    if (!pRec) return 0;
    // Only a permanent object receives messages; a temporary one from FromHandle is passed over.
    if (CWnd* pWnd = pRec->pPermanent) return CallWndProc(pWnd, hWnd, message, wParam, lParam);
    return pRec->pfnClassProc(hWnd, message, wParam, lParam);
}

CWnd* AfxWndFromHandle(HWND hWnd) { return CWnd::FromHandle(hWnd); }

CWnd::CWnd() = default;

CWnd::~CWnd() {
    if (!m_hWnd) return;
    SWndRecord* pRec = AfxLookupWnd(m_hWnd);
    // Only the permanent object takes the window with it; a temporary one goes without touching
    // it. Derived parts are already destroyed here, so virtual calls made on this object during
    // the destruction reach CWnd's versions, not overrides.
    if (pRec && pRec->pPermanent == this) ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

// Does not create an object, so null can also mean a live window that no object is attached to.
CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    return pRec ? pRec->pPermanent : nullptr;
}

// Prefers the permanent object, then the temporary one made earlier, and creates a temporary one
// only as a last resort. The record owns that object, so callers must not delete it.
CWnd* CWnd::FromHandle(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    if (!pRec) return nullptr;
    if (pRec->pPermanent) return pRec->pPermanent;
    if (pRec->pTemporary) return pRec->pTemporary.get();
    SWndRecord* pChanged = AfxLookupWnd(hWnd);
    pChanged->pTemporary = std::make_unique<CWnd>();
    // Set directly instead of through Attach, which would make the object permanent and send it
    // the window's messages.
    pChanged->pTemporary->m_hWnd = hWnd;
    return pChanged->pTemporary.get();
}

BOOL CWnd::Attach(HWND hWndNew) {
    SWndRecord* pRec = AfxLookupWnd(hWndNew);
    // Keeps the pairing one to one: neither the object nor the window may already have a partner.
    if (m_hWnd || !pRec || pRec->pPermanent || !IsWindow(hWndNew)) return FALSE;
    pRec->pPermanent = this;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    // Another object may be the permanent one, as when this is a temporary; its link is left
    // alone.
    if (SWndRecord* pRec = AfxLookupWnd(hWnd); pRec && pRec->pPermanent == this) pRec->pPermanent = nullptr;
    m_hWnd = nullptr;
    return hWnd;
}

// From here on messages reach this object first, and those it leaves unhandled go on to the
// window's class procedure.
BOOL CWnd::SubclassWindow(HWND hWnd) { return Attach(hWnd); }

// CreateEx calls this before the window exists: an override may change the structure, and
// returning FALSE cancels the creation.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, LPVOID lpParam) {
    // WS_CHILD is added whatever style is passed, so other kinds of window must use CreateEx.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    // Turns edges into sizes: left 10 and right 110 give a width of 100. The control ID travels in
    // the menu parameter.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

// NOLINTNEXTLINE(readability-function-size): the framework's signature, eleven parameters
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    if (m_hWnd) return FALSE;
    // The structure lists height before width and y before x, the reverse of this function's
    // parameters.
    CREATESTRUCT cs{lpParam, AfxGetInstanceHandle(),     nIDorHMenu,     hWndParent,    nHeight,  nWidth, y,
                    x,       static_cast<LONG>(dwStyle), lpszWindowName, lpszClassName, dwExStyle};
    if (!PreCreateWindow(cs)) return FALSE;
    return AfxCreateWindowEx(cs, this) != nullptr;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }

int CWnd::GetDlgCtrlID() const {
    const SWndRecord* pRec = AfxReadWnd(m_hWnd);
    return pRec ? pRec->nID : 0;
}

void CWnd::SetWindowText(LPCWSTR lpszString) { ::SetWindowText(m_hWnd, lpszString); }

void CWnd::GetWindowText(CString& rString) const { rString = AfxGetWindowText(m_hWnd); }

int CWnd::GetWindowText(LPWSTR lpszStringBuf, int nMaxCount) const {
    return static_cast<int>(
        ::SendMessage(m_hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpszStringBuf)));
}

int CWnd::GetWindowTextLength() const { return AfxGetWindowText(m_hWnd).GetLength(); }

void CWnd::SetDlgItemText(int nID, LPCWSTR lpszString) { ::SetWindowText(::GetDlgItem(m_hWnd, nID), lpszString); }

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    rString = AfxGetWindowText(::GetDlgItem(m_hWnd, nID));
    return rString.GetLength();
}

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }

void CWnd::GetWindowRect(LPRECT lpRect) const {
    const SWndRecord* pRec = AfxReadWnd(m_hWnd);
    if (!pRec) {
        *lpRect = CRect();
        return;
    }
    // rcWindow is relative to the parent's client area. With a parent origin of (100, 50), a
    // window stored at (10, 20) is reported at (110, 70).
    CPoint pt = AfxClientOrigin(pRec->hParent);
    CRect rc = pRec->rcWindow;
    rc.OffsetRect(pt.x, pt.y);
    *lpRect = rc;
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    const SWndRecord* pRec = AfxReadWnd(m_hWnd);
    if (!pRec) {
        *lpRect = CRect();
        return;
    }
    // A minimised window shows its caption only.
    if (pRec->dwStyle & WS_MINIMIZE) {
        *lpRect = CRect();
        return;
    }
    CRect insets = AfxGetNonClientInsets(pRec->dwStyle, pRec->dwExStyle);
    // The insets can be larger than a small window, so the result is held at 0 below.
    int cx = pRec->rcWindow.Width() - insets.left - insets.right;
    int cy = pRec->rcWindow.Height() - insets.top - insets.bottom;
    *lpRect = CRect(0, 0, cx > 0 ? cx : 0, cy > 0 ? cy : 0);
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    CPoint pt = AfxClientOrigin(m_hWnd);
    lpPoint->x -= pt.x;
    lpPoint->y -= pt.y;
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
    CPoint pt = AfxClientOrigin(m_hWnd);
    static_cast<CRect*>(lpRect)->OffsetRect(-pt.x, -pt.y);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    CPoint pt = AfxClientOrigin(m_hWnd);
    lpPoint->x += pt.x;
    lpPoint->y += pt.y;
}

void CWnd::ClientToScreen(LPRECT lpRect) const {
    CPoint pt = AfxClientOrigin(m_hWnd);
    static_cast<CRect*>(lpRect)->OffsetRect(pt.x, pt.y);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    SetWindowPos(nullptr, x, y, nWidth, nHeight, SWP_NOZORDER | (bRepaint ? 0 : SWP_NOREDRAW));
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

// The first parameter is ignored, so this does not change the stacking order.
BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT nFlags) {
    // A copy, because the WM_MOVE handler may destroy the window; the IsWindow check below still
    // needs the old handle.
    HWND hWnd = m_hWnd;
    SWndRecord* pRec = AfxLookupWnd(hWnd);
    if (!pRec) return FALSE;
    CRect rc = pRec->rcWindow;
    // Move first, as the new right and bottom are measured from the new corner: moving to (10, 5)
    // with size 100 by 30 gives (10, 5, 110, 35).
    if (!(nFlags & SWP_NOMOVE)) rc.MoveToXY(x, y);
    if (!(nFlags & SWP_NOSIZE)) {
        rc.right = rc.left + (cx > 0 ? cx : 0);
        rc.bottom = rc.top + (cy > 0 ? cy : 0);
    }
    // Stored before any message goes out, so handlers that ask for the position see the new one.
    pRec->rcWindow = rc;
    if (!(nFlags & SWP_NOREDRAW)) {
        pRec->bInvalid = true;
        // The parent is marked too, since a move or a smaller size can uncover part of it.
        if (SWndRecord* pParent = AfxLookupWnd(pRec->hParent)) pParent->bInvalid = true;
    }
    if (nFlags & SWP_SHOWWINDOW) ::ShowWindow(hWnd, SW_SHOWNA);
    if (nFlags & SWP_HIDEWINDOW) ::ShowWindow(hWnd, SW_HIDE);
    if (!(nFlags & SWP_NOMOVE)) ::SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(rc.left, rc.top));
    if (!(nFlags & SWP_NOSIZE) && IsWindow(hWnd)) {
        // WM_SIZE carries the client size, not the window size that was passed in.
        CRect rcClient;
        GetClientRect(&rcClient);
        ::SendMessage(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rcClient.Width(), rcClient.Height()));
    }
    return TRUE;
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }

// Only sets a mark; UpdateWindow sends WM_PAINT for it later if the window is visible.
void CWnd::Invalidate(BOOL) {
    if (SWndRecord* pRec = AfxLookupWnd(m_hWnd)) pRec->bInvalid = true;
}

void CWnd::UpdateWindow() {
    const SWndRecord* pRec = AfxReadWnd(m_hWnd);
    if (pRec && pRec->bInvalid && IsWindowVisible()) {
        // Cleared before painting, so a handler that invalidates the window again keeps its new
        // mark.
        AfxLookupWnd(m_hWnd)->bInvalid = false;
        ::SendMessage(m_hWnd, WM_PAINT, 0, 0);
    }
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? static_cast<HFONT>(*pFont) : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const {
    // The font table owns the returned object. A window that reports no known font gives null.
    return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0)));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    // The direction goes along in dx, and the exchange reports failure through its m_bFailed flag.
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    // An accelerator (code 1, no control window) is a plain command.
    if (lParam == 0 && nCode == 1) nCode = 0;
    // FALSE means that no handler took the command, and OnWndMsg then lets the class procedure
    // have it.
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    if (!pNMHDR) return FALSE;
    // OnCmdMsg has one extra pointer, so the header and the place for the result travel together.
    AFX_NOTIFY notify{pResult, pNMHDR};
    // The high word marks the call as a notification; the notification's own code stays in the
    // header.
    return OnCmdMsg(static_cast<UINT>(pNMHDR->idFrom), MAKELONG(0, WM_NOTIFY), &notify, nullptr);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

// Being handled and the result are reported apart, because 0 is a valid result of a handled
// message.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        // A local result leaves *pResult alone when nobody handles the notification.
        LRESULT lResult = 0;
        if (!lParam || !OnNotify(wParam, lParam, &lResult)) return FALSE;
        *pResult = lResult;
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* pEntry = AfxFindMessageEntry(GetMessageMap(), message, 0, 0);
    if (!pEntry) return FALSE;
    *pResult = pEntry->pfn(this, wParam, lParam, nullptr);
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Calls the class procedure directly; going through SendMessage would lead back to WindowProc
    // and recurse.
    return AfxCallClassProc(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::PostNcDestroy() {}

LRESULT CWnd::Default() {
    auto& stack = CurrentMessages();
    if (stack.empty()) return 0;
    // Copied, because messages sent during the call below can grow the vector and move its
    // elements.
    MSG msg = stack.back();
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

int CWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    return static_cast<int>(DefWindowProc(WM_CREATE, 0, reinterpret_cast<LPARAM>(lpCreateStruct)));
}
void CWnd::OnDestroy() { DefWindowProc(WM_DESTROY, 0, 0); }
void CWnd::OnPaint() { DefWindowProc(WM_PAINT, 0, 0); }
void CWnd::OnClose() { DefWindowProc(WM_CLOSE, 0, 0); }
// MAKELPARAM keeps 16 bits of each value, so a width of 70000 would arrive as 4464.
void CWnd::OnSize(UINT nType, int cx, int cy) { DefWindowProc(WM_SIZE, nType, MAKELPARAM(cx, cy)); }
void CWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // Puts the repeat count in the low word and the flags in the high word, the layout of
    // WM_KEYDOWN's lParam.
    DefWindowProc(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
}
void CWnd::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    DefWindowProc(WM_KEYUP, nChar, MAKELPARAM(nRepCnt, nFlags));
}
void CWnd::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) { DefWindowProc(WM_CHAR, nChar, MAKELPARAM(nRepCnt, nFlags)); }
void CWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    // A null pScrollBar is passed on as a null handle, which stands for the window's own scroll
    // bar.
    DefWindowProc(WM_HSCROLL, MAKEWPARAM(nSBCode, nPos),
                  reinterpret_cast<LPARAM>(pScrollBar ? pScrollBar->m_hWnd : nullptr));
}
void CWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    DefWindowProc(WM_VSCROLL, MAKEWPARAM(nSBCode, nPos),
                  reinterpret_cast<LPARAM>(pScrollBar ? pScrollBar->m_hWnd : nullptr));
}
void CWnd::OnLButtonDown(UINT nFlags, CPoint point) {
    DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}
void CWnd::OnLButtonUp(UINT nFlags, CPoint point) { DefWindowProc(WM_LBUTTONUP, nFlags, MAKELPARAM(point.x, point.y)); }
void CWnd::OnLButtonDblClk(UINT nFlags, CPoint point) {
    DefWindowProc(WM_LBUTTONDBLCLK, nFlags, MAKELPARAM(point.x, point.y));
}
void CWnd::OnMouseMove(UINT nFlags, CPoint point) { DefWindowProc(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y)); }
BOOL CWnd::OnEraseBkgnd(CDC* pDC) {
    return static_cast<BOOL>(
        DefWindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(pDC ? pDC->GetSafeHdc() : nullptr), 0));
}
void CWnd::OnShowWindow(BOOL bShow, UINT nStatus) { DefWindowProc(WM_SHOWWINDOW, bShow, nStatus); }
void CWnd::OnSetFocus(CWnd* pOldWnd) {
    DefWindowProc(WM_SETFOCUS, reinterpret_cast<WPARAM>(pOldWnd ? pOldWnd->m_hWnd : nullptr), 0);
}
void CWnd::OnKillFocus(CWnd* pNewWnd) {
    DefWindowProc(WM_KILLFOCUS, reinterpret_cast<WPARAM>(pNewWnd ? pNewWnd->m_hWnd : nullptr), 0);
}
void CWnd::OnTimer(UINT nIDEvent) { DefWindowProc(WM_TIMER, nIDEvent, 0); }
