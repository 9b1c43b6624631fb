#pragma once

// The drop of dragged items on a window: the host sends
// WM_CLIP_ITEM_DROP_TO_CURSOR with LPARAM = an SDROPINFO that it owns for the
// duration of the call (WPARAM unused). The records are shared by memory
// layout; pointers take the platform's width, so the byte offsets below hold
// in a build with 4-byte pointers.
//
//   SDROPINFO:  0 reserved (32 bits), 4 pointer to the item array
//   the array:  a CArray<SDROPITEM, SDROPITEM&>: element pointer at 4, signed
//               32-bit count at 8 (after the table pointer)
//   SDROPITEM:  0 the item's GUID (16 bytes), 16 the item type (1: a clip)

#include <cstddef>

#include "platform/CArray.h"
#include "platform/WinTypes.h"

#define WM_CLIP_ITEM_DROP_TO_CURSOR 0x8875
#define KXDROPITEM_CLIP 1

struct SDROPITEM {
    GUID guidItem;
    DWORD dwItemType;
    DWORD dwReserved[3];
};
static_assert(offsetof(SDROPITEM, dwItemType) == 16);

using CKXDropItemArray = CArray<SDROPITEM, SDROPITEM&>;

struct SDROPINFO {
    DWORD dwReserved;
    CKXDropItemArray* pItems;
};

#if defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4
static_assert(offsetof(SDROPINFO, pItems) == 4);
static_assert(sizeof(SDROPINFO) == 8);
#endif
