#pragma once

// The add-to-storyboard record that a module sends to the active storyboard
// frame with message KXSTORYBOARD_ADDCLIP (WPARAM = its address). Little
// endian; the clip pointer takes the platform's pointer width, so the byte
// offsets below hold in a build with 4-byte pointers (108 bytes in all) and
// shift by the pointer's extra width after pClip otherwise.

#include "platform/WinTypes.h"

namespace NLE_KXIMPORTCLASS {
class CKXNleClip;
}

// Messages to the active storyboard frame.
#define KXSTORYBOARD_SETPLAYEND 0x0465  // WPARAM = upper end of the play range, LPARAM = 1
#define KXSTORYBOARD_ADDCLIP 0x046E     // WPARAM = SSTORYBOARDCLIP*, LPARAM = 0

struct SSTORYBOARDCLIP {
    DWORD dwReserved0;                     // 0
    DWORD dwReserved4;                     // 4
    NLE_KXIMPORTCLASS::CKXNleClip* pClip;  // 8
    GUID guidClip;                         // 12
    DWORD dwReserved28;                    // 28
    int nInPoint;                          // 32, frames
    int nOutPoint;                         // 36, frames
    DWORD dwReserved40;                    // 40
    DWORD dwReserved44;                    // 44
    DWORD dwReserved48;                    // 48
    DWORD dwTrackType;                     // 52
    int nTrackSlot[9];                     // 56: slot 0 video, slots 1-8 audio; -1 unused
    DWORD dwTrackFlag;                     // 92
    DWORD dwReserved96;                    // 96
    DWORD dwReserved100;                   // 100
    LONG nStoryBoardAddMode;               // 104
};

#if defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4
static_assert(offsetof(SSTORYBOARDCLIP, pClip) == 8);
static_assert(offsetof(SSTORYBOARDCLIP, guidClip) == 12);
static_assert(offsetof(SSTORYBOARDCLIP, nInPoint) == 32);
static_assert(offsetof(SSTORYBOARDCLIP, nOutPoint) == 36);
static_assert(offsetof(SSTORYBOARDCLIP, dwTrackType) == 52);
static_assert(offsetof(SSTORYBOARDCLIP, nTrackSlot) == 56);
static_assert(offsetof(SSTORYBOARDCLIP, dwTrackFlag) == 92);
static_assert(offsetof(SSTORYBOARDCLIP, nStoryBoardAddMode) == 104);
static_assert(sizeof(SSTORYBOARDCLIP) == 108);
#endif
