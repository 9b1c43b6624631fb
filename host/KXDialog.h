#pragma once

// The host's skinned dialog: a framework dialog from a template of the
// resource chain, with the host's colours.

#include "platform/AfxMsgMap.h"
#include "platform/CDialog.h"
#include "platform/CObject.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

namespace ns_KXCommCtrl {

class HOST_API CKXDialog : public CDialog {
    DECLARE_DYNAMIC(CKXDialog)
public:
    CKXDialog(UINT nIDTemplate, CWnd* pParentWnd);
    ~CKXDialog() override;

    // Runs the framework's dialog initialisation (data exchange included).
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy);

    // The skin: the background colour and whether the system menu is drawn.
    virtual COLORREF GetSkinBackColor() const;
    virtual BOOL IsSkinSysMenuShown() const;

    DECLARE_MESSAGE_MAP()
};

}  // namespace ns_KXCommCtrl
