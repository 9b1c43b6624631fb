#include "platform/CDialog.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/AfxExtension.h"
#include "platform/AfxMsgMap.h"
#include "platform/CFont.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CWnd.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageQueue.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "platform/WndInternal.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
    ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

// Only stores its arguments; the window is made by Create or DoModal.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
    // The window is destroyed only while the handle map still ties it to this object.
    if (m_hWnd && CWnd::FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDTemplate = nIDTemplate;
    // A null parent keeps the one given to the constructor.
    if (pParentWnd) m_pParentWnd = pParentWnd;
    const SDLGTEMPLATE* pTemplate = AfxFindDialogTemplate(nIDTemplate);
    if (!pTemplate) return FALSE;
    return CreateFromTemplate(pTemplate, m_pParentWnd, FALSE);
}

BOOL CDialog::CreateIndirect(const SDLGTEMPLATE* pTemplate, CWnd* pParentWnd) {
    if (!pTemplate) return FALSE;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    return CreateFromTemplate(pTemplate, m_pParentWnd, FALSE);
}

BOOL CDialog::CreateFromTemplate(const SDLGTEMPLATE* pTemplate, CWnd* pParentWnd, BOOL bModal) {
    if (m_hWnd) return FALSE;
    m_pTemplate = pTemplate;
    CSize base = AfxGetTemplateBaseUnits(pTemplate);
    HFONT hFont = (pTemplate->dwStyle & DS_SETFONT) ? AfxGetTemplateFont(pTemplate->lpszFaceName, pTemplate->wPointSize)
                                                    : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));

    DWORD dwStyle = pTemplate->dwStyle;
    DWORD dwExStyle = pTemplate->dwExStyle;
    if (dwStyle & DS_MODALFRAME) dwExStyle |= WS_EX_DLGMODALFRAME;
    BOOL bShow = bModal || (dwStyle & WS_VISIBLE);
    dwStyle &= ~static_cast<DWORD>(WS_VISIBLE);

    CRect rcClient = AfxDialogUnitsToPixels(base, pTemplate->x, pTemplate->y, pTemplate->cx, pTemplate->cy);
    CRect insets = AfxGetNonClientInsets(dwStyle, dwExStyle);
    HWND hParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    CPoint ptAt = rcClient.TopLeft();
    // A pop-up's place counts from its owner's client area.
    if (!(dwStyle & WS_CHILD) && hParent && !(dwStyle & DS_ABSALIGN)) ptAt = ptAt + AfxClientOrigin(hParent);

    CREATESTRUCT cs{nullptr,
                    AfxFindResourceHandle(pTemplate->nIDTemplate),
                    nullptr,
                    hParent,
                    rcClient.Height() + insets.top + insets.bottom,
                    rcClient.Width() + insets.left + insets.right,
                    ptAt.y,
                    ptAt.x,
                    static_cast<LONG>(dwStyle),
                    pTemplate->lpszCaption ? pTemplate->lpszCaption : u"",
                    u"#32770",
                    dwExStyle};
    HWND hDlg = AfxCreateWindowEx(cs, this);
    if (!hDlg) return FALSE;
    ::SendMessage(hDlg, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);

    for (int i = 0; i < pTemplate->nItems; ++i) {
        const SDLGITEMTEMPLATE& item = pTemplate->pItems[i];
        CRect rc = AfxDialogUnitsToPixels(base, item.x, item.y, item.cx, item.cy);
        CREATESTRUCT csItem{nullptr,
                            cs.hInstance,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(item.nID)),
                            hDlg,
                            rc.Height(),
                            rc.Width(),
                            rc.top,
                            rc.left,
                            static_cast<LONG>(item.dwStyle | WS_CHILD),
                            item.lpszText ? item.lpszText : u"",
                            item.lpszClass,
                            item.dwExStyle};
        HWND hCtl = AfxCreateWindowEx(csItem, nullptr);
        if (!hCtl) {
            if (pTemplate->dwStyle & DS_NOFAILCREATE) continue;
            if (IsWindow(hDlg)) ::DestroyWindow(hDlg);
            return FALSE;
        }
        ::SendMessage(hCtl, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
    }

    ::SendMessage(hDlg, WM_INITDIALOG, 0, 0);
    if (!IsWindow(hDlg)) return FALSE;
    if (bShow) ::ShowWindow(hDlg, SW_SHOWNORMAL);
    return IsWindow(hDlg);
}

INT_PTR CDialog::DoModal() {
    // A template already kept in m_pTemplate is used before a lookup by ID.
    const SDLGTEMPLATE* pTemplate = m_pTemplate ? m_pTemplate : AfxFindDialogTemplate(m_nIDTemplate);
    if (!pTemplate) return -1;
    HWND hOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    BOOL bEnableOwner = FALSE;
    // Only an enabled owner is disabled and later enabled again. An owner that was already
    // disabled, for instance by another modal dialog, is left that way.
    if (hOwner && ::IsWindowEnabled(hOwner)) {
        ::EnableWindow(hOwner, FALSE);
        bEnableOwner = TRUE;
    }
    // Both are reset before creation because OnInitDialog may already call EndDialog; resetting
    // them afterwards would lose its result. The -1 stays if the window is destroyed without
    // EndDialog.
    m_bEndModal = FALSE;
    m_nModalResult = -1;
    if (!CreateFromTemplate(pTemplate, m_pParentWnd, TRUE)) {
        if (bEnableOwner) ::EnableWindow(hOwner, TRUE);
        return -1;
    }
    // The handle is copied so that the loop and the pop below can still name the window after a
    // handler has destroyed it.
    HWND hDlg = m_hWnd;
    // If EndDialog was called during initialisation, the loop is skipped.
    if (!m_bEndModal) {
        AfxPushModalDialog(hDlg);
        while (!m_bEndModal && IsWindow(hDlg)) {
            if (!AfxPumpMessage()) {
                // The application quits: leave the loop and let the outer
                // loop see the quit too.
                PostQuitMessage(AfxGetLastQuitCode());
                m_nModalResult = -1;
                break;
            }
        }
        AfxPopModalDialog(hDlg);
    }
    // The owner is enabled while the dialog still exists, so it is able to take activation when
    // the dialog goes.
    if (bEnableOwner && IsWindow(hOwner)) ::EnableWindow(hOwner, TRUE);
    if (IsWindow(hDlg)) ::DestroyWindow(hDlg);
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
    // Nothing is destroyed here: DoModal sees the flag after the current message and destroys the
    // window itself. A modeless dialog stays hidden until its owner destroys it.
    m_nModalResult = nResult;
    m_bEndModal = TRUE;
    if (m_hWnd) ShowWindow(SW_HIDE);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // When the exchange fails, the dialog stays open for the user to correct the input.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) { return IsDialogMessage(m_hWnd, pMsg); }

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CDialog::MapDialogRect(LPRECT lpRect) const {
    // Without a template the default base units are used.
    CSize base = m_pTemplate ? AfxGetTemplateBaseUnits(m_pTemplate) : AfxGetDialogBaseUnits(nullptr, 0);
    *lpRect = AfxDialogUnitsToPixels(base, lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                                     lpRect->bottom - lpRect->top);
}

namespace {

bool IsPushButton(HWND hWnd) {
    if (AfxGetClassName(hWnd).Compare(u"Button") != 0) return false;
    // The button kind is a value in the low style bits, not a flag, so it is masked out and
    // compared whole. Check boxes and group boxes share the class but fail this test.
    DWORD dwType = static_cast<DWORD>(::GetWindowLong(hWnd, GWL_STYLE)) & BS_TYPEMASK;
    return dwType == BS_PUSHBUTTON || dwType == BS_DEFPUSHBUTTON;
}

// The button that Enter presses: the default push button, else IDOK.
HWND DefaultButton(HWND hDlg, int* pnID) {
    for (HWND h = ::GetWindow(hDlg, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (IsPushButton(h) && (static_cast<DWORD>(::GetWindowLong(h, GWL_STYLE)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            *pnID = static_cast<int>(::GetWindowLong(h, GWL_ID));
            return h;
        }
    }
    *pnID = IDOK;
    return ::GetDlgItem(hDlg, IDOK);
}

}  // namespace

BOOL IsDialogMessage(HWND hDlg, MSG* pMsg) {
    // Only key presses aimed at the dialog or a window inside it are taken; everything else goes
    // on to normal dispatch.
    if (!pMsg || pMsg->message != WM_KEYDOWN || !IsWindow(hDlg) || !AfxIsWithin(hDlg, pMsg->hwnd)) return FALSE;
    HWND hTarget = pMsg->hwnd;
    if (pMsg->wParam == VK_ESCAPE) {
        ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, IDCANCEL)));
        return TRUE;
    }
    if (pMsg->wParam != VK_RETURN) return FALSE;
    DWORD dwStyle = static_cast<DWORD>(::GetWindowLong(hTarget, GWL_STYLE));
    // A multiline edit with ES_WANTRETURN keeps Enter for a new line.
    if (AfxGetClassName(hTarget).Compare(u"Edit") == 0 && (dwStyle & ES_MULTILINE) && (dwStyle & ES_WANTRETURN))
        return FALSE;
    int nID = IDOK;
    HWND hButton = nullptr;
    // A focused push button takes Enter ahead of the default one: with focus on button 1005 the
    // command is 1005, not IDOK.
    if (hTarget != hDlg && IsPushButton(hTarget)) {
        hButton = hTarget;
        nID = static_cast<int>(::GetWindowLong(hTarget, GWL_ID));
    } else {
        hButton = DefaultButton(hDlg, &nID);
    }
    // A disabled button swallows the key without a command. With no button at all, IDOK is still
    // sent, with a null control handle.
    if (hButton && !::IsWindowEnabled(hButton)) return TRUE;
    ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), reinterpret_cast<LPARAM>(hButton));
    return TRUE;
}

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND hCtl = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
    if (!hCtl) Fail();
    return hCtl;
}

// The mark stays set for the whole exchange, so one failure is not undone by later successes.
void CDataExchange::Fail() { m_bFailed = TRUE; }

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // The exchange runs again for each UpdateData, so only the first run attaches the control.
    if (rControl.m_hWnd) return;
    HWND hCtl = pDX->PrepareCtrl(nIDC);
    if (hCtl && !rControl.SubclassWindow(hCtl)) pDX->Fail();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hCtl = pDX->PrepareCtrl(nIDC);
    if (!hCtl) return;
    if (pDX->m_bSaveAndValidate)
        value = AfxGetWindowText(hCtl);
    else
        ::SetWindowText(hCtl, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    HWND hCtl = pDX->PrepareCtrl(nIDC);
    if (!hCtl) return;
    if (pDX->m_bSaveAndValidate) {
        CString str = AfxGetWindowText(hCtl);
        str.Trim();
        std::string text = str.ToUtf8();
        char* pEnd = nullptr;
        long n = text.empty() ? 0 : std::strtol(text.c_str(), &pEnd, 10);
        // The whole trimmed text must be a decimal number: " 42 " gives 42, while "12a" stops at
        // the a and fails. Empty text also fails, and is tested first because pEnd is then still
        // null. On failure value keeps its old content.
        if (text.empty() || *pEnd != 0) {
            pDX->Fail();
            return;
        }
        value = static_cast<int>(n);
    } else {
        CString str;
        str.Format(u"%d", value);
        ::SetWindowText(hCtl, str);
    }
}
