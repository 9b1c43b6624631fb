#include "platform/CDC.h"

#include <cstdint>
#include <map>
#include <vector>

#include "platform/CFont.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "platform/WndInternal.h"

namespace {

// Maps handle values to live contexts. The counter is raised by 4 before use, so the first handle
// is 0x30004, and values are not reused when a context goes.
struct SDCTable {
    std::map<uintptr_t, CDC*> contexts;
    uintptr_t nNext = 0x30000;
};

// The table is allocated once and not freed, so contexts destroyed during program exit can still
// reach it.
SDCTable& DCs() {
    static SDCTable* p = new SDCTable;
    return *p;
}

}  // namespace

IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)

CDC* AfxDCFromHandle(HDC hDC) { return CDC::FromHandle(hDC); }

CDC* CDC::FromHandle(HDC hDC) {
    auto& t = DCs();
    auto it = t.contexts.find(reinterpret_cast<uintptr_t>(hDC));
    return it == t.contexts.end() ? nullptr : it->second;
}

// Dropping the entry makes FromHandle return null for this handle instead of a dead object. A
// context that never began recording has no entry.
CDC::~CDC() {
    if (m_hDC) DCs().contexts.erase(reinterpret_cast<uintptr_t>(m_hDC));
}

void CDC::BeginRecording(HWND hWnd, BOOL bFresh) {
    auto& t = DCs();
    t.nNext += 4;
    m_hDC = reinterpret_cast<HDC>(t.nNext);
    t.contexts.emplace(t.nNext, this);
    m_hTargetWnd = hWnd;
    // A context without a window record still gets a handle, but keeps its own font setting and
    // has nowhere to record.
    if (SWndRecord* pRec = AfxLookupWnd(hWnd)) {
        if (bFresh) {
            pRec->drawing.clear();
            pRec->nPaintCount += 1;
            pRec->bInvalid = false;
        }
        m_hFont = pRec->hFont;
    }
}

void CDC::Record(EDrawOp kind, const CRect& rect, COLORREF color, const CString& text) {
    // The window is looked up for each operation because it may be destroyed while the context
    // lives; the operation is then dropped.
    if (SWndRecord* pRec = AfxLookupWnd(m_hTargetWnd)) pRec->drawing.push_back(SDrawOp{kind, rect, color, text});
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    // A solid fill also leaves its colour behind as the background colour.
    m_crBk = clr;
    Record(EDrawOp::fill, CRect(lpRect), clr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    // Sizes become edges: x 10, y 20, cx 30, cy 40 gives right 40 and bottom 60.
    CRect rc(x, y, x + cx, y + cy);
    FillSolidRect(&rc, clr);
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
    Record(EDrawOp::fill, CRect(lpRect), pBrush ? pBrush->GetColor() : 0);
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
    Record(EDrawOp::rect, CRect(x1, y1, x2, y2), m_crText);
    return TRUE;
}

BOOL CDC::Rectangle(LPCRECT lpRect) { return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }

CPoint CDC::MoveTo(int x, int y) {
    CPoint ptOld = m_ptPen;
    m_ptPen = CPoint(x, y);
    return ptOld;
}

BOOL CDC::LineTo(int x, int y) {
    // The ends are stored in drawing order, so a line going left or up has right below left or
    // bottom below top.
    Record(EDrawOp::line, CRect(m_ptPen.x, m_ptPen.y, x, y), m_crText);
    m_ptPen = CPoint(x, y);
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, const CString& str) {
    Record(EDrawOp::text, CRect(x, y, x, y), m_crText, str);
    return TRUE;
}

int CDC::DrawText(const CString& str, LPRECT lpRect, UINT) {
    Record(EDrawOp::text, CRect(lpRect), m_crText, str);
    LOGFONT lf{};
    // The result is the font's nominal height, not a measurement of the text: an lfHeight of -16
    // gives 16, and 13 serves when the font cannot be read.
    int nHeight = ::GetObject(m_hFont, sizeof(lf), &lf) ? (lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight) : 13;
    return nHeight;
}

CFont* CDC::SelectObject(CFont* pFont) {
    CFont* pOld = CFont::FromHandle(m_hFont);
    m_hFont = pFont ? static_cast<HFONT>(*pFont) : nullptr;
    return pOld;
}

COLORREF CDC::SetTextColor(COLORREF crColor) {
    COLORREF crOld = m_crText;
    m_crText = crColor;
    return crOld;
}

COLORREF CDC::SetBkColor(COLORREF crColor) {
    COLORREF crOld = m_crBk;
    m_crBk = crColor;
    return crOld;
}

int CDC::SetBkMode(int nBkMode) {
    int nOld = m_nBkMode;
    m_nBkMode = nBkMode;
    return nOld;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_ps{} {
    HWND hWnd = pWnd ? pWnd->m_hWnd : nullptr;
    // This must come before m_ps is filled, since it assigns m_hDC.
    BeginRecording(hWnd, TRUE);
    CRect rc;
    if (pWnd) pWnd->GetClientRect(&rc);
    m_ps = PAINTSTRUCT{m_hDC, FALSE, rc};
}

CPaintDC::~CPaintDC() = default;

CClientDC::CClientDC(CWnd* pWnd) { BeginRecording(pWnd ? pWnd->m_hWnd : nullptr, FALSE); }

CClientDC::~CClientDC() = default;

std::vector<SDrawOp> AfxGetWindowDrawing(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    return pRec ? pRec->drawing : std::vector<SDrawOp>();
}

// The colour is written only on success; on FALSE the caller's value stays as it was.
BOOL AfxGetWindowFirstFill(HWND hWnd, COLORREF& color) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    if (!pRec) return FALSE;
    for (const SDrawOp& op : pRec->drawing) {
        if (op.kind != EDrawOp::fill) continue;
        color = op.color;
        return TRUE;
    }
    return FALSE;
}

int AfxGetPaintCount(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    return pRec ? pRec->nPaintCount : 0;
}

BOOL AfxIsWindowInvalid(HWND hWnd) {
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    return pRec && pRec->bInvalid;
}
