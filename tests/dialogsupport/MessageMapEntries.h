#pragma once

// The entries of one class's own message map, in table order, as values a
// test compares: message, notification code and command or control id.

#include <ostream>
#include <vector>

#include "platform/AfxMsgMap.h"

struct SMapEntry {
    UINT nMessage = 0;
    UINT nCode = 0;
    UINT nID = 0;
    bool operator==(const SMapEntry&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const SMapEntry& e)
{
    return os << "{0x" << std::hex << e.nMessage << ", " << std::dec << e.nCode << ", " << e.nID << "}";
}

inline std::vector<SMapEntry> MessageMapEntries(const AFX_MSGMAP* pMap)
{
    std::vector<SMapEntry> entries;
    for (const AFX_MSGMAP_ENTRY* p = pMap->lpEntries; p->nSig != static_cast<UINT_PTR>(AfxSig_end); ++p)
        entries.push_back({p->nMessage, p->nCode, p->nID});
    return entries;
}
