#include "editwnd/TGEditWindow.h"

#include "basicinfo/BasicInfoDlg.h"
#include "host/KXDropInfo.h"
#include "host/KXFrameWnd.h"
#include "host/KXMessageBox.h"
#include "host/KXNleEInterface.h"
#include "host/KXResData.h"
#include "host/KXSysCtrlFace.h"
#include "host/KXTranslate.h"
#include "logkeeper/LogKeeperDlg.h"
#include "logkeeper/LogString.h"
#include "platform/AfxMsgMap.h"
#include "platform/CDC.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "platform/WndClass.h"

using namespace NLE_KXIMPORTCLASS;
using ns_KXCommCtrl::CKXFrameWnd;

namespace {

// WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
// WS_MINIMIZEBOX | WS_MAXIMIZEBOX
constexpr DWORD kWindowStyle = 0x90CF0000;
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;

// The save button: its size, and its top-left corner from the client
// area's bottom-right corner, so that it keeps 5 pixels to both edges.
constexpr int kSaveButtonWidth = 40;
constexpr int kSaveButtonHeight = 25;
constexpr int kSaveButtonFromRight = 45;
constexpr int kSaveButtonFromBottom = 30;

// Modes of the clip's right to update.
constexpr DWORD kLockModeUpdate = 4;
constexpr DWORD kLockModeEnd = 1;

constexpr int kBackgroundColorIndex = 1;

}  // namespace

IMPLEMENT_DYNAMIC(CTGEditWindow, CKXFrameWnd)

BEGIN_MESSAGE_MAP(CTGEditWindow, CKXFrameWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_KEYDOWN()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_CLIP_ITEM_DROP_TO_CURSOR, &CTGEditWindow::OnMessageClipItemDropToCursor)
    ON_BN_CLICKED(IDC_TGEDIT_BTN_SAVE, &CTGEditWindow::OnBtnSave)
END_MESSAGE_MAP()

CTGEditWindow::CTGEditWindow()
    : m_pBasicInfoDlg(nullptr), m_pLogKeeperDlg(nullptr), m_pClipAdjust(nullptr), m_pCurClip(nullptr) {}

CTGEditWindow::~CTGEditWindow() {
    delete m_pBasicInfoDlg;
    m_pBasicInfoDlg = nullptr;
    delete m_pLogKeeperDlg;
    m_pLogKeeperDlg = nullptr;
}

BOOL CTGEditWindow::Create(LPCWSTR lpszTitle, const CRect& rect, CWnd* pParentWnd) {
    LPCWSTR lpszClassName =
        AfxRegisterWndClass(CS_DBLCLKS | CS_GLOBALCLASS, LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    return CreateEx(0, lpszClassName, lpszTitle, kWindowStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, nullptr, nullptr);
}

int CTGEditWindow::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CKXFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;

    m_wndTab.Create(u"", kChildStyle, CRect(0, 0, 0, 0), this, 0, 1);

    m_pBasicInfoDlg = new CBasicInfoDlg;
    m_pBasicInfoDlg->Create(IDD_BASICINFO_DLG, this);
    m_pLogKeeperDlg = new CLogKeeperDlg;
    m_pLogKeeperDlg->Create(IDD_LOGKEEPER_DLG, this);

    m_wndTab.InsertItem(0, u"通稿基本信息", m_pBasicInfoDlg, TGEDIT_TABVALUE_BASICINFO, 0);
    m_wndTab.SetItemData(0, reinterpret_cast<DWORD_PTR>(m_pBasicInfoDlg));
    m_wndTab.InsertItem(1, u"场记和同期声", m_pLogKeeperDlg, TGEDIT_TABVALUE_LOGKEEPER, 0);
    m_wndTab.SetItemData(1, reinterpret_cast<DWORD_PTR>(m_pLogKeeperDlg));
    m_wndTab.InsertItem(2, u"技审信息");
    m_wndTab.SetCurSel(0);

    CRect rcEmpty(0, 0, 0, 0);
    m_btnSave.Create(u"保存", kChildStyle, &rcEmpty, this, IDC_TGEDIT_BTN_SAVE);
    // The children get their places with the first WM_SIZE.
    return 0;
}

void CTGEditWindow::OnSize(UINT nType, int cx, int cy) {
    CKXFrameWnd::OnSize(nType, cx, cy);
    ResetSize();
}

void CTGEditWindow::ResetSize() {
    // A size change before OnCreate built the children has nothing to place.
    if (!m_wndTab.GetSafeHwnd()) return;

    CRect rcClient;
    GetClientRect(&rcClient);
    m_wndTab.MoveWindow(rcClient.left, rcClient.top, rcClient.right - rcClient.left,
                        rcClient.bottom - TGEDIT_BUTTON_STRIP_HEIGHT - rcClient.top, TRUE);

    // The log page stays with its tab; only the basic information page is
    // placed here.
    CRect rcPage;
    m_wndTab.GetWndClientRect(&rcPage);
    if (m_pBasicInfoDlg && m_pBasicInfoDlg->GetSafeHwnd()) m_pBasicInfoDlg->MoveWindow(&rcPage, TRUE);

    if (m_btnSave.GetSafeHwnd())
        m_btnSave.MoveWindow(rcClient.right - kSaveButtonFromRight, rcClient.bottom - kSaveButtonFromBottom,
                             kSaveButtonWidth, kSaveButtonHeight, TRUE);
}

void CTGEditWindow::OnPaint() {
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    dc.FillSolidRect(&rcClient, ns_KXCommCtrl::CKXSysCtrlFace::GetDefaultKXSysColor(kBackgroundColorIndex));
}

void CTGEditWindow::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { CKXFrameWnd::OnKeyDown(nChar, nRepCnt, nFlags); }

void CTGEditWindow::OnClose() {
    if (m_pBasicInfoDlg) m_pBasicInfoDlg->ClearInfo();
    if (m_pLogKeeperDlg) m_pLogKeeperDlg->ClearLog();
    m_pCurClip = nullptr;
    // Closing only hides: the host owns the window and destroys it.
    ShowWindow(SW_HIDE);
}

void CTGEditWindow::SetClipAdjustWnd(CTGClipAdjust* pClipAdjust) {
    m_pClipAdjust = pClipAdjust;
    if (m_pLogKeeperDlg) m_pLogKeeperDlg->SetClipAdjust(pClipAdjust);
}

void CTGEditWindow::GetTGInfoString(CString& strInfo) {
    if (m_pBasicInfoDlg) m_pBasicInfoDlg->BuildInfoString(strInfo);
}

LRESULT CTGEditWindow::OnMessageClipItemDropToCursor(WPARAM, LPARAM lParam) {
    if (!IsWindowEnabled()) return -1;
    const SDROPINFO* pDropInfo = reinterpret_cast<const SDROPINFO*>(lParam);
    if (!pDropInfo) return -1;
    const CKXDropItemArray* pItems = pDropInfo->pItems;
    if (!pItems) return -1;
    if (pItems->GetSize() <= 0) return -1;

    // Only the first item counts; a drop that does not start with a clip is
    // ignored.
    const SDROPITEM& item = pItems->GetData()[0];
    if (item.dwItemType != KXDROPITEM_CLIP) return 0;

    CKXNleClip* pClip = nullptr;
    if (g_KXNleEInterface.GetClip(item.guidItem, &pClip, 1, 0, 0, 0) != 0 || !pClip) return -1;

    if (m_pBasicInfoDlg) m_pBasicInfoDlg->LoadFromClip(pClip);
    if (m_pLogKeeperDlg) m_pLogKeeperDlg->LoadFromClip(pClip);
    m_pCurClip = pClip;
    return 0;
}

void CTGEditWindow::OnBtnSave() {
    if (!m_pCurClip || !m_pBasicInfoDlg || !m_pLogKeeperDlg) return;

    // Both texts are collected before the right to update is asked for.
    CString strInfo;
    CString strLog;
    const HRESULT hrInfo = m_pBasicInfoDlg->BuildInfoString(strInfo);
    m_pLogKeeperDlg->BuildLogString(strLog);

    m_pCurClip->RefreshStatus(0);
    if (m_pCurClip->SetLockMode(kLockModeUpdate, 0, 0) != 0) {
        ShowMessage(KXTranslate(u"IDS_CLIP_CLIPISEDITBYOTHERORYOUNORIGHTCANNOTUPDATE", 2008, 0));
        m_pCurClip->SetLockMode(kLockModeEnd, 0, 0);
        return;
    }

    // A document that could not be built would overwrite the stored one
    // with an empty text: nothing is written then.
    const BOOL bSaved = hrInfo == 0 && WriteAndSaveClip(strInfo, strLog);

    m_pCurClip->RefreshStatus(0);
    m_pCurClip->SetLockMode(kLockModeEnd, 0, 0);

    if (bSaved)
        ShowMessage(u"保存成功");
    else
        ShowMessage(KXTranslate(u"IDS_CLIP_SAVEFAILED", 2008, 0));
}

BOOL CTGEditWindow::WriteAndSaveClip(const CString& strInfo, const CString& strLog) {
    // The first failure stops the save, so that the clip is never stored
    // with one page's text written and the other's not.
    CKXResItemEx* pResItem = m_pCurClip->m_pResItem;
    if (pResItem->SetAttriReservedString(TG_BASICINFO_ATTRIBUTE_KEY, strInfo) != 0) return FALSE;
    if (pResItem->SetAttriReservedString(KXLOG_ATTRIBUTE_KEY, strLog) != 0) return FALSE;
    return g_KXNleEInterface.SaveClip(m_pCurClip, 1) == 0;
}

void CTGEditWindow::ShowMessage(LPCWSTR pszText) {
    NLE_KXCOMMONCONTROL::NLE_MessageBox(pszText, u"", 0, nullptr, nullptr, u"");
}
