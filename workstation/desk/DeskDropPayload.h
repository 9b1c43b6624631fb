#pragma once
// The records of one drop as the host makes them (host/KXDropInfo.h): the drop record pointing
// to the framework array of dragged items, here a single item. They live for the length of the
// SendMessage that hands them over.

#include "host/KXDropInfo.h"
#include "platform/WinTypes.h"

namespace workstation::desk {

class DeskDropPayload {
public:
    DeskDropPayload(const GUID& guidItem, DWORD dwItemType)
    {
        SDROPITEM item{};
        item.guidItem = guidItem;
        item.dwItemType = dwItemType;
        m_items.Add(item);
        m_info.dwReserved = 0;
        m_info.pItems = &m_items;
    }
    DeskDropPayload(const DeskDropPayload&) = delete;
    DeskDropPayload& operator=(const DeskDropPayload&) = delete;

    LPARAM Param() { return reinterpret_cast<LPARAM>(&m_info); }

private:
    CKXDropItemArray m_items;
    SDROPINFO m_info{};
};

}  // namespace workstation::desk
