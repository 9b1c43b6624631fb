#pragma once

// The TongGao edit window: a skinned top-level frame with a tab strip over
// the basic information page (tab 0), the log page (tab 1) and a tab without
// a page (tab 2), and a save button in the strip below the tabs. The window
// works on one clip at a time, the current clip: the host drops a clip on
// it (WM_CLIP_ITEM_DROP_TO_CURSOR, host/KXDropInfo.h), both pages show what is
// stored on the clip, and "保存" writes both pages back to the clip.
//
//   CTGEditWindow* pWnd = new CTGEditWindow;
//   pWnd->Create(u"通稿", CRect(0, 0, 800, 600), nullptr);
//   pWnd->SetClipAdjustWnd(pClipAdjust);
//   ...
//   delete pWnd;   // deletes both pages
//
// The pages, the clip adjust window and the current clip are reached only
// after Create has succeeded. Closing the window hides it and empties it; it
// lives until its owner deletes it.

#include "host/KXButton.h"
#include "host/KXFrameWnd.h"
#include "host/KXTabCtrlWnd.h"
#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

class CBasicInfoDlg;
class CLogKeeperDlg;
class CTGClipAdjust;
namespace NLE_KXIMPORTCLASS {
class CKXNleClip;
}

// The save button; the log page routes this id to a handler that does nothing.
#define IDC_TGEDIT_BTN_SAVE 6018
// Tab values of the two pages.
#define TGEDIT_TABVALUE_BASICINFO 111
#define TGEDIT_TABVALUE_LOGKEEPER 222
// Height of the strip below the tab control that holds the save button.
#define TGEDIT_BUTTON_STRIP_HEIGHT 40

class AFX_EXT_CLASS CTGEditWindow : public ns_KXCommCtrl::CKXFrameWnd {
    DECLARE_DYNAMIC(CTGEditWindow)
public:
    CTGEditWindow();
    ~CTGEditWindow() override;

    // Registers the window class and creates the popup window at the
    // rectangle (screen coordinates); the parent may be null.
    BOOL Create(LPCWSTR lpszTitle, const CRect& rect, CWnd* pParentWnd);

    // The host's clip adjust window (borrowed), handed on to the log page.
    void SetClipAdjustWnd(CTGClipAdjust* pClipAdjust);
    // The basic information page's TongGao XML text.
    void GetTGInfoString(CString& strInfo);

    // The save command (button 6018); the host may call it directly.
    void OnBtnSave();
    // The drop handler: 0 when the drop was taken or ignored, -1 when refused.
    LRESULT OnMessageClipItemDropToCursor(WPARAM wParam, LPARAM lParam);

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSize(UINT nType, int cx, int cy);
    void OnClose();

    // For the host's views and tests.
    ns_KXExWndCtrl::CKXTabCtrlWnd& GetTabCtrl() { return m_wndTab; }
    ns_KXCommCtrl::CKXButton& GetSaveButton() { return m_btnSave; }
    CBasicInfoDlg* GetBasicInfoDlg() const { return m_pBasicInfoDlg; }
    CLogKeeperDlg* GetLogKeeperDlg() const { return m_pLogKeeperDlg; }
    CTGClipAdjust* GetClipAdjust() const { return m_pClipAdjust; }
    NLE_KXIMPORTCLASS::CKXNleClip* GetCurClip() const { return m_pCurClip; }

protected:
    void ResetSize();

    ns_KXExWndCtrl::CKXTabCtrlWnd m_wndTab;
    CBasicInfoDlg* m_pBasicInfoDlg;
    CLogKeeperDlg* m_pLogKeeperDlg;
    CTGClipAdjust* m_pClipAdjust;
    NLE_KXIMPORTCLASS::CKXNleClip* m_pCurClip;
    ns_KXCommCtrl::CKXButton m_btnSave;

    DECLARE_MESSAGE_MAP()

private:
    // The steps of a save after the right to update was granted; FALSE
    // when a write or the save itself failed.
    BOOL WriteAndSaveClip(const CString& strInfo, const CString& strLog);
    static void ShowMessage(LPCWSTR pszText);
};
