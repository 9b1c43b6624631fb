/*
 * Plays user moves on a slider and reports them to the parent window. Both user methods check that
 * the user can reach the control, set the position and only then notify, so a parent that calls
 * GetPos in its handler sees the new position.
 */
#include "host/KXSliderCtrl.h"

#include <algorithm>

#include "host/KXControlUtil.h"
#include "platform/AfxControls.h"
#include "platform/CObject.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

namespace ns_KXCommCtrl {

IMPLEMENT_DYNAMIC(CKXSliderCtrl, CSliderCtrl)

CKXSliderCtrl::CKXSliderCtrl() = default;

CKXSliderCtrl::~CKXSliderCtrl() = default;

BOOL CKXSliderCtrl::CanUserAct() const { return KXControlUtil::CanUserReach(this); }

void CKXSliderCtrl::NotifyParent(UINT nCode, int nPos) {
    HWND hParent = ::GetParent(m_hWnd);
    if (!hParent) return;
    ::SendMessage(hParent, WM_HSCROLL, MAKEWPARAM(nCode, nPos), reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL CKXSliderCtrl::UserSetPos(int nPos) {
    if (!CanUserAct()) return FALSE;
    SetPos(nPos);
    // Read back so that the parent is told the position the trackbar took, not the one requested.
    int nNewPos = GetPos();
    NotifyParent(SB_THUMBTRACK, nNewPos);
    NotifyParent(SB_THUMBPOSITION, nNewPos);
    NotifyParent(SB_ENDSCROLL, 0);
    return TRUE;
}

BOOL CKXSliderCtrl::UserScroll(UINT nCode) {
    if (!CanUserAct()) return FALSE;
    int nPos = GetPos();
    switch (nCode) {
    case SB_LINELEFT: nPos -= GetLineSize(); break;
    case SB_LINERIGHT: nPos += GetLineSize(); break;
    case SB_PAGELEFT: nPos -= GetPageSize(); break;
    case SB_PAGERIGHT: nPos += GetPageSize(); break;
    case SB_LEFT: nPos = GetRangeMin(); break;
    case SB_RIGHT: nPos = GetRangeMax(); break;
    default: return FALSE;
    }
    // A page step of 10 from 95 in a range of 0 to 100 gives 105 and is cut to 100. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
    SetPos(std::clamp(nPos, GetRangeMin(), std::max(GetRangeMin(), GetRangeMax())));
    NotifyParent(nCode, 0);
    NotifyParent(SB_ENDSCROLL, 0);
    return TRUE;
}

}  // namespace ns_KXCommCtrl
