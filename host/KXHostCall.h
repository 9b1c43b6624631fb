#pragma once

// The host's call journal. Every clip service, resource item and clip adjust
// operation that a module calls is announced to one optional hook before it
// runs. The hook sees the operation and its arguments; a non-zero answer
// makes the operation fail with that result without doing anything, so a
// test can refuse a save or an attribute write, and the workstation can show
// what the module asked of the host.
//
// The hook is called on the thread that calls the operation (the UI thread).

#include <cstdint>
#include <vector>

#include "platform/CString.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

enum KX_HOST_CALL : uint32_t {
    KXCALL_GETCLIP = 1,           // CKXNleEInterface::GetClip        guid
    KXCALL_SAVECLIP,              // CKXNleEInterface::SaveClip       guid
    KXCALL_REFRESHITEM,           // CKXExplorerData::RefreshItem     guid
    KXCALL_REFRESHSTATUS,         // CKXNleClip::RefreshStatus        guid
    KXCALL_SETLOCKMODE,           // CKXNleClip::SetLockMode          guid, nArg1 = mode
    KXCALL_GETATTRIBUTE,          // CKXResItemEx::GetAttriReservedString  guid, key
    KXCALL_SETATTRIBUTE,          // CKXResItemEx::SetAttriReservedString  guid, key, value
    KXCALL_ISCLIPINCLUDE,         // CKXNleClip::IsClipInclude        guid, nArg1 = class, nArg2 = media type
    KXCALL_GETAUDIOCHANNELCOUNT,  // CKXNleClip::GetAudioChannelCount guid, nArg1 = first argument
    KXCALL_GETCURCLIPDATA,        // CTGClipAdjust::GetCurClipData    nArg1 = in, nArg2 = out given
    KXCALL_SETINOUTPOINT,         // CTGClipAdjust::SetInOutPoint     nArg1 = in, nArg2 = out
};

struct SKXHostCall {
    KX_HOST_CALL enumCall = KXCALL_GETCLIP;
    GUID guidClip = GUID_NULL;
    const void* pObject = nullptr;  // the clip, resource item or clip adjust window called
    int nArg1 = 0;
    int nArg2 = 0;
    CString strKey;
    CString strValue;
    // The call's fixed numeric arguments that nArg1 and nArg2 do not carry,
    // in order: GetClip's four, SaveClip's, RefreshItem's and
    // RefreshStatus's one, SetLockMode's two after the mode, IsClipInclude's
    // video standard and last argument, and GetAudioChannelCount's second.
    std::vector<DWORD> arrOtherArgs;
};

// A hook answer for GetClip: the call reports success but gives no clip, as
// a host can when the dragged item went away before the drop. Any other
// operation takes it as a failure like every non-zero answer.
#define KX_S_GETCLIP_NOCLIP ((HRESULT)0x00040201L)

class IKXHostCallHook {
public:
    virtual ~IKXHostCallHook() = default;
    // Non-zero makes the announced operation fail with that result.
    virtual HRESULT OnHostCall(const SKXHostCall& call) = 0;
};

// Installs the hook (null removes it) and returns the previous one.
HOST_API IKXHostCallHook* KXSetHostCallHook(IKXHostCallHook* pHook);

// Announces a call to the hook; S_OK when there is none.
HOST_API HRESULT KXAnnounceHostCall(const SKXHostCall& call);

// The operation's name as a developer reads it, e.g. "SetLockMode".
HOST_API LPCWSTR KXHostCallName(KX_HOST_CALL enumCall);
