#pragma once

// The host's skin: its system colours and fonts.
//
// Colours: 0 text, 1 window background, 2 control face, 3 selection,
// 4 selected text, 5 frame lines; any other index gives the background.
// Fonts: 0 the default font (Chinese UI font, 9 points), 1 its bold form;
// any other index gives font 0.

#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

namespace ns_KXCommCtrl {

class HOST_API CKXSysCtrlFace {
public:
    static COLORREF GetDefaultKXSysColor(int nIndex);
    static HFONT GetDefaultKXSysFont(int nIndex);
};

}  // namespace ns_KXCommCtrl
