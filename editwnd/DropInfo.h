#pragma once

// The records of a drop on the edit window (WM_CLIP_ITEM_DROP_TO_CURSOR).
// The host owns them and keeps them valid while the window handles the
// message; the window reads them by field name and keeps no pointer into
// them afterwards. A host builds a drop of one clip like this:
//
//   CDropItemArray arrItems;
//   SDROPITEM item{};
//   item.guidItem = guidClip;
//   item.dwItemType = KXDROPITEM_TYPE_CLIP;
//   arrItems.Add(item);
//   SDROPINFO info{};
//   info.pArrDropItem = &arrItems;
//   wnd.SendMessage(WM_CLIP_ITEM_DROP_TO_CURSOR, 0, reinterpret_cast<LPARAM>(&info));
//
// Byte layout shared with the host: SDROPINFO holds a 32-bit field the
// window does not read and then the pointer to the item array; the array is
// the framework's CArray, whose element pointer and signed 32-bit count
// follow its virtual table pointer; SDROPITEM holds the item's GUID (16
// bytes) and then its 32-bit type. Pointers take the platform's width, so
// the offsets after the first pointer move on a 64-bit build.

#include <cstddef>

#include "platform/CArray.h"
#include "platform/WinTypes.h"

#define WM_CLIP_ITEM_DROP_TO_CURSOR 0x8875

// Item types of a drop.
#define KXDROPITEM_TYPE_CLIP 1

struct SDROPITEM {
    GUID guidItem;      // byte 0
    DWORD dwItemType;   // byte 16: KXDROPITEM_TYPE_CLIP for a clip
};

using CDropItemArray = CArray<SDROPITEM, SDROPITEM&>;

struct SDROPINFO {
    DWORD dwReserved;                // byte 0, not read
    CDropItemArray* pArrDropItem;    // byte 4 with 4-byte pointers; null: no items
};

static_assert(offsetof(SDROPITEM, guidItem) == 0);
static_assert(offsetof(SDROPITEM, dwItemType) == 16);
static_assert(offsetof(SDROPINFO, dwReserved) == 0);
#if defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4
static_assert(offsetof(SDROPINFO, pArrDropItem) == 4);
#endif
