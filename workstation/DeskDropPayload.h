#pragma once
// The records the host hands to a window with a drop (message 0x8875): a drop record whose
// second field points to the framework array of dragged items, each item a GUID and a type.
// The desk drops one clip at a time.

#include "platform/CArray.h"
#include "platform/WinTypes.h"

#include <cstddef>

namespace workstation {

inline constexpr UINT kClipItemDropMessage = 0x8875;
inline constexpr DWORD kDropItemClip = 1;

struct SDeskDropItem {
    GUID guidItem;   // 0
    DWORD dwType;    // 16: 1 is a clip
};

struct SDeskDropInfo {
    DWORD dwReserved;                                    // 0
    CArray<SDeskDropItem, SDeskDropItem&>* pArrItems;    // 4 with 4-byte pointers
};

#if defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4
static_assert(offsetof(SDeskDropInfo, pArrItems) == 4);
#endif
static_assert(offsetof(SDeskDropItem, dwType) == 16);

// Owns the records for the length of one drop.
class DeskDropPayload {
public:
    DeskDropPayload(const GUID& guidItem, DWORD dwType)
    {
        SDeskDropItem item{guidItem, dwType};
        m_items.Add(item);
        m_info.dwReserved = 0;
        m_info.pArrItems = &m_items;
    }
    DeskDropPayload(const DeskDropPayload&) = delete;
    DeskDropPayload& operator=(const DeskDropPayload&) = delete;

    LPARAM Param() { return reinterpret_cast<LPARAM>(&m_info); }

private:
    CArray<SDeskDropItem, SDeskDropItem&> m_items;
    SDeskDropInfo m_info{};
};

}  // namespace workstation
