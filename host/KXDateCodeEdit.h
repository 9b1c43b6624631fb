#pragma once

// The host's date edit. It holds a calendar date (the SYSTEMTIME given to
// SetDate, kept whole) and shows "YYYY-MM-DD" as its window text. A user
// change (UserSetDate, or keys on the window) sends WM_NOTIFY to the parent with
// wParam = the edit's id and lParam = an NMHDR (code KXDATEEDIT_CHANGED); SetDate from
// the program sends nothing. It starts at 1899-12-30.
//
// The user gets only real dates into it: a day the month does not have (a 30 February), a
// month 13 or a year below 100 is refused and leaves the date as it was, so a date the
// parent reads after a user's change is always one the calendar has.
//
// Keys: a caret on one of the eight digits (YYYYMMDD, 0 at the left); a
// digit key (WM_CHAR) overwrites the digit at the caret and moves right, and
// is refused when it would make an impossible date; Left, Right and Home
// move the caret; Up and Down step the field at the caret (year, month, day)
// by one when the result is a possible date.

#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

#define KXDATEEDIT_CHANGED (0U - 759U)

namespace ns_KXExWndCtrl {

class HOST_API CKXDateCodeEdit : public CWnd {
    DECLARE_DYNAMIC(CKXDateCodeEdit)
public:
    CKXDateCodeEdit();
    ~CKXDateCodeEdit() override;

    using CWnd::Create;
    BOOL Create(DWORD dwStyle, CRect rect, CWnd* pParentWnd, UINT nID);

    // nReserved: the edit's redraw flag, kept (GetSetDateFlag) and not used.
    BOOL SetDate(SYSTEMTIME st, int nReserved);
    BOOL GetDate(SYSTEMTIME& st) const;
    // The flag of the program's last SetDate; -1 before the first. A user's
    // change leaves it.
    int GetSetDateFlag() const { return m_nSetDateFlag; }

    // As a user would; FALSE while hidden or disabled or for an impossible
    // date (month 1-12, day within the month, year 100-9999).
    BOOL UserSetDate(const SYSTEMTIME& st);
    BOOL UserSetDate(int nYear, int nMonth, int nDay);

    static CString FormatDate(const SYSTEMTIME& st);

    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

private:
    BOOL ApplyUserDate(int nYear, int nMonth, int nDay);
    void ShowDate(const SYSTEMTIME& st);

    SYSTEMTIME m_st;
    int m_nSetDateFlag = -1;
    int m_nCaret = 0;

    DECLARE_MESSAGE_MAP()
};

}  // namespace ns_KXExWndCtrl
