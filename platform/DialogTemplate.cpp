#include "platform/DialogTemplate.h"

#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

namespace {

struct SBaseUnits {
    LPCWSTR pszFace;
    WORD wPointSize;
    int cx;
    int cy;
};

// Fixed base units (average character width, character height in pixels at
// 96 dots per inch) of the fonts that templates use.
constexpr SBaseUnits kFonts[] = {
    {u"MS Shell Dlg", 8, 6, 13}, {u"MS Shell Dlg 2", 8, 6, 13},  {u"MS Sans Serif", 8, 6, 13},
    {u"Tahoma", 8, 6, 13},       {u"Times New Roman", 9, 6, 14},
};

// The system font, for templates without DS_SETFONT.
constexpr int kSystemBaseX = 8;
constexpr int kSystemBaseY = 16;

}  // namespace

CSize AfxGetDialogBaseUnits(LPCWSTR lpszFaceName, WORD wPointSize) {
    if (!lpszFaceName || wPointSize == 0) return CSize(kSystemBaseX, kSystemBaseY);
    for (const SBaseUnits& f : kFonts)
        if (f.wPointSize == wPointSize && CString(lpszFaceName) == f.pszFace) return CSize(f.cx, f.cy);
    // Any other font: its pixel height plus leading, and a width in the
    // proportion of the shell font (6 : 13).
    int cy = MulDiv(wPointSize, 96, 72) + 2;
    return CSize(MulDiv(cy, 6, 13), cy);
}

CSize AfxGetTemplateBaseUnits(const SDLGTEMPLATE* pTemplate) {
    if (!pTemplate || !(pTemplate->dwStyle & DS_SETFONT)) return AfxGetDialogBaseUnits(nullptr, 0);
    return AfxGetDialogBaseUnits(pTemplate->lpszFaceName, pTemplate->wPointSize);
}

CRect AfxDialogUnitsToPixels(CSize baseUnits, int x, int y, int cx, int cy) {
    int nLeft = MulDiv(x, baseUnits.cx, 4);
    int nTop = MulDiv(y, baseUnits.cy, 8);
    return CRect(nLeft, nTop, nLeft + MulDiv(cx, baseUnits.cx, 4), nTop + MulDiv(cy, baseUnits.cy, 8));
}
