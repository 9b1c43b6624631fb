/*
 * Holds a time of day in seconds and turns typed text, digit keys and arrow keys into changes of
 * it. The user's ways in meet in ApplyUserTime, which stores the value through SetCurrentTime and
 * then sends the command to the parent. SetCurrentTime clamps what it stores, so the value stays
 * within one day. Fractions of a second are kept in the value but cut off in the text.
 */
#include "host/KXTimeEdit.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "host/KXControlUtil.h"
#include "host/KXVideoStandard.h"
#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

namespace ns_KXExWndCtrl {

IMPLEMENT_DYNAMIC(CKXTimeEdit, CWnd)

BEGIN_MESSAGE_MAP(CKXTimeEdit, CWnd)
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

namespace {
constexpr double kDaySeconds = 86400.0;

// Reads up to two digits at text[pos]; -1 when there is none.
int ReadField(const std::u16string& text, size_t& pos, size_t nMaxDigits) {
    int value = 0;
    size_t digits = 0;
    // Stops at the digit limit or the first other character and leaves pos there, so the caller
    // can check the separator and count the digits read.
    while (pos < text.size() && digits < nMaxDigits && text[pos] >= u'0' && text[pos] <= u'9') {
        value = value * 10 + (text[pos] - u'0');
        ++pos;
        ++digits;
    }
    return digits ? value : -1;
}
}  // namespace

CKXTimeEdit::CKXTimeEdit() = default;

CKXTimeEdit::~CKXTimeEdit() = default;

BOOL CKXTimeEdit::CreateTimeEdit(const RECT* pRect, CWnd* pParentWnd, UINT nID, KX_VIDEO_STANDARD enumStandard) {
    m_enumStandard = enumStandard;
    const RECT rcEmpty = {0, 0, 0, 0};
    return CWnd::Create(KXControlUtil::ControlClass(u"KXTimeEdit"), FormatTime(m_dSeconds),
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, pRect ? *pRect : rcEmpty, pParentWnd, nID);
}

void CKXTimeEdit::SetTimeEditStyle(int nStyle) { m_nStyle = nStyle; }

void CKXTimeEdit::SetCurrentTime(double dSeconds) {
    m_dSeconds = ClampTime(dSeconds);
    if (m_hWnd) SetWindowText(FormatTime(m_dSeconds));
}

CString CKXTimeEdit::GetCurrentTimeText() const { return FormatTime(m_dSeconds); }

double CKXTimeEdit::GetCurrentTimeValue() const { return m_dSeconds; }

BOOL CKXTimeEdit::UserSetTime(double dSeconds) {
    if (!KXControlUtil::CanUserReach(this)) return FALSE;
    ApplyUserTime(dSeconds);
    return TRUE;
}

void CKXTimeEdit::ApplyUserTime(double dSeconds) {
    // The value is stored before the command goes out, so the parent's handler reads the new time.
    SetCurrentTime(dSeconds);
    KXControlUtil::NotifyCommand(this, KXTIMEEDIT_CHANGED);
}

void CKXTimeEdit::OnChar(UINT nChar, UINT, UINT) {
    if (nChar < u'0' || nChar > u'9') return;
    int nTotal = static_cast<int>(m_dSeconds);
    // Splits whole seconds into HHMMSS digits: 49507 (13:45:07) gives 1, 3, 4, 5, 0, 7.
    int digits[6] = {nTotal / 36000,    nTotal / 3600 % 10, nTotal % 3600 / 600,
                     nTotal % 600 / 60, nTotal % 60 / 10,   nTotal % 10};
    digits[m_nCaret] = static_cast<int>(nChar - u'0');
    int nHour = digits[0] * 10 + digits[1];
    int nMinute = digits[2] * 10 + digits[3];
    int nSecond = digits[4] * 10 + digits[5];
    // The time is checked as a whole, and a refusal leaves both caret and value alone. At 19:00:00
    // a 2 on the first digit would make hour 29, so the second digit has to change first.
    if (nHour > 23 || nMinute > 59 || nSecond > 59) return;
    m_nCaret = (m_nCaret + 1) % 6;
    ApplyUserTime(nHour * 3600.0 + nMinute * 60.0 + nSecond);
}

void CKXTimeEdit::OnKeyDown(UINT nChar, UINT, UINT) {
    // Seconds per step for each caret place; both digits of a field step by the same unit.
    static const int kUnit[6] = {3600, 3600, 60, 60, 1, 1};
    switch (nChar) {
    // Adding 5 modulo 6 is one step left without going negative, so 0 wraps to 5.
    case VK_LEFT: m_nCaret = (m_nCaret + 5) % 6; break;
    case VK_RIGHT: m_nCaret = (m_nCaret + 1) % 6; break;
    case VK_HOME: m_nCaret = 0; break;
    case VK_UP:
        // A step that would leave the day is dropped, not clamped: Up on the hour at 23:30:00 does
        // nothing. Within the day it carries, so a minute added to 10:59:30 gives 11:00:30.
        if (m_dSeconds + kUnit[m_nCaret] < kDaySeconds) ApplyUserTime(m_dSeconds + kUnit[m_nCaret]);
        break;
    case VK_DOWN:
        if (m_dSeconds - kUnit[m_nCaret] >= 0.0) ApplyUserTime(m_dSeconds - kUnit[m_nCaret]);
        break;
    default: break;
    }
}

BOOL CKXTimeEdit::UserTypeTime(LPCWSTR lpszText) {
    const std::u16string text = lpszText ? lpszText : u"";
    size_t pos = 0;
    int nHour = ReadField(text, pos, 2);
    if (nHour < 0 || pos >= text.size() || text[pos] != u':') return FALSE;
    ++pos;
    size_t start = pos;
    int nMinute = ReadField(text, pos, 2);
    // Minutes and seconds need exactly two digits, while the hour may have one: "9:05:00" passes
    // and "9:5:00" is refused.
    if (nMinute < 0 || pos - start != 2 || pos >= text.size() || text[pos] != u':') return FALSE;
    ++pos;
    start = pos;
    int nSecond = ReadField(text, pos, 2);
    if (nSecond < 0 || pos - start != 2 || pos != text.size()) return FALSE;
    if (nHour > 23 || nMinute > 59 || nSecond > 59) return FALSE;
    return UserSetTime(nHour * 3600.0 + nMinute * 60.0 + nSecond);
}

CString CKXTimeEdit::FormatTime(double dSeconds) {
    int nTotal = static_cast<int>(ClampTime(dSeconds));
    CString strText;
    strText.Format(u"%02d:%02d:%02d", nTotal / 3600, nTotal % 3600 / 60, nTotal % 60);
    return strText;
}

double CKXTimeEdit::ClampTime(double dSeconds) {
    if (!(dSeconds >= 0.0)) return 0.0;  // also NaN
    // The largest double below 86400 keeps the text at 23:59:59 instead of 24:00:00.
    if (dSeconds >= kDaySeconds) return std::nextafter(kDaySeconds, 0.0);
    return dSeconds;
}

}  // namespace ns_KXExWndCtrl
