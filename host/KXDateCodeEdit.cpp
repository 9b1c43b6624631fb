#include "host/KXDateCodeEdit.h"

#include "host/KXControlUtil.h"

namespace ns_KXExWndCtrl {

IMPLEMENT_DYNAMIC(CKXDateCodeEdit, CWnd)

namespace {
bool IsLeapYear(int nYear) { return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0; }

bool IsPossibleDate(int nYear, int nMonth, int nDay) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (nYear < 100 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1) return false;
    int nLast = kDays[nMonth - 1] + (nMonth == 2 && IsLeapYear(nYear) ? 1 : 0);
    return nDay <= nLast;
}
}  // namespace

CKXDateCodeEdit::CKXDateCodeEdit() : m_st{1899, 12, 6, 30, 0, 0, 0, 0} {}

CKXDateCodeEdit::~CKXDateCodeEdit() = default;

BOOL CKXDateCodeEdit::Create(DWORD dwStyle, CRect rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(KXControlUtil::ControlClass(u"KXDateCodeEdit"), FormatDate(m_st), dwStyle, rect, pParentWnd, nID);
}

BOOL CKXDateCodeEdit::SetDate(SYSTEMTIME st, int) {
    m_st = st;
    if (m_hWnd) SetWindowText(FormatDate(m_st));
    return TRUE;
}

BOOL CKXDateCodeEdit::GetDate(SYSTEMTIME& st) const {
    st = m_st;
    return TRUE;
}

BOOL CKXDateCodeEdit::UserSetDate(const SYSTEMTIME& st) {
    if (!KXControlUtil::CanUserReach(this) || !IsPossibleDate(st.wYear, st.wMonth, st.wDay)) return FALSE;
    SetDate(st, 1);
    HWND hParent = ::GetParent(m_hWnd);
    if (hParent) {
        NMHDR nm{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), KXDATEEDIT_CHANGED};
        ::SendMessage(hParent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm));
    }
    return TRUE;
}

BOOL CKXDateCodeEdit::UserSetDate(int nYear, int nMonth, int nDay) {
    SYSTEMTIME st = m_st;
    st.wYear = static_cast<WORD>(nYear);
    st.wMonth = static_cast<WORD>(nMonth);
    st.wDay = static_cast<WORD>(nDay);
    if (!IsPossibleDate(nYear, nMonth, nDay)) return FALSE;
    return UserSetDate(st);
}

CString CKXDateCodeEdit::FormatDate(const SYSTEMTIME& st) {
    CString strText;
    strText.Format(u"%04d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
    return strText;
}

}  // namespace ns_KXExWndCtrl
