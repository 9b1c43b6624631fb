/*
 * Creates a push button and turns a programmed click into a message the parent handles before
 * UserClick returns.
 */
#include "host/KXButton.h"

#include "host/KXControlUtil.h"
#include "platform/AfxControls.h"
#include "platform/CObject.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

namespace ns_KXCommCtrl {

IMPLEMENT_DYNAMIC(CKXButton, CButton)

CKXButton::CKXButton() = default;

CKXButton::~CKXButton() = default;

BOOL CKXButton::Create(LPCWSTR lpszCaption, DWORD dwStyle, const RECT* pRect, CWnd* pParentWnd, UINT nID) {
    // A null pRect becomes an empty rectangle at 0,0.
    const RECT rcEmpty = {0, 0, 0, 0};
    return CButton::Create(lpszCaption, dwStyle | BS_PUSHBUTTON, pRect ? *pRect : rcEmpty, pParentWnd, nID);
}

BOOL CKXButton::UserClick() {
    if (!KXControlUtil::CanUserReach(this)) return FALSE;
    // The parent's handler may destroy the button, so nothing here touches it afterwards.
    KXControlUtil::NotifyCommand(this, BN_CLICKED);
    return TRUE;
}

}  // namespace ns_KXCommCtrl
