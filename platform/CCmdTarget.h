#pragma once

// The base of every object that receives messages and commands through a
// message map.

#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

// What a WM_NOTIFY handler is called with through OnCmdMsg.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

class PLATFORM_API CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

public:
    // Routes a command (nCode: its notification code) or, with
    // nCode = MAKELONG(code, WM_NOTIFY) and pExtra an AFX_NOTIFY, a control
    // notification to the handler of this object's map chain. With
    // pHandlerInfo set it only tells whether a handler exists. TRUE when
    // a handler took it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

    // The map chain of this object's class, for the window layer and tests.
    const AFX_MSGMAP* GetClassMessageMap() const { return GetMessageMap(); }
};
