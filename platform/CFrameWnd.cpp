/*
 * A frame window built on CWnd: Create turns a rectangle and a parent object into the position,
 * size and handle that CreateEx takes, and the message map brings creation, size changes and
 * closing to the handlers here.
 */
#include "platform/CFrameWnd.h"

#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

// Where a frame goes when its creator gives no place of its own.
const CRect CFrameWnd::rectDefault(0, 0, 800, 600);

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                       LPCWSTR, DWORD dwExStyle, LPVOID lpParam) {
    // The menu name is ignored, and a null class name selects the frame class.
    return CreateEx(dwExStyle, lpszClassName ? lpszClassName : u"AfxFrameOrView", lpszWindowName, dwStyle, rect.left,
                    rect.top, rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    nullptr, lpParam);
}

void CFrameWnd::RecalcLayout(BOOL) {}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) { return CWnd::OnCreate(lpCreateStruct); }

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    // A minimised window has an empty client area, so there is nothing to lay out.
    if (nType != SIZE_MINIMIZED) RecalcLayout();
}

// Destroys the window directly, without passing WM_CLOSE to the class procedure.
void CFrameWnd::OnClose() { DestroyWindow(); }
