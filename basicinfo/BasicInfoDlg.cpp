/*
 * Moves a TongGao record between a clip's reserved XML attribute and the boxes of a dialog page.
 * LoadFromClip clears the page, parses the clip's document into m_TongGaoData and fills the boxes
 * from it; BuildInfoString goes the other way, pulling the text boxes into the record before
 * serializing it for its caller. The time takes a separate route: OnBtnSetTime stores the picked
 * value straight into the record and ShowWhen redraws its box from there. m_bTimeSet helps
 * GetTimeDialogStart choose between the record's time and the clock when the picker opens.
 */
#include "basicinfo/BasicInfoDlg.h"

#include <ctime>

#include "datetimedlg/SetDateTimeDlg.h"
#include "host/KXDialog.h"
#include "host/KXNleClip.h"
#include "platform/AfxMsgMap.h"
#include "platform/CDC.h"
#include "platform/CDialog.h"
#include "platform/CObject.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "tonggao/DateTimeText.h"
#include "tonggao/TongGaoData.h"
#include "tonggao/TongGaoXml.h"

using namespace ns_KXCommCtrl;

namespace {

// The boxes that show text fields of the record, in the order they are
// filled and read.
struct STextBox {
    int nID;
    CString TongGaoData::*pField;
};
// BuildInfoString reads only these pairs, so a field without an entry here keeps its loaded value
// when the document is built.
const STextBox kTextBoxes[] = {
    {IDC_EDIT_TGTITLE, &TongGaoData::strTongGaoTitle},
    {IDC_EDIT_TGID, &TongGaoData::strTongGaoID},
    {IDC_EDIT_EDITOR, &TongGaoData::strEditor},
    {IDC_EDIT_WHERE, &TongGaoData::strWhere},
    {IDC_EDIT_WHO, &TongGaoData::strWho},
    {IDC_EDIT_WHAT, &TongGaoData::strWhat},
    {IDC_EDIT_WHY, &TongGaoData::strWhy},
};

// Every box of the page, the time box included, in the order they are emptied.
const int kAllBoxes[] = {IDC_EDIT_TGTITLE, IDC_EDIT_TGID, IDC_EDIT_EDITOR, IDC_EDIT_WHEN,
                         IDC_EDIT_WHERE,   IDC_EDIT_WHO,  IDC_EDIT_WHAT,   IDC_EDIT_WHY};

// The current local time to the second; invalid when the clock or its
// conversion to local calendar time fails.
DateTimeValue CurrentLocalTime() {
    DateTimeValue dtv;
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local)) {
        dtv.status = DateTimeValue::invalid;
        return dtv;
    }
    // Filled by position in SYSTEMTIME order, where the weekday comes before the day of the month.
    // The tm structure counts years from 1900 and months from 0, so July 2007 arrives as 107 and 6
    // and becomes 2007 and 7.
    const SYSTEMTIME st = {static_cast<WORD>(local.tm_year + 1900), static_cast<WORD>(local.tm_mon + 1),
                           static_cast<WORD>(local.tm_wday),        static_cast<WORD>(local.tm_mday),
                           static_cast<WORD>(local.tm_hour),        static_cast<WORD>(local.tm_min),
                           static_cast<WORD>(local.tm_sec),         0};
    dtv.status = DateTimeFromSystemTime(st, dtv) ? DateTimeValue::valid : DateTimeValue::invalid;
    return dtv;
}

}  // namespace

IMPLEMENT_DYNAMIC(CBasicInfoDlg, CKXDialog)

BEGIN_MESSAGE_MAP(CBasicInfoDlg, CKXDialog)
    ON_COMMAND(IDOK, &CBasicInfoDlg::OnBtnOK)
    ON_COMMAND(IDCANCEL, &CBasicInfoDlg::OnCancel)
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_BTN_SETTIME, &CBasicInfoDlg::OnBtnSetTime)
END_MESSAGE_MAP()

CBasicInfoDlg::CBasicInfoDlg() : CKXDialog(IDD_BASICINFO_DLG, nullptr), m_pClip(nullptr), m_bTimeSet(FALSE) {}

CBasicInfoDlg::~CBasicInfoDlg() = default;

void CBasicInfoDlg::DoDataExchange(CDataExchange*) {}

BOOL CBasicInfoDlg::OnInitDialog() {
    CKXDialog::OnInitDialog();
    return TRUE;
}

void CBasicInfoDlg::OnCancel() {}

void CBasicInfoDlg::OnBtnOK() {}

void CBasicInfoDlg::OnPaint() { CPaintDC dc(this); }

void CBasicInfoDlg::LoadFromClip(NLE_KXIMPORTCLASS::CKXNleClip* pClip) {
    // Has to run before m_pClip is assigned, because it nulls that pointer. If the parse below
    // fails, the clip stays attached while the boxes stay empty.
    ClearInfo();
    m_pClip = pClip;

    CString strXml;
    m_pClip->m_pResItem->GetAttriReservedString(CString(TG_BASICINFO_ATTRIBUTE_KEY), strXml);
    if (ParseTongGaoXml(m_TongGaoData, strXml) != S_OK) return;

    // Set for any document that parses, even if its time is not valid; GetTimeDialogStart
    // therefore checks the status as well.
    m_bTimeSet = TRUE;
    SetDlgItemText(IDC_EDIT_TGTITLE, m_TongGaoData.strTongGaoTitle);
    SetDlgItemText(IDC_EDIT_TGID, m_TongGaoData.strTongGaoID);
    SetDlgItemText(IDC_EDIT_EDITOR, m_TongGaoData.strEditor);
    ShowWhen();
    SetDlgItemText(IDC_EDIT_WHERE, m_TongGaoData.strWhere);
    SetDlgItemText(IDC_EDIT_WHO, m_TongGaoData.strWho);
    SetDlgItemText(IDC_EDIT_WHAT, m_TongGaoData.strWhat);
    SetDlgItemText(IDC_EDIT_WHY, m_TongGaoData.strWhy);
}

void CBasicInfoDlg::ClearInfo() {
    m_pClip = nullptr;
    m_bTimeSet = FALSE;
    m_TongGaoData = TongGaoData();
    for (int nID : kAllBoxes) SetDlgItemText(nID, u"");
}

HRESULT CBasicInfoDlg::BuildInfoString(CString& strInfo) {
    // The record is overwritten before the build, so the edits stay in it even when the build
    // fails. odtWhen is not touched here and goes out as the record holds it.
    for (const STextBox& box : kTextBoxes) GetDlgItemText(box.nID, m_TongGaoData.*box.pField);
    return BuildTongGaoXml(m_TongGaoData, strInfo);
}

DateTimeValue CBasicInfoDlg::GetTimeDialogStart() const {
    if (m_bTimeSet && m_TongGaoData.odtWhen.status == DateTimeValue::valid) return m_TongGaoData.odtWhen;
    return CurrentLocalTime();
}

void CBasicInfoDlg::OnBtnSetTime() {
    CSetDateTimeDlg dlg;
    dlg.m_odtDateTime = GetTimeDialogStart();
    // Cancelling leaves the record, the time box and m_bTimeSet as they were.
    if (dlg.DoModal() != IDOK) return;

    m_TongGaoData.odtWhen = dlg.m_odtDateTime;
    ShowWhen();
    m_bTimeSet = TRUE;
}

void CBasicInfoDlg::ShowWhen() {
    SetDlgItemText(IDC_EDIT_WHEN, DateTimeToText(m_TongGaoData.odtWhen, TG_BASICINFO_TIME_FORMAT));
}
