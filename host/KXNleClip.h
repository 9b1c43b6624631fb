#pragma once

// The host's clip object. The clip service (g_KXNleEInterface) makes one for
// every successful GetClip and keeps it alive until the service releases its
// clip objects (ReleaseClipObjects, or the end of the process): a module
// borrows it and never frees it. Two objects fetched for the same clip are
// independent snapshots of the stored clip; each stays valid.

#include <cstdint>
#include "host/IKXClipStore.h"
#include "host/KXResData.h"
#include "host/KXVideoStandard.h"
#include "platform/CString.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

namespace NLE_KXIMPORTCLASS {

class CKXNleEInterface;

// A special media type from the plug-in data; the stand-in clip treats every
// type alike.
enum KX_SPECIAL_MEDIATYPE : uint32_t {
    KX_SPECIAL_MEDIATYPE_NONE = 0,
};

class HOST_API CKXNleClip {
public:
    // The clip's resource item, owned by the clip. Always non-null.
    CKXResItemEx* m_pResItem;

    CKXNleClip(CKXNleEInterface* pService, const SKXClipInfo& info);
    virtual ~CKXNleClip();

    // Mode KXLOCK_UPDATE (4) asks for the right to update: 0 granted,
    // non-zero refused. KXLOCK_END (1) gives it back.
    virtual HRESULT SetLockMode(DWORD dwMode, DWORD dwReserved1, DWORD dwReserved2);
    // Re-reads the clip's status from the store.
    virtual HRESULT RefreshStatus(DWORD dwReserved);

    GUID GetGUID() const { return m_info.guidClip; }

    // Non-zero when the clip includes the media class; dwClasses receives all
    // the clip's KXCLIP_CLASS bits.
    BOOL IsClipInclude(KXCLIP_CLASS enumClass, KX_VIDEO_STANDARD enumStandard, DWORD& dwClasses,
                       KX_SPECIAL_MEDIATYPE enumMediaType, DWORD dwReserved);

    // The number of audio channels; the channel mode is not used by the stand-in.
    DWORD GetAudioChannelCount(DWORD dwChannelMode, DWORD dwReserved);

    // The stored record this object was made from (attributes as they were
    // when fetched; the current ones are on m_pResItem).
    const SKXClipInfo& GetInfo() const { return m_info; }
    const CString& GetName() const { return m_info.strName; }
    int GetLength() const { return m_info.nLength; }

private:
    CKXNleClip(const CKXNleClip&) = delete;
    CKXNleClip& operator=(const CKXNleClip&) = delete;

    CKXNleEInterface* m_pService;
    SKXClipInfo m_info;
};

}  // namespace NLE_KXIMPORTCLASS
