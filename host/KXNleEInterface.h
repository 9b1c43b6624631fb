#pragma once

// The host clip service, g_KXNleEInterface, and the explorer data behind
// CKXNleEInterface::m_pKXExplorerData.
//
// The service reads and writes clips through a clip store (IKXClipStore.h).
// By default it uses its own in-memory store (GetMemoryStore); the
// workstation plugs in its media library with SetClipStore.
//
// Lifetime: every successful GetClip makes a new CKXNleClip that the service
// owns. Modules borrow these objects and never free them; they stay valid
// until ReleaseClipObjects (which a test fixture calls when no window holds a
// clip any more), ReleaseClipObjectsExcept (which the workstation calls with
// the clips its windows still hold) or the end of the process.

#include <memory>
#include <mutex>
#include <vector>

#include "host/IKXClipStore.h"
#include "host/KXMemoryClipStore.h"
#include "host/KXNleClip.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

namespace NLE_KXIMPORTCLASS {

class HOST_API CKXExplorerData {
public:
    virtual ~CKXExplorerData();
    // Lets the store drop what it caches of the clip before it is fetched again.
    virtual HRESULT RefreshItem(GUID guidClip, DWORD dwReserved);
};

class HOST_API CKXNleEInterface {
public:
    CKXNleEInterface();
    ~CKXNleEInterface();

    // Fetches the clip: S_OK and *ppClip set to a new clip object, or a
    // failure result and *ppClip set to null. The four numbers are not used.
    HRESULT GetClip(const GUID& guidClip, CKXNleClip** ppClip, DWORD dwLoad, DWORD dwReserved1, DWORD dwReserved2,
                    DWORD dwReserved3);

    // Stores the clip's reserved attribute strings; 0 on success.
    HRESULT SaveClip(CKXNleClip* pClip, DWORD dwReserved);

    static CKXExplorerData* m_pKXExplorerData;

    // The store in use; null restores the built-in memory store. The store
    // must outlive its use by the service.
    void SetClipStore(IKXClipStore* pStore);
    IKXClipStore* GetClipStore() const { return m_pStore; }
    CKXMemoryClipStore& GetMemoryStore() { return m_memoryStore; }

    // Frees every clip object handed out so far.
    void ReleaseClipObjects();
    // Frees every clip object handed out so far but those named; gives how
    // many were freed. Only the caller knows that no window holds the others.
    int ReleaseClipObjectsExcept(const std::vector<const CKXNleClip*>& arrHeld);
    int GetClipObjectCount() const;

private:
    CKXMemoryClipStore m_memoryStore;
    IKXClipStore* m_pStore;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<CKXNleClip>> m_arrClips;
};

HOST_API extern CKXNleEInterface g_KXNleEInterface;

}  // namespace NLE_KXIMPORTCLASS
