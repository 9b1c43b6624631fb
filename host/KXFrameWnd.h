#pragma once

// The host's skinned frame window. Derived windows map WM_CREATE and WM_SIZE
// to their own handlers and call these first.

#include "platform/AfxMsgMap.h"
#include "platform/CFrameWnd.h"
#include "platform/CObject.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

namespace ns_KXCommCtrl {

class HOST_API CKXFrameWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CKXFrameWnd)
public:
    CKXFrameWnd();
    ~CKXFrameWnd() override;

    // -1 when the frame cannot be made, else 0.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    // While refused, every frame's OnCreate fails before it builds anything,
    // as when the host runs out of window resources.
    static void RefuseCreate(BOOL bRefuse);
    void OnSize(UINT nType, int cx, int cy);

    // The skin: the caption's colour and whether the system menu is drawn.
    virtual COLORREF GetSkinCaptionColor() const;
    virtual BOOL IsSkinSysMenuShown() const;

    DECLARE_MESSAGE_MAP()
};

}  // namespace ns_KXCommCtrl
