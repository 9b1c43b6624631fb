#include "platform/CCmdTarget.h"

#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // Only the end marker: this is the root map, and its null base getter ends the walk in
    // AfxFindMessageEntry.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// The first match wins, so a derived class's entry hides its base's. The ID range includes both
// ends: 100 to 105 takes 100 and 105.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage, UINT nCode, UINT nID) {
    for (; pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* p = pMap->lpEntries; p->nSig != AfxSig_end; ++p) {
            if (p->nMessage == nMessage && p->nCode == nCode && nID >= p->nID && nID <= p->nLastID) return p;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    // A notification's full 32-bit code comes from its header, since
    // negative codes do not fit the low word of nCode.
    UINT nMsg = HIWORD(nCode) == WM_NOTIFY ? WM_NOTIFY : WM_COMMAND;
    UINT nNotify = static_cast<UINT>(nCode);
    if (nMsg == WM_NOTIFY) {
        auto* pNotify = static_cast<AFX_NOTIFY*>(pExtra);
        if (!pNotify || !pNotify->pNMHDR) return FALSE;
        nNotify = pNotify->pNMHDR->code;
    }
    const AFX_MSGMAP_ENTRY* pEntry = AfxFindMessageEntry(GetMessageMap(), nMsg, nNotify, nID);
    if (!pEntry) return FALSE;
    // A query ends here, before the handler would run.
    if (pHandlerInfo) return TRUE;
    if (nMsg == WM_NOTIFY) {
        auto* pNotify = static_cast<AFX_NOTIFY*>(pExtra);
        // A notification handler answers through pResult; the TRUE below only says that an entry
        // was found.
        pEntry->pfn(this, nID, reinterpret_cast<LPARAM>(pNotify->pNMHDR), pNotify->pResult);
    } else {
        pEntry->pfn(this, nID, 0, nullptr);
    }
    return TRUE;
}
