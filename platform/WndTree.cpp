// The process's window tree: records by handle, creation and destruction,
// places, visibility, focus and the handle-level window operations.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/CRect.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "platform/WndInternal.h"

namespace {

// Screen of the headless desktop.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// State shared by the window functions below. Each record is held by pointer, so its address
// survives growth of the map and lasts until DestroyWindow erases it.
struct STree {
    std::unordered_map<uintptr_t, std::unique_ptr<SWndRecord>> records;
    UINT64 nChanges = 0;                    // writes to any record (AfxLookupWnd), each stamped on its record
    // Starts at the largest value so that the first painting call, with a small count, does not
    // take the early exit.
    UINT64 nNothingToPaintAt = ~UINT64{0};  // nChanges when a round of painting found nothing
    uintptr_t nNextHandle = 0x1000;
    HWND hDesktop = nullptr;
    HWND hFocus = nullptr;
};

// Handles only count upwards in steps of 4, starting with 0x1004 for the desktop. A destroyed
// window's handle is not given out again, so an old handle finds no record.
HWND NewHandle(STree& tree) {
    tree.nNextHandle += 4;
    return reinterpret_cast<HWND>(tree.nNextHandle);
}

STree& Tree() {
    // Never destroyed: windows may still go away during static destruction.
    static STree* pTree = [] {
        auto* p = new STree;
        // The desktop is filled in directly, because AfxLookupWnd would call Tree() again while
        // its static is still being initialised.
        auto rec = std::make_unique<SWndRecord>();
        rec->hWnd = NewHandle(*p);
        rec->strClass = u"#32769";
        rec->pfnClassProc = AfxDefWindowProc;
        rec->dwStyle = WS_VISIBLE;
        rec->rcWindow = CRect(0, 0, kScreenWidth, kScreenHeight);
        p->hDesktop = rec->hWnd;
        p->records.emplace(reinterpret_cast<uintptr_t>(rec->hWnd), std::move(rec));
        return p;
    }();
    return *pTree;
}

// Gives the record a new, higher change number. The tree's count moves with it, which also makes
// the next AfxPaintInvalidWindows look for work.
SWndRecord* Stamped(STree& tree, SWndRecord* pRec) {
    pRec->nChange = ++tree.nChanges;
    return pRec;
}

// Removes the window from its parent's child list but leaves its own record in place;
// DestroyWindow erases that afterwards.
void Unlink(SWndRecord* pRec) {
    if (SWndRecord* pParent = AfxLookupWnd(pRec->hParent)) {
        auto& v = pParent->children;
        v.erase(std::remove(v.begin(), v.end(), pRec->hWnd), v.end());
    }
}

// Paints a window and then its subtree, returning the number of WM_PAINT messages sent. A hidden
// window ends the descent, so its children stay invalid until it is shown. Records are only read
// while searching, so a pass that paints nothing leaves the change count alone.
int PaintTree(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    if (!pRec || !(pRec->dwStyle & WS_VISIBLE)) return 0;
    int n = 0;
    if (pRec->bInvalid) {
        // Validated before the handler runs, so a handler that never opens
        // a paint context cannot make the loop paint forever.
        AfxLookupWnd(hWnd)->bInvalid = false;
        ::SendMessage(hWnd, WM_PAINT, 0, 0);
        ++n;
        // The handler may have destroyed the window, so the old pointer cannot be used again.
        pRec = AfxReadWnd(hWnd);
        if (pRec == nullptr) return n;
    }
    // An index is used because a paint handler may add or remove children, which would invalidate
    // iterators.
    for (std::size_t i = 0; i < pRec->children.size(); ++i) {
        const int nPainted = PaintTree(pRec->children[i]);
        // Zero means no handler ran below this child, so pRec still holds and need not be fetched
        // again.
        if (nPainted == 0) continue;
        // A paint may have changed the children, or destroyed the window: a child missed here
        // is painted in the next round of AfxPaintInvalidWindows.
        n += nPainted;
        pRec = AfxReadWnd(hWnd);
        if (pRec == nullptr) return n;
    }
    return n;
}

}  // namespace

const SWndRecord* AfxReadWnd(HWND hWnd) {
    if (!hWnd) return nullptr;
    STree& tree = Tree();
    auto it = tree.records.find(reinterpret_cast<uintptr_t>(hWnd));
    return it == tree.records.end() ? nullptr : it->second.get();
}

// The stamp is made on lookup, whether or not the caller then writes. Queries should use
// AfxReadWnd, or they would keep defeating the early exit in AfxPaintInvalidWindows.
SWndRecord* AfxLookupWnd(HWND hWnd) {
    if (!hWnd) return nullptr;
    STree& tree = Tree();
    auto it = tree.records.find(reinterpret_cast<uintptr_t>(hWnd));
    return it == tree.records.end() ? nullptr : Stamped(tree, it->second.get());
}

// Returns 0 for an unknown handle; a window made by AfxCreateWindowEx is stamped at creation and
// so has at least 1.
UINT64 AfxGetWindowChange(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    return pRec ? pRec->nChange : 0;
}

HWND GetDesktopWindow() { return Tree().hDesktop; }

// The desktop does not count as a window here, which keeps callers from focusing it or naming it
// as a parent.
BOOL IsWindow(HWND hWnd) { return AfxReadWnd(hWnd) != nullptr && hWnd != Tree().hDesktop; }

// The result holds four border widths, not a rectangle. A captioned window with a dialog frame
// gives (3, 23, 3, 3); adding a client edge makes it (5, 25, 5, 5).
CRect AfxGetNonClientInsets(DWORD dwStyle, DWORD dwExStyle) {
    // Fixed frame metrics: sizing frame 4, dialog frame 3, thin border 1,
    // client edge 2 more, static edge 1 more; a caption adds 20 at the top.
    int nFrame = 0;
    if (dwStyle & WS_THICKFRAME)
        nFrame = 4;
    else if ((dwStyle & WS_DLGFRAME) || (dwExStyle & WS_EX_DLGMODALFRAME))
        nFrame = 3;
    else if (dwStyle & WS_BORDER)
        nFrame = 1;
    if (dwExStyle & WS_EX_CLIENTEDGE) nFrame += 2;
    if (dwExStyle & WS_EX_STATICEDGE) nFrame += 1;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask must match; one
    // bit alone is just a border.
    int nCaption = (dwStyle & WS_CAPTION) == WS_CAPTION ? 20 : 0;
    return CRect(nFrame, nFrame + nCaption, nFrame, nFrame);
}

// Adds up positions and insets from the desktop down. A top-level window at (100, 50) with a
// sizing frame and caption has its client origin at (104, 74); a frameless child at (10, 10) in it
// has (114, 84).
CPoint AfxClientOrigin(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    if (!pRec || hWnd == Tree().hDesktop) return CPoint(0, 0);
    CPoint pt = AfxClientOrigin(pRec->hParent);
    CRect insets = AfxGetNonClientInsets(pRec->dwStyle, pRec->dwExStyle);
    return CPoint(pt.x + pRec->rcWindow.left + insets.left, pt.y + pRec->rcWindow.top + insets.top);
}

// Climbs parent links until the desktop's null parent ends the walk. Owner links are not followed,
// so a pop-up does not lie within its owner.
bool AfxIsWithin(HWND hAncestor, HWND hWnd) {
    for (const SWndRecord* p = AfxReadWnd(hWnd); p; p = AfxReadWnd(p->hParent))
        if (p->hWnd == hAncestor) return true;
    return false;
}

HWND AfxCreateWindowEx(CREATESTRUCT& cs, CWnd* pAttach) {
    const WNDCLASS* pClass = AfxLookupClass(cs.lpszClass ? cs.lpszClass : u"AfxWnd");
    if (!pClass) return nullptr;
    STree& tree = Tree();
    bool bChild = (cs.style & WS_CHILD) != 0;
    // A child needs a live parent. Other windows may go without an owner, but one that is given
    // must exist.
    if (bChild && !IsWindow(cs.hwndParent)) return nullptr;
    if (cs.hwndParent && !IsWindow(cs.hwndParent)) return nullptr;

    auto rec = std::make_unique<SWndRecord>();
    // The raw pointer stays good after the record is moved into the map, since only its ownership
    // moves.
    SWndRecord* pRec = rec.get();
    pRec->hWnd = NewHandle(tree);
    pRec->strClass = pClass->lpszClassName;
    pRec->pfnClassProc = pClass->lpfnWndProc ? pClass->lpfnWndProc : AfxDefWindowProc;
    pRec->dwStyle = static_cast<DWORD>(cs.style);
    pRec->dwExStyle = cs.dwExStyle;
    pRec->rcWindow = CRect(cs.x, cs.y, cs.x + std::max(cs.cx, 0), cs.y + std::max(cs.cy, 0));
    pRec->strText = cs.lpszName ? cs.lpszName : u"";
    // For a child window, hMenu carries the control ID instead of a menu.
    pRec->nID = bChild ? static_cast<int>(reinterpret_cast<intptr_t>(cs.hMenu)) : 0;
    // For a window that is not a child, hwndParent names the owner, and the window itself hangs
    // below the desktop.
    pRec->hParent = bChild ? cs.hwndParent : tree.hDesktop;
    pRec->hOwner = bChild ? nullptr : cs.hwndParent;
    HWND hWnd = pRec->hWnd;
    // Stamped directly because AfxLookupWnd cannot find the record before it is in the map.
    Stamped(tree, pRec);
    tree.records.emplace(reinterpret_cast<uintptr_t>(hWnd), std::move(rec));
    AfxLookupWnd(pRec->hParent)->children.push_back(hWnd);
    // Attached before WM_CREATE goes out, so the object already has its handle while that message
    // is handled.
    if (pAttach) {
        pAttach->m_hWnd = hWnd;
        pRec->pPermanent = pAttach;
    }

    LRESULT lCreate = ::SendMessage(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    // A handler may destroy the window during any of these messages, so its existence is checked
    // again after them.
    if (!IsWindow(hWnd)) return nullptr;
    // An answer of -1 to WM_CREATE refuses the creation, and the half-made window is taken down in
    // the usual way.
    if (lCreate == -1) {
        ::DestroyWindow(hWnd);
        return nullptr;
    }
    CRect rcClient;
    CWnd::FromHandle(hWnd)->GetClientRect(&rcClient);
    ::SendMessage(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rcClient.Width(), rcClient.Height()));
    if (SWndRecord* p = AfxLookupWnd(hWnd))
        ::SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(p->rcWindow.left, p->rcWindow.top));
    SWndRecord* p = AfxLookupWnd(hWnd);
    if (!p) return nullptr;
    // A window created visible does not pass through ShowWindow, so it is marked for painting and
    // told here.
    if (p->dwStyle & WS_VISIBLE) {
        p->bInvalid = true;
        ::SendMessage(hWnd, WM_SHOWWINDOW, TRUE, 0);
    }
    return IsWindow(hWnd) ? hWnd : nullptr;
}

// Takes a window down in order: WM_DESTROY while the children still exist, then children, owned
// pop-ups, WM_NCDESTROY, and last the record itself. Handlers run in between, so the record is
// looked up again after them.
BOOL DestroyWindow(HWND hWnd) {
    SWndRecord* pRec = AfxLookupWnd(hWnd);
    STree& tree = Tree();
    // bDestroying makes a nested call for the same window, say from its WM_DESTROY handler, return
    // FALSE instead of starting over.
    if (!pRec || hWnd == tree.hDesktop || pRec->bDestroying) return FALSE;
    pRec->bDestroying = true;
    // Focus anywhere in the subtree is dropped without a WM_KILLFOCUS.
    if (tree.hFocus && AfxIsWithin(hWnd, tree.hFocus)) tree.hFocus = nullptr;
    ::SendMessage(hWnd, WM_DESTROY, 0, 0);
    pRec = AfxLookupWnd(hWnd);
    if (pRec == nullptr) return TRUE;
    // A copy is needed because each child's destruction removes it from the parent's list.
    std::vector<HWND> children = pRec->children;
    for (HWND h : children) ::DestroyWindow(h);
    // Owned pop-ups go with their owner.
    std::vector<HWND> owned;
    // The handles are gathered first, since destroying a window erases from the map being walked.
    for (auto& [key, p] : tree.records)
        if (p->hOwner == hWnd) owned.push_back(p->hWnd);
    for (HWND h : owned) ::DestroyWindow(h);
    ::SendMessage(hWnd, WM_NCDESTROY, 0, 0);
    pRec = AfxLookupWnd(hWnd);
    if (pRec == nullptr) return TRUE;

    Unlink(pRec);
    CWnd* pPermanent = pRec->pPermanent;
    // The temporary object is taken out of the record so that it outlives the erase and its handle
    // can be cleared before it is deleted on return.
    std::unique_ptr<CWnd> pTemporary = std::move(pRec->pTemporary);
    tree.records.erase(reinterpret_cast<uintptr_t>(hWnd));
    if (pTemporary) pTemporary->m_hWnd = nullptr;
    if (pPermanent) {
        pPermanent->m_hWnd = nullptr;
        // Called last because an override may delete the object; neither it nor the record may be
        // touched afterwards.
        pPermanent->PostNcDestroy();
    }
    return TRUE;
}

// A pop-up reports its owner, or null without one, rather than the desktop it hangs below.
HWND GetParent(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    if (!pRec) return nullptr;
    if (pRec->dwStyle & WS_CHILD) return pRec->hParent;
    return pRec->hOwner;
}

HWND GetWindow(HWND hWnd, UINT nCmd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    if (!pRec) return nullptr;
    if (nCmd == GW_CHILD) return pRec->children.empty() ? nullptr : pRec->children.front();
    if (nCmd == GW_OWNER) return pRec->hOwner;
    // The remaining commands walk the parent's child list, to which creation appends. Top-level
    // windows are siblings of one another under the desktop.
    const SWndRecord* pParent = AfxReadWnd(pRec->hParent);
    if (!pParent) return nullptr;
    const auto& v = pParent->children;
    auto it = std::find(v.begin(), v.end(), hWnd);
    switch (nCmd) {
    case GW_HWNDFIRST: return v.front();
    case GW_HWNDLAST: return v.back();
    case GW_HWNDNEXT: return (it == v.end() || it + 1 == v.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == v.end() || it == v.begin()) ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

// Looks at direct children only; where IDs repeat, the first in the child list wins.
HWND GetDlgItem(HWND hDlg, int nID) {
    const SWndRecord* pRec = AfxReadWnd(hDlg);
    if (!pRec) return nullptr;
    for (HWND h : pRec->children) {
        const SWndRecord* p = AfxReadWnd(h);
        if (p && p->nID == nID) return h;
    }
    return nullptr;
}

// 0 stands for an unknown window or index as well as for a value that is really 0.
LONG_PTR GetWindowLong(HWND hWnd, int nIndex) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    if (!pRec) return 0;
    switch (nIndex) {
    case GWL_STYLE: return static_cast<LONG_PTR>(pRec->dwStyle);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(pRec->dwExStyle);
    case GWL_ID: return pRec->nID;
    default: return 0;
    }
}

// The window and every ancestor below the desktop must have WS_VISIBLE; one hidden parent makes
// the answer FALSE.
BOOL IsWindowVisible(HWND hWnd) {
    HWND hDesktop = Tree().hDesktop;
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    if (!pRec || hWnd == hDesktop) return FALSE;
    for (; pRec && pRec->hWnd != hDesktop; pRec = AfxReadWnd(pRec->hParent))
        if (!(pRec->dwStyle & WS_VISIBLE)) return FALSE;
    return TRUE;
}

// Only the window's own bit counts; a disabled parent does not change the answer.
BOOL IsWindowEnabled(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    return pRec && !(pRec->dwStyle & WS_DISABLED);
}

// Returns whether the window was disabled before the call, not whether the call worked.
BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    SWndRecord* pRec = AfxLookupWnd(hWnd);
    if (!pRec) return FALSE;
    BOOL bWasDisabled = (pRec->dwStyle & WS_DISABLED) != 0;
    // The state is already as asked: enabling an enabled window compares 0 with 0 and returns
    // without a repaint or WM_ENABLE.
    if (bWasDisabled == !bEnable) return bWasDisabled;
    if (bEnable) {
        pRec->dwStyle &= ~static_cast<DWORD>(WS_DISABLED);
    } else {
        pRec->dwStyle |= WS_DISABLED;
        STree& tree = Tree();
        if (tree.hFocus && AfxIsWithin(hWnd, tree.hFocus)) tree.hFocus = nullptr;
    }
    pRec->bInvalid = true;
    ::SendMessage(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return bWasDisabled;
}

namespace {

// The client size is measured at the moment of sending, so callers must have stored the new
// rectangle and style first.
void SendSize(HWND hWnd, UINT nType) {
    CRect rcClient;
    CWnd::FromHandle(hWnd)->GetClientRect(&rcClient);
    ::SendMessage(hWnd, WM_SIZE, nType, MAKELPARAM(rcClient.Width(), rcClient.Height()));
}

// Minimised, maximised and restored: the style bits tell the state, the rectangle of the
// restored window is kept while it is maximised, and every change is a WM_SIZE of its type.
// A maximised window fills its parent; maximised again after the screen changed size, it
// fills the new size.
void Maximize(SWndRecord* pRec) {
    SWndRecord* pParent = AfxLookupWnd(pRec->hParent);
    const CRect rcFull = pParent ? CRect(0, 0, pParent->rcWindow.Width(), pParent->rcWindow.Height()) : pRec->rcWindow;
    const bool bWasMinimized = (pRec->dwStyle & WS_MINIMIZE) != 0;
    // Already maximised at the right size, so no WM_SIZE is sent. A changed parent size gets past
    // this test.
    if ((pRec->dwStyle & WS_MAXIMIZE) && !bWasMinimized && pRec->rcWindow == rcFull) return;
    // Saved only on the way in from the normal state. A window at (100, 100, 500, 400) that is
    // maximised again after a screen change still keeps that rectangle, not the old full-screen
    // one.
    if (!(pRec->dwStyle & WS_MAXIMIZE)) pRec->rcRestore = pRec->rcWindow;
    pRec->dwStyle = (pRec->dwStyle & ~static_cast<DWORD>(WS_MINIMIZE)) | WS_MAXIMIZE;
    pRec->rcWindow = rcFull;
    pRec->bInvalid = true;
    // Sent last, because its handler may destroy the window and pRec with it.
    SendSize(pRec->hWnd, SIZE_MAXIMIZED);
}

// Leaves rcWindow and WS_MAXIMIZE as they were; Restore relies on both to bring back the earlier
// state.
void Minimize(SWndRecord* pRec) {
    if (pRec->dwStyle & WS_MINIMIZE) return;
    pRec->dwStyle |= WS_MINIMIZE;
    HWND hWnd = pRec->hWnd;
    if (Tree().hFocus && AfxIsWithin(hWnd, Tree().hFocus)) Tree().hFocus = nullptr;
    ::SendMessage(hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
}

void Restore(SWndRecord* pRec) {
    if (pRec->dwStyle & WS_MINIMIZE) {
        // A window minimised from maximised comes back maximised.
        pRec->dwStyle &= ~static_cast<DWORD>(WS_MINIMIZE);
        pRec->bInvalid = true;
        // One call undoes one step: a window maximised and then minimised comes back maximised
        // first, and a second restore brings back rcRestore.
        SendSize(pRec->hWnd, (pRec->dwStyle & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED);
        return;
    }
    if (!(pRec->dwStyle & WS_MAXIMIZE)) return;
    pRec->dwStyle &= ~static_cast<DWORD>(WS_MAXIMIZE);
    pRec->rcWindow = pRec->rcRestore;
    pRec->bInvalid = true;
    SendSize(pRec->hWnd, SIZE_RESTORED);
}

}  // namespace

BOOL IsIconic(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    return pRec && (pRec->dwStyle & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    return pRec && (pRec->dwStyle & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Changes the desktop's rectangle only; maximised windows keep their size until they are maximised
// again.
void AfxSetScreenSize(int cx, int cy) { AfxLookupWnd(Tree().hDesktop)->rcWindow = CRect(0, 0, cx, cy); }

// Returns whether the window was visible before, whatever the command did. Apart from the size
// commands handled first, any value but SW_HIDE simply shows the window.
BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    SWndRecord* pRec = AfxLookupWnd(hWnd);
    if (!pRec) return FALSE;
    BOOL bWasVisible = (pRec->dwStyle & WS_VISIBLE) != 0;
    if (nCmdShow == SW_MAXIMIZE || nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_RESTORE) {
        // A hidden window is shown first, with its own WM_SHOWWINDOW. That handler may destroy it,
        // hence the fresh lookup.
        if (!bWasVisible) ShowWindow(hWnd, SW_SHOW);
        pRec = AfxLookupWnd(hWnd);
        if (pRec == nullptr) return bWasVisible;
        if (nCmdShow == SW_MAXIMIZE)
            Maximize(pRec);
        else if (nCmdShow == SW_RESTORE)
            Restore(pRec);
        else
            Minimize(pRec);
        return bWasVisible;
    }
    BOOL bShow = nCmdShow != SW_HIDE;
    if (bShow == bWasVisible) return bWasVisible;
    if (bShow) {
        pRec->dwStyle |= WS_VISIBLE;
        pRec->bInvalid = true;
    } else {
        pRec->dwStyle &= ~static_cast<DWORD>(WS_VISIBLE);
        STree& tree = Tree();
        if (tree.hFocus && AfxIsWithin(hWnd, tree.hFocus)) tree.hFocus = nullptr;
        // The parent has to redraw the area the hidden window covered.
        if (SWndRecord* pParent = AfxLookupWnd(pRec->hParent)) pParent->bInvalid = true;
    }
    ::SendMessage(hWnd, WM_SHOWWINDOW, bShow, 0);
    return bWasVisible;
}

// Goes through WM_SETTEXT, so a window procedure can act on the change; null text becomes empty.
BOOL SetWindowText(HWND hWnd, LPCWSTR lpszString) {
    return ::SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszString ? lpszString : u"")) != 0;
}

HWND GetFocus() { return Tree().hFocus; }

// Returns the window that had the focus. Null can mean that none had it or that hWnd is not a
// window; passing null clears the focus.
HWND SetFocus(HWND hWnd) {
    STree& tree = Tree();
    HWND hOld = tree.hFocus;
    if (hWnd && !IsWindow(hWnd)) return nullptr;
    if (hOld == hWnd) return hOld;
    // Set before any message goes out, so handlers calling GetFocus see the new window.
    tree.hFocus = hWnd;
    if (IsWindow(hOld)) ::SendMessage(hOld, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus on; hWnd is then no longer told that it
    // has it.
    if (hWnd && tree.hFocus == hWnd) ::SendMessage(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(hOld), 0);
    return hOld;
}

CString AfxGetClassName(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    return pRec ? pRec->strClass : CString();
}

CString AfxGetWindowText(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    return pRec ? pRec->strText : CString();
}

// The rectangle is relative to the parent's client area; only for top-level windows is that the
// screen.
CRect AfxGetWindowPlacementRect(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    return pRec ? pRec->rcWindow : CRect();
}

// Calls the procedure stored at creation directly; a record is created with AfxDefWindowProc if
// its class has none.
LRESULT AfxCallClassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    if (!pRec) return 0;
    return pRec->pfnClassProc(hWnd, message, wParam, lParam);
}

// Works on a read-only record and takes the writable one only in cases that change something, so
// queries such as WM_GETTEXT leave no change stamp.
LRESULT AfxDefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    if (!pRec) return 0;
    switch (message) {
    case WM_SETTEXT: {
        SWndRecord* pChanged = AfxLookupWnd(hWnd);
        pChanged->strText = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        pChanged->bInvalid = true;
        return TRUE;
    }
    case WM_GETTEXTLENGTH: return pRec->strText.GetLength();
    case WM_GETTEXT: {
        int nMax = static_cast<int>(wParam);
        auto* pBuf = reinterpret_cast<LPWSTR>(lParam);
        if (nMax <= 0 || !pBuf) return 0;
        // One place is kept for the terminator: "Hello" into a buffer of 4 stores "Hel" and a
        // zero, and returns 3.
        int n = std::min(nMax - 1, pRec->strText.GetLength());
        std::copy_n(pRec->strText.GetString(), n, pBuf);
        pBuf[n] = 0;
        return n;
    }
    case WM_SETFONT: {
        SWndRecord* pChanged = AfxLookupWnd(hWnd);
        pChanged->hFont = reinterpret_cast<HFONT>(wParam);
        // lParam of WM_SETFONT tells whether to redraw at once.
        if (lParam) pChanged->bInvalid = true;
        return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(pRec->hFont);
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command, so 0xF063 is treated as SC_CLOSE
        // (0xF060).
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: ::SendMessage(hWnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ::ShowWindow(hWnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ::ShowWindow(hWnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ::ShowWindow(hWnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    // Closing destroys by default; a window that wants to stay open must handle WM_CLOSE before it
    // gets here.
    case WM_CLOSE: ::DestroyWindow(hWnd); return 0;
    case WM_PAINT: AfxLookupWnd(hWnd)->bInvalid = false; return 0;
    case WM_ERASEBKGND: return 1;
    // Zero also lets creation continue, since only -1 from WM_CREATE stops it.
    default: return 0;
    }
}

// Returns the number of paints, so a window painted in two rounds counts twice.
int AfxPaintInvalidWindows() {
    STree& tree = Tree();
    // Marking a window invalid is a write to its record, which moves the count of changes:
    // while the count stands where a round found nothing to paint, nothing is to be painted.
    if (tree.nChanges == tree.nNothingToPaintAt) return 0;
    int nTotal = 0;
    // A paint may invalidate other windows; a few rounds settle it.
    for (int nRound = 0; nRound < 8; ++nRound) {
        const UINT64 nBefore = tree.nChanges;
        const int n = PaintTree(tree.hDesktop);
        nTotal += n;
        // Only an empty round records the count. If the eighth round still painted something, the
        // mark stays old and the next call goes on painting.
        if (n == 0) {
            tree.nNothingToPaintAt = nBefore;
            break;
        }
    }
    return nTotal;
}

// Packs the ID in the low word and the code in the high word: ID 100 with code 2 gives 0x00020064.
// Windows without WS_CHILD notify nobody.
void AfxNotifyParent(HWND hCtl, UINT nCode) {
    const SWndRecord* pRec = AfxReadWnd(hCtl);
    if (!pRec || !(pRec->dwStyle & WS_CHILD)) return;
    ::SendMessage(pRec->hParent, WM_COMMAND, MAKEWPARAM(pRec->nID, nCode), reinterpret_cast<LPARAM>(hCtl));
}
