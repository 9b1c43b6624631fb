/*
 * Draws a row of tab headers and keeps the visible page in step with the selection. A click runs
 * from OnLButtonDown through UserClickTab to SetCurSel, which program code calls directly, and
 * ShowPages then shows one page and hides the others. Pages are borrowed, so they are reached
 * through LivePage, which checks that the window still belongs to the inserted object.
 */
#include "host/KXTabCtrlWnd.h"

#include <algorithm>
#include <cstddef>

#include "host/KXControlUtil.h"
#include "host/KXSysCtrlFace.h"
#include "platform/AfxMsgMap.h"
#include "platform/CDC.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

namespace ns_KXExWndCtrl {

using ns_KXCommCtrl::CKXSysCtrlFace;

IMPLEMENT_DYNAMIC(CKXTabCtrlWnd, CWnd)

BEGIN_MESSAGE_MAP(CKXTabCtrlWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CKXTabCtrlWnd::CKXTabCtrlWnd() = default;

CKXTabCtrlWnd::~CKXTabCtrlWnd() = default;

BOOL CKXTabCtrlWnd::Create(LPCWSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                           int nStyleFlags) {
    m_nStyleFlags = nStyleFlags;
    return CWnd::Create(KXControlUtil::ControlClass(u"KXTabCtrlWnd"), lpszText, dwStyle, rect, pParentWnd, nID);
}

int CKXTabCtrlWnd::InsertItem(int nIndex, LPCWSTR lpszText, CWnd* pPage, UINT nTabValue, int) {
    nIndex = std::clamp(nIndex, 0, GetItemCount());
    SItem item;
    item.strText = lpszText;
    item.pPage = pPage;
    // The handle is taken once, here: a page whose window is created after insertion counts as no
    // page, so create it first.
    item.hPage = pPage ? pPage->m_hWnd : nullptr;
    item.nTabValue = nTabValue;
    m_arrItems.insert(m_arrItems.begin() + nIndex, item);
    // Keeps the same tab selected when one goes in before it: selection 1 becomes 2 after an
    // insert at 0. With no selection (-1) the test fails, so a new tab is never selected by
    // itself.
    if (m_nCurSel >= nIndex) ++m_nCurSel;
    ShowPages();
    return nIndex;
}

int CKXTabCtrlWnd::InsertItem(int nIndex, LPCWSTR lpszText) { return InsertItem(nIndex, lpszText, nullptr, 0, 0); }

BOOL CKXTabCtrlWnd::SetItemData(int nIndex, DWORD_PTR dwData) {
    if (nIndex < 0 || nIndex >= GetItemCount()) return FALSE;
    m_arrItems[static_cast<size_t>(nIndex)].dwData = dwData;
    return TRUE;
}

DWORD_PTR CKXTabCtrlWnd::GetItemData(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetItemCount()) return 0;
    return m_arrItems[static_cast<size_t>(nIndex)].dwData;
}

CString CKXTabCtrlWnd::GetItemText(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetItemCount()) return CString();
    return m_arrItems[static_cast<size_t>(nIndex)].strText;
}

CWnd* CKXTabCtrlWnd::GetItemPage(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetItemCount()) return nullptr;
    return LivePage(m_arrItems[static_cast<size_t>(nIndex)]);
}

CWnd* CKXTabCtrlWnd::LivePage(const SItem& item) const {
    // Windows can reuse a handle value, so a living window is not enough: it must also map to the
    // same object. Until then pPage is only compared, never dereferenced, since its owner may have
    // deleted it.
    if (!item.hPage || !IsWindow(item.hPage)) return nullptr;
    return CWnd::FromHandlePermanent(item.hPage) == item.pPage ? item.pPage : nullptr;
}

UINT CKXTabCtrlWnd::GetItemTabValue(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetItemCount()) return 0;
    return m_arrItems[static_cast<size_t>(nIndex)].nTabValue;
}

int CKXTabCtrlWnd::SetCurSel(int nIndex) {
    int nOld = m_nCurSel;
    m_nCurSel = (nIndex >= 0 && nIndex < GetItemCount()) ? nIndex : -1;
    ShowPages();
    if (m_hWnd) Invalidate();
    return nOld;
}

void CKXTabCtrlWnd::GetWndClientRect(RECT* pRect) const {
    if (!pRect) return;
    CRect rc(0, 0, 0, 0);
    // Pages are siblings of the strip, so the area is built from its place in the parent. A strip
    // at (10, 10)-(310, 210) gives the area (12, 36)-(308, 208).
    if (m_hWnd) rc = AfxGetWindowPlacementRect(m_hWnd);
    CRect area(rc.left + KXTAB_PAGE_MARGIN, rc.top + KXTAB_HEADER_HEIGHT + KXTAB_PAGE_MARGIN,
               rc.right - KXTAB_PAGE_MARGIN, rc.bottom - KXTAB_PAGE_MARGIN);
    // A strip too small for its header and margins gives an empty area instead of an inverted one.
    area.right = std::max(area.right, area.left);
    area.bottom = std::max(area.bottom, area.top);
    *pRect = area;
}

void CKXTabCtrlWnd::ShowPages() {
    CRect area;
    GetWndClientRect(&area);
    for (size_t i = 0; i < m_arrItems.size(); ++i) {
        CWnd* pPage = LivePage(m_arrItems[i]);
        if (!pPage) continue;
        if (static_cast<int>(i) == m_nCurSel) {
            if (m_hWnd) pPage->MoveWindow(&area, TRUE);
            pPage->ShowWindow(SW_SHOW);
        } else {
            pPage->ShowWindow(SW_HIDE);
        }
    }
}

BOOL CKXTabCtrlWnd::UserClickTab(int nIndex) {
    if (!KXControlUtil::CanUserReach(this) || nIndex < 0 || nIndex >= GetItemCount()) return FALSE;
    // A click on the selected tab succeeds without a notification. Otherwise the parent is told
    // after the switch, so its handler already reads the new selection.
    if (nIndex == m_nCurSel) return TRUE;
    SetCurSel(nIndex);
    KXControlUtil::NotifyParent(this, TCN_SELCHANGE);
    return TRUE;
}

void CKXTabCtrlWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    CRect area;
    GetWndClientRect(&area);
    // Hidden pages are resized too, so they already fit when they are selected later.
    for (const SItem& item : m_arrItems)
        if (CWnd* pPage = LivePage(item)) pPage->MoveWindow(&area, TRUE);
}

void CKXTabCtrlWnd::OnLButtonDown(UINT, CPoint point) {
    // Negative x must be refused here, because -5 / 96 rounds to 0 and would hit the first tab. An
    // x beyond the last header is refused by UserClickTab.
    if (point.y < 0 || point.y >= KXTAB_HEADER_HEIGHT || point.x < 0) return;
    UserClickTab(point.x / KXTAB_HEADER_WIDTH);
}

void CKXTabCtrlWnd::OnPaint() {
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    dc.FillSolidRect(&rcClient, CKXSysCtrlFace::GetDefaultKXSysColor(1));
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < GetItemCount(); ++i) {
        // The right edge stops one pixel short, leaving a line of background between headers:
        // header 1 fills x 96 to 190.
        CRect rcHeader(i * KXTAB_HEADER_WIDTH, 0, (i + 1) * KXTAB_HEADER_WIDTH - 1, KXTAB_HEADER_HEIGHT);
        bool bSelected = i == m_nCurSel;
        dc.FillSolidRect(&rcHeader, CKXSysCtrlFace::GetDefaultKXSysColor(bSelected ? 3 : 2));
        dc.SetTextColor(CKXSysCtrlFace::GetDefaultKXSysColor(bSelected ? 4 : 0));
        dc.DrawText(GetItemText(i), &rcHeader, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

}  // namespace ns_KXExWndCtrl
