#pragma once

// The host's skinned push button, over the framework's button. A click
// (UserClick, or the mouse or space key on the window) sends WM_COMMAND with
// BN_CLICKED to the parent.

#include "platform/AfxControls.h"
#include "platform/CObject.h"
#include "platform/CWnd.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

namespace ns_KXCommCtrl {

class HOST_API CKXButton : public CButton {
    DECLARE_DYNAMIC(CKXButton)
public:
    CKXButton();
    ~CKXButton() override;

    using CButton::Create;
    BOOL Create(LPCWSTR lpszCaption, DWORD dwStyle, const RECT* pRect, CWnd* pParentWnd, UINT nID);

    // Clicks the button as a user would; FALSE (and nothing sent) while it
    // or its parent is hidden or disabled.
    BOOL UserClick();
};

}  // namespace ns_KXCommCtrl
