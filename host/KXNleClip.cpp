#include "host/KXNleClip.h"

#include "host/KXHostCall.h"
#include "host/KXNleEInterface.h"

namespace NLE_KXIMPORTCLASS {

namespace {
SKXHostCall ClipCall(KX_HOST_CALL enumCall, const CKXNleClip* pClip, int nArg1 = 0, int nArg2 = 0) {
    SKXHostCall call;
    call.enumCall = enumCall;
    call.guidClip = pClip->GetGUID();
    call.pObject = pClip;
    call.nArg1 = nArg1;
    call.nArg2 = nArg2;
    return call;
}
}  // namespace

CKXNleClip::CKXNleClip(CKXNleEInterface* pService, const SKXClipInfo& info)
    : m_pResItem(new CKXResItemEx(info.guidClip)), m_pService(pService), m_info(info) {
    m_pResItem->SetAttributes(info.mapAttributes);
}

CKXNleClip::~CKXNleClip() { delete m_pResItem; }

HRESULT CKXNleClip::SetLockMode(DWORD dwMode, DWORD, DWORD) {
    if (HRESULT hr = KXAnnounceHostCall(ClipCall(KXCALL_SETLOCKMODE, this, static_cast<int>(dwMode)))) return hr;
    return m_pService->GetClipStore()->SetLockMode(m_info.guidClip, dwMode);
}

HRESULT CKXNleClip::RefreshStatus(DWORD) {
    if (HRESULT hr = KXAnnounceHostCall(ClipCall(KXCALL_REFRESHSTATUS, this))) return hr;
    return m_pService->GetClipStore()->RefreshStatus(m_info.guidClip);
}

BOOL CKXNleClip::IsClipInclude(KXCLIP_CLASS enumClass, KX_VIDEO_STANDARD, DWORD& dwClasses,
                               KX_SPECIAL_MEDIATYPE enumMediaType, DWORD) {
    if (KXAnnounceHostCall(ClipCall(KXCALL_ISCLIPINCLUDE, this, static_cast<int>(enumClass),
                                    static_cast<int>(enumMediaType))))
        return FALSE;
    dwClasses = m_info.dwClipClasses;
    return (m_info.dwClipClasses & enumClass) ? TRUE : FALSE;
}

DWORD CKXNleClip::GetAudioChannelCount(DWORD dwChannelMode, DWORD) {
    if (KXAnnounceHostCall(ClipCall(KXCALL_GETAUDIOCHANNELCOUNT, this, static_cast<int>(dwChannelMode))))
        return 0;
    return m_info.dwAudioChannels;
}

}  // namespace NLE_KXIMPORTCLASS
