#pragma once

// The log page: the second tab of the TongGao edit window. It shows the shot
// log of the current clip in a host list control (one row per entry: label,
// in point, out point), the selected entry's soundbite text and log note in
// two boxes, and lets the user add, change and delete entries with the in
// and out points marked in the host's clip adjust window, reload the log from
// the clip and hand the selected entry to the active storyboard.
//
// Entry i of m_arrLogData is always row i of the list.

#include "host/KXDialog.h"
#include "host/KXListCtrl.h"
#include "host/KXNleClip.h"
#include "host/TGClipAdjust.h"
#include "logkeeper/LogData.h"
#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

// Dialog template and controls of the page.
#define IDD_LOGKEEPER_DLG 6002
#define IDC_EDIT_SOUNDBITE 6011
#define IDC_EDIT_LOGNOTE 6012
#define IDC_BTN_ADD 6013
#define IDC_BTN_MODIFY 6014
#define IDC_STATIC_LISTPLACE 6015
#define IDC_BTN_DELETE 6016
#define IDC_LIST_LOG 6017
#define IDC_BTN_EDITWND_SAVE 6018
#define IDC_BTN_ADDTOSTORYBOARD 6019
#define IDC_BTN_REFRESH 6020

class CLogKeeperDlg : public ns_KXCommCtrl::CKXDialog {
    DECLARE_DYNAMIC(CLogKeeperDlg)
public:
    CLogKeeperDlg();
    ~CLogKeeperDlg() override;

    // Shows the log of the clip (borrowed; null empties the page). The clip
    // adjust window stays.
    void LoadFromClip(NLE_KXIMPORTCLASS::CKXNleClip* pClip);
    // Forgets the clip, the clip adjust window and every entry.
    void ClearLog();
    // The log attribute string of the current entries.
    void BuildLogString(CString& strLog);
    void SetClipAdjust(CTGClipAdjust* pClipAdjust);

    // For the edit window and tests.
    ns_KXExWndCtrl::CKXListCtrl* GetListCtrl() const { return m_pListCtrl; }
    NLE_KXIMPORTCLASS::CKXNleClip* GetClip() const { return m_pClip; }
    CTGClipAdjust* GetClipAdjust() const { return m_pClipAdjust; }
    const CLogDataArray& GetLogData() const { return m_arrLogData; }

protected:
    DECLARE_MESSAGE_MAP()

public:
    BOOL OnInitDialog() override;
    void OnCancel() override;

    void OnBtnOK();
    void OnBtnAdd();
    void OnBtnModify();
    void OnBtnDelete();
    void OnBtnSaveCommand();
    LRESULT OnListSelChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnListRowActivated(WPARAM wParam, LPARAM lParam);
    void OnBtnAddToStoryBoard();
    void OnBtnRefresh();

private:
    void AddRow(int nRow, const CString& strIn, const CString& strOut);
    // The clip adjust window's points; FALSE, after the set-in-out message,
    // when they are not usable.
    BOOL TakeMarkedPoints(int& nIn, int& nOut);
    // The points and the two boxes' texts.
    void FillEntry(SLOGDATA& entry, int nIn, int nOut);
    void EmptyEntries();
    void SetBoxTexts(LPCWSTR pszSoundBite, LPCWSTR pszLogNote);
    int GetSelectedRow() const;
    static void ShowSetInOutMessage();

    ns_KXExWndCtrl::CKXListCtrl* m_pListCtrl;
    NLE_KXIMPORTCLASS::CKXNleClip* m_pClip;
    CLogDataArray m_arrLogData;
    CTGClipAdjust* m_pClipAdjust;
};
