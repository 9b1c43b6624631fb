/*
 * Implements a clip object as a snapshot of a stored record plus a resource item holding the
 * editable attributes. Its calls are first announced through KXAnnounceHostCall, and a non-zero
 * result ends them early. Lock and status requests then go on to the service's current store,
 * while the class and channel queries are answered from the snapshot.
 */
#include "host/KXNleClip.h"

#include "host/IKXClipStore.h"
#include "host/KXHostCall.h"
#include "host/KXNleEInterface.h"
#include "host/KXResData.h"
#include "host/KXVideoStandard.h"
#include "platform/WinTypes.h"

#include <utility>
#include <vector>

namespace NLE_KXIMPORTCLASS {

namespace {
SKXHostCall ClipCall(KX_HOST_CALL enumCall, const CKXNleClip* pClip, int nArg1, int nArg2,
                     std::vector<DWORD> arrOtherArgs) {
    SKXHostCall call;
    call.arrOtherArgs = std::move(arrOtherArgs);
    call.enumCall = enumCall;
    call.guidClip = pClip->GetGUID();
    call.pObject = pClip;
    call.nArg1 = nArg1;
    call.nArg2 = nArg2;
    return call;
}
}  // namespace

// The attributes are copied twice: m_info keeps them as fetched, while edits go to the copy in
// m_pResItem.
CKXNleClip::CKXNleClip(CKXNleEInterface* pService, const SKXClipInfo& info)
    : m_pResItem(new CKXResItemEx(info.guidClip)), m_pService(pService), m_info(info) {
    m_pResItem->SetAttributes(info.mapAttributes);
}

CKXNleClip::~CKXNleClip() { delete m_pResItem; }

HRESULT CKXNleClip::SetLockMode(DWORD dwMode, DWORD dw2, DWORD dw3) {
    if (HRESULT hr = KXAnnounceHostCall(ClipCall(KXCALL_SETLOCKMODE, this, static_cast<int>(dwMode), 0, {dw2, dw3})))
        return hr;
    // The store is looked up on each call, so clips fetched before a SetClipStore use the new
    // store afterwards.
    return m_pService->GetClipStore()->SetLockMode(m_info.guidClip, dwMode);
}

HRESULT CKXNleClip::RefreshStatus(DWORD dwFlag) {
    if (HRESULT hr = KXAnnounceHostCall(ClipCall(KXCALL_REFRESHSTATUS, this, 0, 0, {dwFlag}))) return hr;
    return m_pService->GetClipStore()->RefreshStatus(m_info.guidClip);
}

// When the announcement is refused, dwClasses is left untouched. Otherwise it receives the full
// mask even if the answer is FALSE: with stored bits 0x5, asking for 0x4 gives TRUE and asking for
// 0x2 gives FALSE, and both set dwClasses to 0x5.
BOOL CKXNleClip::IsClipInclude(KXCLIP_CLASS enumClass, KX_VIDEO_STANDARD enumStandard, DWORD& dwClasses,
                               KX_SPECIAL_MEDIATYPE enumMediaType, DWORD dwLast) {
    if (KXAnnounceHostCall(ClipCall(KXCALL_ISCLIPINCLUDE, this, static_cast<int>(enumClass),
                                    static_cast<int>(enumMediaType), {enumStandard, dwLast})))
        return FALSE;
    dwClasses = m_info.dwClipClasses;
    return (m_info.dwClipClasses & enumClass) ? TRUE : FALSE;
}

DWORD CKXNleClip::GetAudioChannelCount(DWORD dwChannelMode, DWORD dwLast) {
    if (KXAnnounceHostCall(ClipCall(KXCALL_GETAUDIOCHANNELCOUNT, this, static_cast<int>(dwChannelMode), 0, {dwLast})))
        return 0;
    return m_info.dwAudioChannels;
}

}  // namespace NLE_KXIMPORTCLASS
