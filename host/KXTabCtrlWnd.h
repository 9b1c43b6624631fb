#pragma once

// The host's tab strip. Tabs sit in a row of headers along the top
// (KXTAB_HEADER_HEIGHT pixels); the rest of the strip, inset by
// KXTAB_PAGE_MARGIN, is the page area. A tab may own a page window (a
// sibling of the strip, child of the same parent): the strip shows the page
// of the selected tab in the page area and hides every other page; a tab
// without a page shows none. Selecting a tab from the program (SetCurSel) or
// by the user (UserClickTab, a click on its header) switches the pages; a
// user switch also sends WM_NOTIFY with TCN_SELCHANGE to the parent.
//
// Header i spans KXTAB_HEADER_WIDTH pixels from x = i * KXTAB_HEADER_WIDTH.
//
// A page is borrowed: the strip remembers its window and leaves it alone
// once that window is gone (its owner may delete the page first).

#include <vector>

#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

#define KXTAB_HEADER_HEIGHT 24
#define KXTAB_HEADER_WIDTH 96
#define KXTAB_PAGE_MARGIN 2
#ifndef TCN_SELCHANGE
#define TCN_SELCHANGE (0U - 551U)
#endif

namespace ns_KXExWndCtrl {

class HOST_API CKXTabCtrlWnd : public CWnd {
    DECLARE_DYNAMIC(CKXTabCtrlWnd)
public:
    CKXTabCtrlWnd();
    ~CKXTabCtrlWnd() override;

    using CWnd::Create;
    // nStyleFlags: the strip's own look (kept, not used by the stand-in).
    BOOL Create(LPCWSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, int nStyleFlags);

    // Inserts a tab at nIndex (clamped to the tab count); returns its index.
    int InsertItem(int nIndex, LPCWSTR lpszText, CWnd* pPage, UINT nTabValue, int nReserved);
    int InsertItem(int nIndex, LPCWSTR lpszText);
    BOOL SetItemData(int nIndex, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nIndex) const;

    // Selects the tab and shows its page; -1 (or any index out of range)
    // selects none and hides every page. Returns the previous selection.
    int SetCurSel(int nIndex);
    int GetCurSel() const { return m_nCurSel; }

    // The page area, in the parent's client coordinates.
    void GetWndClientRect(RECT* pRect) const;

    int GetItemCount() const { return static_cast<int>(m_arrItems.size()); }
    CString GetItemText(int nIndex) const;
    CWnd* GetItemPage(int nIndex) const;
    UINT GetItemTabValue(int nIndex) const;
    int GetStyleFlags() const { return m_nStyleFlags; }

    // As a user would; FALSE while hidden or disabled or for an index out of range.
    BOOL UserClickTab(int nIndex);

    void OnSize(UINT nType, int cx, int cy);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnPaint();

private:
    struct SItem {
        CString strText;
        CWnd* pPage = nullptr;
        HWND hPage = nullptr;
        UINT nTabValue = 0;
        DWORD_PTR dwData = 0;
    };
    void ShowPages();
    CWnd* LivePage(const SItem& item) const;

    std::vector<SItem> m_arrItems;
    int m_nCurSel = -1;
    int m_nStyleFlags = 0;

    DECLARE_MESSAGE_MAP()
};

}  // namespace ns_KXExWndCtrl
