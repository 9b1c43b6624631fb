#pragma once

// The basic information page: the first tab of the TongGao edit window. It
// holds the whole TongGao record of the clip last dropped on the window,
// shows eight of its fields in boxes and lets the user edit seven of them as
// text; the time of the event is picked in the date and time dialog. The
// fields the page does not show go back to the clip as they came.
//
// The boxes reach the record only when BuildInfoString reads them; the time
// box shows the record's odtWhen and is never read back.

#include "host/KXDialog.h"
#include "host/KXNleClip.h"
#include "platform/AfxMsgMap.h"
#include "platform/CDialog.h"
#include "platform/CObject.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "tonggao/DateTimeText.h"
#include "tonggao/TongGaoData.h"

// Dialog template and controls of the page.
#define IDD_BASICINFO_DLG 6000
#define IDC_EDIT_TGTITLE 6001
#define IDC_EDIT_TGID 6003
#define IDC_EDIT_EDITOR 6004
#define IDC_EDIT_WHEN 6005
#define IDC_EDIT_WHERE 6006
#define IDC_EDIT_WHO 6007
#define IDC_EDIT_WHAT 6008
#define IDC_EDIT_WHY 6009
#define IDC_BTN_SETTIME 6010

// The reserved attribute under which a clip keeps its TongGao document.
#define TG_BASICINFO_ATTRIBUTE_KEY u"775530F1-018B-486A-8923-7CC341C75EDB"

// How the page shows the time of the event.
#define TG_BASICINFO_TIME_FORMAT u"%Y/%m/%d-%H:%M:%S"

class CBasicInfoDlg : public ns_KXCommCtrl::CKXDialog {
    DECLARE_DYNAMIC(CBasicInfoDlg)
public:
    CBasicInfoDlg();
    ~CBasicInfoDlg() override;

    // Empties the page, then shows the TongGao document of the clip
    // (borrowed, non-null). A clip without a readable document leaves the
    // page empty with the default record.
    void LoadFromClip(NLE_KXIMPORTCLASS::CKXNleClip* pClip);
    // Forgets the clip, resets the record and empties every box.
    void ClearInfo();
    // Reads the seven text boxes into the record and writes the record's
    // document into strInfo; returns the document build's result (0 on
    // success; strInfo is left as it was on failure).
    HRESULT BuildInfoString(CString& strInfo);

    // For the edit window and tests.
    NLE_KXIMPORTCLASS::CKXNleClip* GetClip() const { return m_pClip; }
    const TongGaoData& GetTongGaoData() const { return m_TongGaoData; }
    BOOL IsTimeSet() const { return m_bTimeSet; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Neither Enter nor Esc ends the page.
    void OnCancel() override;
    void OnBtnOK();

    void OnPaint();
    void OnBtnSetTime();

    DECLARE_MESSAGE_MAP()

private:
    DateTimeValue GetTimeDialogStart() const;
    void ShowWhen();

    NLE_KXIMPORTCLASS::CKXNleClip* m_pClip;
    TongGaoData m_TongGaoData;
    BOOL m_bTimeSet;
};
