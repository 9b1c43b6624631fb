#pragma once

// The date and time dialog: a modal dialog in which the user picks a
// calendar date (date edit), the hour and minute of the day (slider over the
// minutes 0 to 1439) and the second (time edit, which follows the slider).
//
//   CSetDateTimeDlg dlg;
//   dlg.m_odtDateTime = start;
//   if (dlg.DoModal() == IDOK) picked = dlg.m_odtDateTime;

#include "host/KXDateCodeEdit.h"
#include "host/KXDialog.h"
#include "host/KXSliderCtrl.h"
#include "host/KXTimeEdit.h"
#include "platform/AfxMsgMap.h"
#include "platform/CRect.h"
#include "platform/CWnd.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "tonggao/DateTimeText.h"

#define IDD_SETDATETIME_DLG 6020
#define IDC_SETDATE_STATIC 6021
#define IDC_DATE_EDIT 6022
#define IDC_SETTIME_STATIC 6023
#define IDC_TIME_EDIT 6024
#define IDC_TIME_SLIDER 6025

class AFX_EXT_CLASS CSetDateTimeDlg : public ns_KXCommCtrl::CKXDialog {
public:
    explicit CSetDateTimeDlg(CWnd* pParent = nullptr);
    ~CSetDateTimeDlg() override;

    // The start value before DoModal, the picked value after IDOK. Slider
    // moves and date changes rewrite it while the dialog is open.
    DateTimeValue m_odtDateTime;

    // Whether the date edit accepts input; takes effect when the dialog
    // opens, so it is set before DoModal.
    void SetDateEnable(BOOL bEnable);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

    BOOL m_bDateEnable;
    ns_KXExWndCtrl::CKXTimeEdit m_editTime;
    // 1: a slider move or a date change also rewrites the time edit. A
    // time-edit change sets it to 0 so that the seconds the user typed
    // survive the next slider or date handling, which sets it back to 1.
    BOOL m_bSyncTimeEdit;
    ns_KXExWndCtrl::CKXDateCodeEdit m_editDate;
    ns_KXCommCtrl::CKXSliderCtrl m_sliderTime;

    DECLARE_MESSAGE_MAP()

private:
    void CreateDateEdit();
    void CreateTimeEdit();
    void LoadControls();
    // Rewrites m_odtDateTime from the date edit and the slider (second 0)
    // and brings the time edit along unless a time-edit change asked not to.
    void FollowSliderAndDate();
    CRect PlaceHolderRect(int nID) const;
};
