#pragma once

// Wrappers of the built-in control classes. The controls themselves are
// window classes of the framework ("Button", "Edit", "Static",
// TRACKBAR_CLASS) that behave as a user expects when input messages are
// posted to them:
//   Button: WM_LBUTTONDOWN then WM_LBUTTONUP over it, a space key, or
//           BM_CLICK send WM_COMMAND(id, BN_CLICKED) to the parent; automatic
//           check boxes toggle first.
//   Edit:   WM_CHAR types at the selection (VK_BACK erases, Enter breaks the
//           line only with ES_MULTILINE | ES_WANTRETURN), EM_REPLACESEL
//           replaces the selection; each such change sends
//           WM_COMMAND(id, EN_CHANGE). Read-only edits take no typing.
//           Setting the text programmatically sends nothing.
//   Trackbar: arrow keys move by the line size, Page Up / Page Down by the
//           page size, Home / End to the ends; a mouse press at x moves the
//           thumb there (the channel spans the client width) and dragging
//           follows. Each move sends WM_HSCROLL (WM_VSCROLL with TBS_VERT)
//           with the scroll code and the control's window, and the end of
//           the key press or drag sends TB_ENDTRACK.

#include "platform/CObject.h"
#include "platform/CWnd.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

class PLATFORM_API CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    CButton() = default;
    ~CButton() override = default;
    BOOL Create(LPCWSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
};

class PLATFORM_API CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit() = default;
    ~CEdit() override = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void ReplaceSel(LPCWSTR lpszNewText, BOOL bCanUndo = FALSE);
};

class PLATFORM_API CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    CStatic() = default;
    ~CStatic() override = default;
    BOOL Create(LPCWSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);
};

class PLATFORM_API CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    CSliderCtrl() = default;
    ~CSliderCtrl() override = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int nPos);
    int GetPos() const;
    int SetPageSize(int nSize);
    int GetPageSize() const;
    int SetLineSize(int nSize);
    int GetLineSize() const;
};
