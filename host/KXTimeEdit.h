#pragma once

// The host's time-of-day edit. It holds a time as seconds since midnight
// (0 to just under 86400; other values are clamped) and shows it as
// "HH:MM:SS" (whole seconds) as its window text. A user change (UserSetTime,
// UserTypeTime, or keys on the window) sends WM_COMMAND to the parent with
// MAKEWPARAM(id, KXTIMEEDIT_CHANGED) and lParam = the edit's window;
// SetCurrentTime from the program sends nothing.
//
// Keys: the edit has a caret on one of its six digits (HHMMSS, 0 at the
// left). A digit key (WM_CHAR) overwrites the digit at the caret and moves
// the caret right; a digit that would make an impossible time is refused.
// Left, Right and Home move the caret; Up and Down add or take one unit of
// the field at the caret (within the day).

#include "host/KXVideoStandard.h"
#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

#define KXTIMEEDIT_CHANGED 0x0869

namespace ns_KXExWndCtrl {

class HOST_API CKXTimeEdit : public CWnd {
    DECLARE_DYNAMIC(CKXTimeEdit)
public:
    CKXTimeEdit();
    ~CKXTimeEdit() override;

    // Virtual operations of the time edit, in this order.
    virtual BOOL CreateTimeEdit(const RECT* pRect, CWnd* pParentWnd, UINT nID, KX_VIDEO_STANDARD enumStandard);
    virtual void SetTimeEditStyle(int nStyle);
    virtual void SetCurrentTime(double dSeconds);
    virtual CString GetCurrentTimeText() const;
    virtual double GetCurrentTimeValue() const;

    int GetTimeEditStyle() const { return m_nStyle; }
    KX_VIDEO_STANDARD GetVideoStandard() const { return m_enumStandard; }

    // As a user would; FALSE while hidden or disabled. UserTypeTime takes
    // "H:MM:SS" / "HH:MM:SS" (hours 0-23, minutes and seconds 0-59) and
    // refuses any other text without a change.
    BOOL UserSetTime(double dSeconds);
    BOOL UserTypeTime(LPCWSTR lpszText);

    // "HH:MM:SS" of whole seconds.
    static CString FormatTime(double dSeconds);

    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

private:
    static double ClampTime(double dSeconds);
    void ApplyUserTime(double dSeconds);

    int m_nCaret = 0;

    double m_dSeconds = 0.0;
    int m_nStyle = 0;
    KX_VIDEO_STANDARD m_enumStandard = KX_VIDEOSTANDARD_PAL_25_1;

    DECLARE_MESSAGE_MAP()
};

}  // namespace ns_KXExWndCtrl
