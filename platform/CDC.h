#pragma once

// Device contexts. Nothing is rasterised: a context records what is drawn
// into the drawing of its window, so tests and the workstation can see what
// a window painted. A CPaintDC starts the window's drawing afresh (a paint
// replaces the picture) and validates the window; a CClientDC adds to it.

#include <vector>

#include "platform/CFont.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

class CWnd;

enum class EDrawOp { fill, text, rect, line };

struct SDrawOp {
    EDrawOp kind;
    CRect rect;      // fill and rectangle area; text box; line from (left, top) to (right, bottom)
    COLORREF color;  // fill or text colour
    CString text;    // text operations
};

class PLATFORM_API CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC() = default;
    ~CDC() override;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    static CDC* FromHandle(HDC hDC);

    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(LPCRECT lpRect);
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL TextOut(int x, int y, const CString& str);
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);

    CFont* SelectObject(CFont* pFont);
    COLORREF SetTextColor(COLORREF crColor);
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF SetBkColor(COLORREF crColor);
    COLORREF GetBkColor() const { return m_crBk; }
    int SetBkMode(int nBkMode);

protected:
    // Starts recording into hWnd's drawing; bFresh clears it first.
    void BeginRecording(HWND hWnd, BOOL bFresh);
    HWND m_hTargetWnd = nullptr;

private:
    void Record(EDrawOp kind, const CRect& rect, COLORREF color, const CString& text = CString());
    COLORREF m_crText = 0;
    COLORREF m_crBk = RGB(255, 255, 255);
    int m_nBkMode = OPAQUE;
    HFONT m_hFont = nullptr;
    CPoint m_ptPen;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

class PLATFORM_API CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;
};

class PLATFORM_API CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;
};

// What a window's contexts drew since its last paint began.
PLATFORM_API std::vector<SDrawOp> AfxGetWindowDrawing(HWND hWnd);
// The colour of the first fill drawn since its last paint began, without copying the drawing;
// FALSE when nothing was filled.
PLATFORM_API BOOL AfxGetWindowFirstFill(HWND hWnd, COLORREF& color);
// How many times a paint context was opened for the window.
PLATFORM_API int AfxGetPaintCount(HWND hWnd);
// Whether the window waits to be painted.
PLATFORM_API BOOL AfxIsWindowInvalid(HWND hWnd);
