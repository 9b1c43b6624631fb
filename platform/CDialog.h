#pragma once

// Dialogs made from templates of the resource chain. A modeless dialog
// (Create) lives until its window is destroyed; DoModal creates the window,
// runs a nested message loop on the UI thread until EndDialog, destroys the
// window and returns the value given to EndDialog (-1 when the dialog could
// not be made).
//
// Enter and Esc reach a dialog as the commands IDOK and IDCANCEL; so do the
// default button and the caption's close box (WM_CLOSE). CDialog maps IDOK
// to OnOK and IDCANCEL to OnCancel, which end a modal dialog with IDOK and
// IDCANCEL (a modeless one is hidden).

#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

struct SDLGTEMPLATE;

class PLATFORM_API CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless creation from a template of the resource chain, or from a
    // template record.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL CreateIndirect(const SDLGTEMPLATE* pTemplate, CWnd* pParentWnd = nullptr);

    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Maps a rectangle from the dialog's units to pixels.
    void MapDialogRect(LPRECT lpRect) const;

    UINT m_nIDHelp = 0;

protected:
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;
    const SDLGTEMPLATE* m_pTemplate = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateFromTemplate(const SDLGTEMPLATE* pTemplate, CWnd* pParentWnd, BOOL bModal);
    BOOL m_bEndModal = FALSE;
    int m_nModalResult = -1;
};

// Whether a message is a dialog's keyboard command (Enter, Esc) and, if so,
// performs it. TRUE when the message was taken.
PLATFORM_API BOOL IsDialogMessage(HWND hDlg, MSG* pMsg);

// The state of one data exchange between a dialog and its controls.
class PLATFORM_API CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;  // TRUE: controls -> members; FALSE: members -> controls
    CWnd* m_pDlgWnd;

    // The window of control nIDC; null when the dialog has none.
    HWND PrepareCtrl(int nIDC);
    void Fail();
    BOOL m_bFailed = FALSE;
};

// Attaches a control object to the dialog's control window nIDC (once: a
// control that already has a window is left as it is).
PLATFORM_API void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
PLATFORM_API void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
PLATFORM_API void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
