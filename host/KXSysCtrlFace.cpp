#include "host/KXSysCtrlFace.h"

#include "platform/CFont.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

#include <cstddef>

namespace ns_KXCommCtrl {

namespace {
const COLORREF kColors[] = {
    RGB(230, 230, 230),  // 0 text
    RGB(58, 60, 66),     // 1 window background
    RGB(78, 81, 88),     // 2 control face
    RGB(46, 112, 194),   // 3 selection
    RGB(255, 255, 255),  // 4 selected text
    RGB(96, 99, 107),    // 5 frame lines
};

HFONT MakeFont(LONG lWeight) {
    LOGFONT lf{};
    lf.lfHeight = -12;
    lf.lfWeight = lWeight;
    lf.lfCharSet = GB2312_CHARSET;
    const char16_t kFace[] = u"宋体";
    for (size_t i = 0; i < sizeof kFace / sizeof kFace[0]; ++i) lf.lfFaceName[i] = kFace[i];
    return CreateFontIndirect(&lf);
}
}  // namespace

COLORREF CKXSysCtrlFace::GetDefaultKXSysColor(int nIndex) {
    if (nIndex < 0 || nIndex >= static_cast<int>(sizeof kColors / sizeof kColors[0])) return kColors[1];
    return kColors[nIndex];
}

HFONT CKXSysCtrlFace::GetDefaultKXSysFont(int nIndex) {
    // Made once and never deleted: callers wrap the handle in temporary objects.
    static HFONT hNormal = MakeFont(FW_NORMAL);
    static HFONT hBold = MakeFont(FW_BOLD);
    return nIndex == 1 ? hBold : hNormal;
}

}  // namespace ns_KXCommCtrl
