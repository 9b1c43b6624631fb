#pragma once

// The host's common globals: the current video standard, the active
// storyboard frame and the settings record. Modules read them at the moment
// of use; the host (or a test) sets them.

#include "host/KXCommonData.h"
#include "host/KXVideoStandard.h"
#include "platform/Export.h"

class CWnd;

namespace NLE_KXCOMMONFUN {

// The current video standard; KX_VIDEOSTANDARD_PAL_25_1 at start.
HOST_API extern KX_VIDEO_STANDARD g_enumVideoStandard;

// The active storyboard frame (a CKXStoryBoardMainFrame), null when none.
HOST_API extern CWnd* g_pActivateStoryFrame;

// The settings record; nStoryBoardAddMode is 1 at start.
HOST_API extern NLE_KXCOMMONDATA::SKXTotalSetData g_Kx_TotalSetData;

}  // namespace NLE_KXCOMMONFUN
