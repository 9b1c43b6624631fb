#pragma once

// A top-level frame window. The object does not delete itself when its
// window is destroyed: its owner deletes it.

#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CWnd.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

class PLATFORM_API CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    static const CRect rectDefault;

    BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCWSTR lpszMenuName = nullptr,
                DWORD dwExStyle = 0, LPVOID lpParam = nullptr);

    // Lays out the frame's own bars; a frame here has none, so nothing moves.
    virtual void RecalcLayout(BOOL bNotify = TRUE);

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
    void OnClose();

    DECLARE_MESSAGE_MAP()
};
