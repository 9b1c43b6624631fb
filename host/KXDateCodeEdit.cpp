/*
 * Keeps one SYSTEMTIME and turns program calls, user calls and key messages into changes of it.
 * What comes from the user side meets in ApplyUserDate, which checks the three numbers, stores
 * them through ShowDate and then tells the parent. SetDate goes to ShowDate directly and so skips
 * both the check and the message. OnChar and OnKeyDown share m_nCaret, which counts the eight
 * digits and not the characters of the window text with its hyphens.
 */
#include "host/KXDateCodeEdit.h"

#include "host/KXControlUtil.h"
#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

namespace ns_KXExWndCtrl {

IMPLEMENT_DYNAMIC(CKXDateCodeEdit, CWnd)

BEGIN_MESSAGE_MAP(CKXDateCodeEdit, CWnd)
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

namespace {
// 1900 divides by 100 but not by 400 and has no leap day; 2000 divides by 400 and has one.
bool IsLeapYear(int nYear) { return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0; }

// The month is tested before it indexes kDays. For 2023-02-29 the last day is 28 + 0, so it is
// refused; for 2024-02-29 it is 28 + 1 and passes.
bool IsPossibleDate(int nYear, int nMonth, int nDay) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (nYear < 100 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1) return false;
    int nLast = kDays[nMonth - 1] + (nMonth == 2 && IsLeapYear(nYear) ? 1 : 0);
    return nDay <= nLast;
}
}  // namespace

// SYSTEMTIME puts the day of the week third, so 6 is Saturday and 30 is the day.
CKXDateCodeEdit::CKXDateCodeEdit() : m_st{1899, 12, 6, 30, 0, 0, 0, 0} {}

CKXDateCodeEdit::~CKXDateCodeEdit() = default;

// The first window text comes from m_st, so a date set before the window exists shows once it is
// created.
BOOL CKXDateCodeEdit::Create(DWORD dwStyle, CRect rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(KXControlUtil::ControlClass(u"KXDateCodeEdit"), FormatDate(m_st), dwStyle, rect, pParentWnd,
                        nID);
}

BOOL CKXDateCodeEdit::SetDate(SYSTEMTIME st, int nReserved) {
    m_nSetDateFlag = nReserved;
    ShowDate(st);
    return TRUE;
}

void CKXDateCodeEdit::ShowDate(const SYSTEMTIME& st) {
    m_st = st;
    if (m_hWnd) SetWindowText(FormatDate(m_st));
}

BOOL CKXDateCodeEdit::GetDate(SYSTEMTIME& st) const {
    st = m_st;
    return TRUE;
}

BOOL CKXDateCodeEdit::UserSetDate(const SYSTEMTIME& st) {
    if (!KXControlUtil::CanUserReach(this)) return FALSE;
    return ApplyUserDate(st.wYear, st.wMonth, st.wDay);
}

BOOL CKXDateCodeEdit::ApplyUserDate(int nYear, int nMonth, int nDay) {
    if (!IsPossibleDate(nYear, nMonth, nDay)) return FALSE;
    // Starting from the held value keeps its hour, minute, second and millisecond; the user
    // changes just the calendar part.
    SYSTEMTIME st = m_st;
    st.wYear = static_cast<WORD>(nYear);
    st.wMonth = static_cast<WORD>(nMonth);
    st.wDay = static_cast<WORD>(nDay);
    // The date is stored before the parent hears of it, so a handler that calls GetDate reads the
    // new one. Setting the date already held notifies as well.
    ShowDate(st);
    KXControlUtil::NotifyParent(this, KXDATEEDIT_CHANGED);
    return TRUE;
}

BOOL CKXDateCodeEdit::UserSetDate(int nYear, int nMonth, int nDay) {
    if (!KXControlUtil::CanUserReach(this)) return FALSE;
    return ApplyUserDate(nYear, nMonth, nDay);
}

void CKXDateCodeEdit::OnChar(UINT nChar, UINT, UINT) {
    if (nChar < u'0' || nChar > u'9') return;
    CString strDigits;
    strDigits.Format(u"%04d%02d%02d", m_st.wYear, m_st.wMonth, m_st.wDay);
    // SetDate does not limit the year, and 12345 would give nine digits. The caret and the fields
    // below rely on exactly eight.
    if (strDigits.GetLength() != 8) return;
    strDigits.SetAt(m_nCaret, static_cast<WCHAR>(nChar));
    auto field = [&](int nFirst, int nCount) {
        int value = 0;
        for (int i = nFirst; i < nFirst + nCount; ++i) value = value * 10 + (strDigits[i] - u'0');
        return value;
    };
    // The caret moves on after an accepted digit, from 7 back to 0. At 1899-12-30 with the caret
    // on 4, a "0" would make 1899-02-30, so the date and the caret both stay.
    if (ApplyUserDate(field(0, 4), field(4, 2), field(6, 2))) m_nCaret = (m_nCaret + 1) % 8;
}

void CKXDateCodeEdit::OnKeyDown(UINT nChar, UINT, UINT) {
    int nStep = nChar == VK_UP ? 1 : nChar == VK_DOWN ? -1 : 0;
    switch (nChar) {
    // Adding 7 modulo 8 is one step left without a negative value: 0 becomes 7.
    case VK_LEFT: m_nCaret = (m_nCaret + 7) % 8; return;
    case VK_RIGHT: m_nCaret = (m_nCaret + 1) % 8; return;
    case VK_HOME: m_nCaret = 0; return;
    default: break;
    }
    if (!nStep) return;
    int nYear = m_st.wYear, nMonth = m_st.wMonth, nDay = m_st.wDay;
    if (m_nCaret < 4)
        nYear += nStep;
    else if (m_nCaret < 6)
        nMonth += nStep;
    else
        nDay += nStep;
    // A step does not carry into the next field: Up on the day of 1899-12-31 asks for day 32 and
    // is refused.
    ApplyUserDate(nYear, nMonth, nDay);
}

CString CKXDateCodeEdit::FormatDate(const SYSTEMTIME& st) {
    CString strText;
    strText.Format(u"%04d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
    return strText;
}

}  // namespace ns_KXExWndCtrl
