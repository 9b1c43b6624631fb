#pragma once

// The host's skinned slider, over the framework's trackbar. A user move
// sends WM_HSCROLL to the parent with the standard scroll codes
// (LOWORD(wParam) = code, HIWORD(wParam) = position for SB_THUMBTRACK and
// SB_THUMBPOSITION, lParam = the slider's window), ended by SB_ENDSCROLL;
// SetPos from the program sends nothing.
//
// User moves: UserSetPos (a drag of the thumb: SB_THUMBTRACK, then
// SB_THUMBPOSITION, then SB_ENDSCROLL), UserScroll (a line or page step or a
// jump to an end: that code, then SB_ENDSCROLL); the trackbar's own keys and
// mouse presses work as well.

#include "platform/AfxControls.h"
#include "platform/CObject.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

namespace ns_KXCommCtrl {

class HOST_API CKXSliderCtrl : public CSliderCtrl {
    DECLARE_DYNAMIC(CKXSliderCtrl)
public:
    CKXSliderCtrl();
    ~CKXSliderCtrl() override;

    // As a user would; FALSE (nothing sent) while hidden or disabled.
    BOOL UserSetPos(int nPos);
    // nCode: SB_LINELEFT, SB_LINERIGHT, SB_PAGELEFT, SB_PAGERIGHT, SB_LEFT, SB_RIGHT.
    BOOL UserScroll(UINT nCode);

private:
    BOOL CanUserAct() const;
    void NotifyParent(UINT nCode, int nPos);
};

}  // namespace ns_KXCommCtrl
