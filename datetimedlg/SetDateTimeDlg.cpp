/*
 * Runs a modal dialog whose date edit, slider and time edit together stand for one date-time,
 * m_odtDateTime. Opening builds the two edits over places in the template and loads all controls
 * from that value. After that, slider and date events rebuild the value with second 0, while
 * typing a time only moves the slider. OnOK composes the final value from all three controls, so
 * the seconds come back in there.
 */
#include "datetimedlg/SetDateTimeDlg.h"

#include "datetimedlg/TimeOfDay.h"
#include "host/KXCommonFun.h"
#include "host/KXDialog.h"
#include "host/KXSysCtrlFace.h"
#include "host/KXTimeEdit.h"
#include "host/KXTranslate.h"
#include "platform/AfxMsgMap.h"
#include "platform/CDialog.h"
#include "platform/CFont.h"
#include "platform/CRect.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

using namespace ns_KXCommCtrl;

namespace {
// 23:59 as minutes after midnight: 23 * 60 + 59.
constexpr int kLastMinuteOfDay = 1439;
constexpr int kSliderPageMinutes = 5;
constexpr int kSliderLineMinutes = 1;
constexpr DWORD kDateEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr int kTimeEditStyle = 2;

// Drops the fraction, so 59.9 gives 59.
int WholeSeconds(double dSeconds) { return static_cast<int>(dSeconds); }
}  // namespace

BEGIN_MESSAGE_MAP(CSetDateTimeDlg, CKXDialog)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CSetDateTimeDlg::CSetDateTimeDlg(CWnd* pParent)
    : CKXDialog(IDD_SETDATETIME_DLG, pParent), m_bDateEnable(TRUE), m_bSyncTimeEdit(TRUE) {}

CSetDateTimeDlg::~CSetDateTimeDlg() = default;

void CSetDateTimeDlg::SetDateEnable(BOOL bEnable) { m_bDateEnable = bEnable; }

void CSetDateTimeDlg::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, IDC_TIME_SLIDER, m_sliderTime); }

BOOL CSetDateTimeDlg::OnInitDialog() {
    // DoDataExchange has to attach m_sliderTime before the slider calls below can reach a window.
    CKXDialog::OnInitDialog();

    SetWindowText(KXTranslate(u"IDS_SETDATETIMEDLG_TITLE", 0, 1));
    SetDlgItemText(IDC_SETDATE_STATIC, KXTranslate(u"IDS_SETDATE_STATIC", 0, 1));
    SetDlgItemText(IDC_SETTIME_STATIC, KXTranslate(u"IDS_SETTIME_STATIC", 0, 1));

    CreateDateEdit();

    // Set before LoadControls positions the slider, so that a minute such as 620 lies inside the
    // range.
    m_sliderTime.SetRange(0, kLastMinuteOfDay, FALSE);
    m_sliderTime.SetPageSize(kSliderPageMinutes);
    m_sliderTime.SetLineSize(kSliderLineMinutes);

    CreateTimeEdit();
    LoadControls();

    UpdateData(FALSE);
    return TRUE;
}

// Gives the control's rectangle in the dialog's client coordinates, which a child window is
// created with; GetWindowRect alone gives screen coordinates. nID must name a control that already
// exists.
CRect CSetDateTimeDlg::PlaceHolderRect(int nID) const {
    CRect rect;
    GetDlgItem(nID)->GetWindowRect(&rect);
    ScreenToClient(&rect);
    return rect;
}

void CSetDateTimeDlg::CreateDateEdit() {
    // The rectangle is measured before the new edit exists, since both use the same id.
    m_editDate.Create(kDateEditStyle, PlaceHolderRect(IDC_DATE_EDIT), this, IDC_DATE_EDIT);
}

void CSetDateTimeDlg::CreateTimeEdit() {
    CFont* pFont = CFont::FromHandle(CKXSysCtrlFace::GetDefaultKXSysFont(0));
    const CRect rect = PlaceHolderRect(IDC_TIME_EDIT);
    m_editTime.CreateTimeEdit(&rect, this, IDC_TIME_EDIT, NLE_KXCOMMONFUN::g_enumVideoStandard);
    m_editTime.SetFont(pFont);
    m_editTime.SetTimeEditStyle(kTimeEditStyle);
}

void CSetDateTimeDlg::LoadControls() {
    const SDateTimeParts parts = GetDateTimeParts(m_odtDateTime);

    // The time edit counts seconds from midnight: 10:20:30 becomes 37230.
    m_editTime.SetCurrentTime(static_cast<double>(parts.nHour * 3600 + parts.nMinute * 60 + parts.nSecond));

    // The zero in third place is the day of the week, which SYSTEMTIME keeps between month and
    // day; the last is the milliseconds.
    SYSTEMTIME st = {static_cast<WORD>(parts.nYear),
                     static_cast<WORD>(parts.nMonth),
                     0,
                     static_cast<WORD>(parts.nDay),
                     static_cast<WORD>(parts.nHour),
                     static_cast<WORD>(parts.nMinute),
                     static_cast<WORD>(parts.nSecond),
                     0};
    m_editDate.SetDate(st, 1);
    m_editDate.EnableWindow(m_bDateEnable ? TRUE : FALSE);

    m_sliderTime.SetPos(parts.nHour * 60 + parts.nMinute);
}

void CSetDateTimeDlg::FollowSliderAndDate() {
    int nHour = 0;
    int nMinute = 0;
    SliderPosToHourMinute(m_sliderTime.GetPos(), nHour, nMinute);

    SYSTEMTIME stDate = {};
    m_editDate.GetDate(stDate);
    m_odtDateTime = ComposeDateTime(stDate.wYear, stDate.wMonth, stDate.wDay, nHour, nMinute, 0);

    // After typing 10:20:30 the flag is FALSE, so this pass leaves the edit alone and only sets
    // the flag again; the next pass writes 37200 (10:20:00) into it.
    if (m_bSyncTimeEdit) {
        const SDateTimeParts parts = GetDateTimeParts(m_odtDateTime);
        m_editTime.SetCurrentTime(static_cast<double>((parts.nHour * 60 + parts.nMinute) * 60));
    } else {
        m_bSyncTimeEdit = TRUE;
    }

    UpdateData(FALSE);
}

void CSetDateTimeDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    // Scroll messages from other controls are told apart by window handle and go only to the base
    // class.
    if (pScrollBar && m_sliderTime.m_hWnd && pScrollBar->m_hWnd == m_sliderTime.m_hWnd) FollowSliderAndDate();
    CKXDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}

BOOL CSetDateTimeDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (wParam == IDC_DATE_EDIT) {
        UpdateData(TRUE);
        FollowSliderAndDate();
    }
    return CKXDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CSetDateTimeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The low word holds the control id, the high word the notification code.
    if (LOWORD(wParam) == IDC_TIME_EDIT && HIWORD(wParam) == KXTIMEEDIT_CHANGED) {
        // With 37230 seconds this gives hour 10 and minute 20, hence slider position 620.
        // m_odtDateTime stays as it was until a later slider or date event, or OnOK.
        const int nSeconds = WholeSeconds(m_editTime.GetCurrentTimeValue());
        const int nHour = nSeconds / 3600;
        const int nMinute = nSeconds % 3600 / 60;
        m_bSyncTimeEdit = FALSE;
        m_sliderTime.SetPos(HourMinuteToSliderPos(nHour, nMinute));
    }
    return CKXDialog::OnCommand(wParam, lParam);
}

void CSetDateTimeDlg::OnOK() {
    UpdateData(TRUE);

    SYSTEMTIME stDate = {};
    m_editDate.GetDate(stDate);
    int nHour = 0;
    int nMinute = 0;
    SliderPosToHourMinute(m_sliderTime.GetPos(), nHour, nMinute);

    // Only the second is taken from the time edit, 30 for 37230; hour and minute come from the
    // slider.
    const int nSecond = WholeSeconds(m_editTime.GetCurrentTimeValue()) % 3600 % 60;
    m_odtDateTime = ComposeDateTime(stDate.wYear, stDate.wMonth, stDate.wDay, nHour, nMinute, nSecond);

    // Comes last, because the base class ends the dialog and the controls must be read before
    // that.
    CKXDialog::OnOK();
}
