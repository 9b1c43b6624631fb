/*
 * Holds one process-wide hook pointer, passes announced calls to it and hands its answer back to
 * the announcer, who must act on it.
 */
#include "host/KXHostCall.h"

#include "platform/WinTypes.h"

#include <atomic>

namespace {
std::atomic<IKXHostCallHook*> g_pHostCallHook{nullptr};
}

// The exchange is one atomic step, so the caller gets exactly the hook it replaced and can put it
// back later. The hook is not deleted here.
IKXHostCallHook* KXSetHostCallHook(IKXHostCallHook* pHook) { return g_pHostCallHook.exchange(pHook); }

HRESULT KXAnnounceHostCall(const SKXHostCall& call) {
    // Loaded once, so the null test and the call use the same pointer even if the hook is
    // exchanged in between.
    IKXHostCallHook* pHook = g_pHostCallHook.load();
    return pHook ? pHook->OnHostCall(call) : S_OK;
}

LPCWSTR KXHostCallName(KX_HOST_CALL enumCall) {
    switch (enumCall) {
    case KXCALL_GETCLIP: return u"GetClip";
    case KXCALL_SAVECLIP: return u"SaveClip";
    case KXCALL_REFRESHITEM: return u"RefreshItem";
    case KXCALL_REFRESHSTATUS: return u"RefreshStatus";
    case KXCALL_SETLOCKMODE: return u"SetLockMode";
    case KXCALL_GETATTRIBUTE: return u"GetAttriReservedString";
    case KXCALL_SETATTRIBUTE: return u"SetAttriReservedString";
    case KXCALL_ISCLIPINCLUDE: return u"IsClipInclude";
    case KXCALL_GETAUDIOCHANNELCOUNT: return u"GetAudioChannelCount";
    case KXCALL_GETCURCLIPDATA: return u"GetCurClipData";
    case KXCALL_SETINOUTPOINT: return u"SetInOutPoint";
    }
    return u"?";
}
