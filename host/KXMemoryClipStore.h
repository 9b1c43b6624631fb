#pragma once

// The in-memory clip store: clips live in a map for as long as the store.
// A store has one session of its own (this process); locks of other sessions
// and missing rights are set with RefuseLock.

#include <mutex>
#include <optional>
#include <vector>

#include "host/IKXClipStore.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

namespace NLE_KXIMPORTCLASS {

class HOST_API CKXMemoryClipStore : public IKXClipStore {
public:
    HRESULT GetClip(const GUID& guidClip, SKXClipInfo& info) override;
    HRESULT SaveClip(const SKXClipInfo& info) override;
    HRESULT SetLockMode(const GUID& guidClip, DWORD dwMode) override;
    HRESULT RefreshStatus(const GUID& guidClip) override;
    HRESULT RefreshItem(const GUID& guidClip) override;

    // Adds the clip, or replaces the stored clip with the same GUID.
    void AddClip(const SKXClipInfo& info);
    void RemoveAll();
    std::optional<SKXClipInfo> FindClip(const GUID& guidClip) const;
    std::vector<GUID> ListClips() const;

    // From now on a request for the right to update the clip gets hrRefusal
    // (KX_E_CLIPLOCKED: another user edits it, KX_E_NORIGHT: no right);
    // S_OK lifts the refusal.
    void RefuseLock(const GUID& guidClip, HRESULT hrRefusal = KX_E_CLIPLOCKED);
    // Whether this session holds the right to update the clip.
    bool IsLocked(const GUID& guidClip) const;

private:
    struct SEntry {
        SKXClipInfo info;
        bool bLocked = false;
        HRESULT hrLockRefusal = S_OK;
    };
    SEntry* Find(const GUID& guidClip);
    const SEntry* Find(const GUID& guidClip) const;

    mutable std::mutex m_mutex;
    std::vector<SEntry> m_arrEntries;
};

}  // namespace NLE_KXIMPORTCLASS
