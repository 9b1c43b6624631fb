#pragma once

// Dialog templates as data. Positions and sizes are in dialog units of the
// template's font; they become pixels with that font's fixed base units:
//     x_px = MulDiv(x, baseX, 4)    y_px = MulDiv(y, baseY, 8)
// each of x, y, cx, cy converted on its own. The base units are fixed per
// font (AfxGetDialogBaseUnits documents them), so a template always lays out
// the same way.

#include "platform/CRect.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

// One control of a template. lpszClass is the window class: u"Edit",
// u"Static", u"Button", TRACKBAR_CLASS or any registered class. nID is the
// control id (IDC_STATIC, -1, for controls without one).
struct SDLGITEMTEMPLATE {
    int nID;
    LPCWSTR lpszClass;
    LPCWSTR lpszText;
    short x;
    short y;
    short cx;
    short cy;
    DWORD dwStyle;
    DWORD dwExStyle;
};

// A dialog template: its id, style, extended style, place and size in dialog
// units, caption, font and language, and its controls in tab order.
struct SDLGTEMPLATE {
    UINT nIDTemplate;
    DWORD dwStyle;
    DWORD dwExStyle;
    short x;
    short y;
    short cx;
    short cy;
    LPCWSTR lpszCaption;
    LPCWSTR lpszFaceName;
    WORD wPointSize;
    WORD wLanguage;
    const SDLGITEMTEMPLATE* pItems;
    int nItems;
};

// The dialog base units of a font (width in x, height in y).
PLATFORM_API CSize AfxGetDialogBaseUnits(LPCWSTR lpszFaceName, WORD wPointSize);
// The base units of a template (its font; the system font without DS_SETFONT).
PLATFORM_API CSize AfxGetTemplateBaseUnits(const SDLGTEMPLATE* pTemplate);
// Dialog units to pixels with the given base units.
PLATFORM_API CRect AfxDialogUnitsToPixels(CSize baseUnits, int x, int y, int cx, int cy);
