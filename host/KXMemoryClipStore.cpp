/*
 * Keeps clip records in a vector, with a lock flag and a preset lock refusal beside each, and
 * finds them by linear search on the GUID. The public methods take the mutex and then call Find,
 * which takes none. An update runs in the order SetLockMode with KXLOCK_UPDATE, SaveClip,
 * SetLockMode with KXLOCK_END, because SaveClip turns down a clip whose flag is not set. Records
 * are handed out as copies, so they outlast the mutex.
 */
#include "host/KXMemoryClipStore.h"

#include "host/IKXClipStore.h"
#include "platform/WinTypes.h"

#include <mutex>
#include <optional>
#include <vector>

namespace NLE_KXIMPORTCLASS {

// The caller must hold m_mutex, which is not recursive, and must drop the pointer before
// unlocking: a later push_back or clear can invalidate it.
CKXMemoryClipStore::SEntry* CKXMemoryClipStore::Find(const GUID& guidClip) {
    for (SEntry& entry : m_arrEntries)
        if (entry.info.guidClip == guidClip) return &entry;
    return nullptr;
}

const CKXMemoryClipStore::SEntry* CKXMemoryClipStore::Find(const GUID& guidClip) const {
    return const_cast<CKXMemoryClipStore*>(this)->Find(guidClip);
}

HRESULT CKXMemoryClipStore::GetClip(const GUID& guidClip, SKXClipInfo& info) {
    std::lock_guard lock(m_mutex);
    const SEntry* pEntry = Find(guidClip);
    if (!pEntry) return KX_E_CLIPNOTFOUND;
    info = pEntry->info;
    return S_OK;
}

HRESULT CKXMemoryClipStore::SaveClip(const SKXClipInfo& info) {
    std::lock_guard lock(m_mutex);
    SEntry* pEntry = Find(info.guidClip);
    if (!pEntry) return KX_E_CLIPNOTFOUND;
    if (!pEntry->bLocked) return KX_E_CLIPLOCKED;
    // Only the attributes are taken over; a different name or length in info is ignored.
    pEntry->info.mapAttributes = info.mapAttributes;
    return S_OK;
}

HRESULT CKXMemoryClipStore::SetLockMode(const GUID& guidClip, DWORD dwMode) {
    std::lock_guard lock(m_mutex);
    SEntry* pEntry = Find(guidClip);
    if (!pEntry) return KX_E_CLIPNOTFOUND;
    if (dwMode == KXLOCK_UPDATE) {
        // Tested before the flag is set, so a refused request leaves the flag as it was.
        if (pEntry->hrLockRefusal != S_OK) return pEntry->hrLockRefusal;
        pEntry->bLocked = true;
    } else if (dwMode == KXLOCK_END) {
        pEntry->bLocked = false;
    }
    // Modes other than the two above change nothing and still succeed.
    return S_OK;
}

HRESULT CKXMemoryClipStore::RefreshStatus(const GUID& guidClip) {
    std::lock_guard lock(m_mutex);
    return Find(guidClip) ? S_OK : KX_E_CLIPNOTFOUND;
}

HRESULT CKXMemoryClipStore::RefreshItem(const GUID& guidClip) {
    std::lock_guard lock(m_mutex);
    return Find(guidClip) ? S_OK : KX_E_CLIPNOTFOUND;
}

void CKXMemoryClipStore::AddClip(const SKXClipInfo& info) {
    std::lock_guard lock(m_mutex);
    if (SEntry* pEntry = Find(info.guidClip)) {
        // Only the record is replaced; a held lock and a preset refusal for this GUID survive.
        pEntry->info = info;
        return;
    }
    m_arrEntries.push_back(SEntry{info});
}

void CKXMemoryClipStore::RemoveAll() {
    std::lock_guard lock(m_mutex);
    m_arrEntries.clear();
}

std::optional<SKXClipInfo> CKXMemoryClipStore::FindClip(const GUID& guidClip) const {
    std::lock_guard lock(m_mutex);
    const SEntry* pEntry = Find(guidClip);
    if (!pEntry) return std::nullopt;
    return pEntry->info;
}

std::vector<GUID> CKXMemoryClipStore::ListClips() const {
    std::lock_guard lock(m_mutex);
    std::vector<GUID> guids;
    for (const SEntry& entry : m_arrEntries) guids.push_back(entry.info.guidClip);
    return guids;
}

void CKXMemoryClipStore::RefuseLock(const GUID& guidClip, HRESULT hrRefusal) {
    std::lock_guard lock(m_mutex);
    // A lock already granted stays in force, and an unknown GUID is ignored.
    if (SEntry* pEntry = Find(guidClip)) pEntry->hrLockRefusal = hrRefusal;
}

bool CKXMemoryClipStore::IsLocked(const GUID& guidClip) const {
    std::lock_guard lock(m_mutex);
    const SEntry* pEntry = Find(guidClip);
    return pEntry && pEntry->bLocked;
}

}  // namespace NLE_KXIMPORTCLASS
