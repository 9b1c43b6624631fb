/*
 * Extends the framework dialog with a full repaint on resizing and two overridable skin queries,
 * answered from the host's colour table and the window's own style.
 */
#include "host/KXDialog.h"

#include "host/KXSysCtrlFace.h"
#include "platform/AfxMsgMap.h"
#include "platform/CDialog.h"
#include "platform/CObject.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

namespace ns_KXCommCtrl {

IMPLEMENT_DYNAMIC(CKXDialog, CDialog)

BEGIN_MESSAGE_MAP(CKXDialog, CDialog)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CKXDialog::CKXDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}

CKXDialog::~CKXDialog() = default;

BOOL CKXDialog::OnInitDialog() { return CDialog::OnInitDialog(); }

void CKXDialog::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    // Marks the whole client area, since a size change may otherwise repaint just the newly
    // uncovered part.
    Invalidate();
}

COLORREF CKXDialog::GetSkinBackColor() const { return CKXSysCtrlFace::GetDefaultKXSysColor(1); }

BOOL CKXDialog::IsSkinSysMenuShown() const { return (GetStyle() & WS_SYSMENU) != 0; }

}  // namespace ns_KXCommCtrl
