/*
 * Gives a frame the host's default font while it is being created and answers the skin queries
 * from the colour table and the window style. A flag shared by all frames can make creation fail.
 */
#include "host/KXFrameWnd.h"

#include <atomic>

#include "host/KXSysCtrlFace.h"
#include "platform/AfxMsgMap.h"
#include "platform/CFont.h"
#include "platform/CFrameWnd.h"
#include "platform/CObject.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

namespace ns_KXCommCtrl {

IMPLEMENT_DYNAMIC(CKXFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CKXFrameWnd, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {
std::atomic<bool> g_bCreateRefused{false};
}

void CKXFrameWnd::RefuseCreate(BOOL bRefuse) { g_bCreateRefused = bRefuse != FALSE; }

CKXFrameWnd::CKXFrameWnd() = default;

CKXFrameWnd::~CKXFrameWnd() = default;

int CKXFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // The flag is tested first, so a refused frame never reaches the base OnCreate. Returning -1
    // from WM_CREATE makes the window's creation fail.
    if (g_bCreateRefused || CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
    SetFont(CFont::FromHandle(CKXSysCtrlFace::GetDefaultKXSysFont(0)), FALSE);
    return 0;
}

void CKXFrameWnd::OnSize(UINT nType, int cx, int cy) { CFrameWnd::OnSize(nType, cx, cy); }

COLORREF CKXFrameWnd::GetSkinCaptionColor() const { return CKXSysCtrlFace::GetDefaultKXSysColor(2); }

BOOL CKXFrameWnd::IsSkinSysMenuShown() const { return (GetStyle() & WS_SYSMENU) != 0; }

}  // namespace ns_KXCommCtrl
