/*
 * Hands out clip objects, saves their attributes and owns the objects until they are released.
 * GetClip and SaveClip announce the call, then go to the store in m_pStore, which is the built-in
 * memory store unless SetClipStore chose another. The mutex guards only the list of clip objects,
 * so store calls run outside it.
 */
#include "host/KXNleEInterface.h"

#include "host/IKXClipStore.h"
#include "host/KXHostCall.h"
#include "host/KXNleClip.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace NLE_KXIMPORTCLASS {

namespace {
CKXExplorerData g_explorerData;
}

CKXExplorerData* CKXNleEInterface::m_pKXExplorerData = &g_explorerData;
CKXNleEInterface g_KXNleEInterface;

CKXExplorerData::~CKXExplorerData() = default;

HRESULT CKXExplorerData::RefreshItem(GUID guidClip, DWORD dwFlag) {
    SKXHostCall call;
    call.enumCall = KXCALL_REFRESHITEM;
    call.guidClip = guidClip;
    call.pObject = this;
    call.arrOtherArgs = {dwFlag};
    if (HRESULT hr = KXAnnounceHostCall(call)) return hr;
    return g_KXNleEInterface.GetClipStore()->RefreshItem(guidClip);
}

CKXNleEInterface::CKXNleEInterface() : m_pStore(&m_memoryStore) {}

CKXNleEInterface::~CKXNleEInterface() = default;

HRESULT CKXNleEInterface::GetClip(const GUID& guidClip, CKXNleClip** ppClip, DWORD dw1, DWORD dw2, DWORD dw3,
                                  DWORD dw4) {
    if (!ppClip) return E_POINTER;
    *ppClip = nullptr;
    SKXHostCall call;
    call.enumCall = KXCALL_GETCLIP;
    call.guidClip = guidClip;
    call.pObject = this;
    call.arrOtherArgs = {dw1, dw2, dw3, dw4};
    // KX_S_GETCLIP_NOCLIP turns into S_OK with *ppClip still null, so a caller has to test the
    // pointer as well as the result. Other non-zero results are returned unchanged.
    if (HRESULT hr = KXAnnounceHostCall(call)) return hr == KX_S_GETCLIP_NOCLIP ? S_OK : hr;
    SKXClipInfo info;
    if (HRESULT hr = m_pStore->GetClip(guidClip, info)) return hr;
    auto pClip = std::make_unique<CKXNleClip>(this, info);
    std::lock_guard lock(m_mutex);
    *ppClip = pClip.get();
    // The list holds owning pointers, so the address given to the caller stays the same when the
    // vector grows.
    m_arrClips.push_back(std::move(pClip));
    return S_OK;
}

HRESULT CKXNleEInterface::SaveClip(CKXNleClip* pClip, DWORD dwFlag) {
    if (!pClip) return E_POINTER;
    SKXHostCall call;
    call.enumCall = KXCALL_SAVECLIP;
    call.guidClip = pClip->GetGUID();
    call.pObject = pClip;
    call.arrOtherArgs = {dwFlag};
    if (HRESULT hr = KXAnnounceHostCall(call)) return hr;
    // Starts from the record as fetched and puts the item's current attributes over it. The clip's
    // own m_info is not updated, so GetInfo keeps showing the old attributes after a save.
    SKXClipInfo info = pClip->GetInfo();
    info.mapAttributes = pClip->m_pResItem->GetAttributes();
    return m_pStore->SaveClip(info);
}

void CKXNleEInterface::SetClipStore(IKXClipStore* pStore) { m_pStore = pStore ? pStore : &m_memoryStore; }

void CKXNleEInterface::ReleaseClipObjects() {
    std::lock_guard lock(m_mutex);
    m_arrClips.clear();
}

int CKXNleEInterface::ReleaseClipObjectsExcept(const std::vector<const CKXNleClip*>& arrHeld) {
    std::lock_guard lock(m_mutex);
    const auto held = [&](const std::unique_ptr<CKXNleClip>& pClip) {
        return std::find(arrHeld.begin(), arrHeld.end(), pClip.get()) != arrHeld.end();
    };
    // Moves the held clips to the front in their old order; the rest, from kept on, are freed.
    // With three clips and only the second held, it moves to the front and nFreed is 2. Null or
    // repeated entries in arrHeld have no effect.
    const auto kept = std::stable_partition(m_arrClips.begin(), m_arrClips.end(), held);
    // Counted before the erase, which invalidates kept.
    const int nFreed = static_cast<int>(m_arrClips.end() - kept);
    m_arrClips.erase(kept, m_arrClips.end());
    return nFreed;
}

int CKXNleEInterface::GetClipObjectCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_arrClips.size());
}

}  // namespace NLE_KXIMPORTCLASS
