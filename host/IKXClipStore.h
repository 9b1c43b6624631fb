#pragma once

// The clip store: where the host clip service (g_KXNleEInterface) keeps its
// clips. The service turns each stored clip into CKXNleClip objects that it
// lends to modules; the store behind it is either the in-memory store
// (CKXMemoryClipStore, for tests and as the default) or the workstation's
// media library.
//
// A store implementation promises:
// - GetClip fills the record from what is stored now (attributes included)
//   and returns S_OK, or KX_E_CLIPNOTFOUND for an unknown GUID.
// - SaveClip stores the record's reserved attribute strings as one
//   all-or-nothing write: afterwards the stored attributes are exactly the
//   record's, or, on a non-zero result, exactly what they were before. The
//   other fields of the record are the library's own; a save ignores them.
//   A save is refused (KX_E_CLIPLOCKED) unless this session holds the right
//   to update the clip.
// - SetLockMode(KXLOCK_UPDATE) asks for the right to update the clip for this
//   session: S_OK when granted (also when this session already holds it),
//   KX_E_CLIPLOCKED while another session holds it, KX_E_NORIGHT when the
//   user may not update it. SetLockMode(KXLOCK_END) gives the right back and
//   returns S_OK whether or not it was held. Other modes are accepted and
//   change nothing.
// - RefreshStatus re-reads the clip's lock status, RefreshItem drops whatever
//   the store caches of the clip; both return S_OK (or KX_E_CLIPNOTFOUND).
// - Every operation may be called from any thread; a store serialises them.

#include <cstdint>
#include <map>

#include "host/KXVideoStandard.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

namespace NLE_KXIMPORTCLASS {

// The media classes a clip can include, as bits of SKXClipInfo::dwClipClasses.
enum KXCLIP_CLASS : uint32_t {
    KXCLIP_CLASS_VIDEO = 0x1,
    KXCLIP_CLASS_AUDIO = 0x2,
    KXCLIP_CLASS_GRAPHIC = 0x4,
    KXCLIP_CLASS_IMAGE = 0x8,
};

// Lock modes of CKXNleClip::SetLockMode.
enum KX_LOCK_MODE : uint32_t {
    KXLOCK_END = 1,     // give the right to update back
    KXLOCK_UPDATE = 4,  // ask for the right to update
};

#define KX_E_CLIPNOTFOUND ((HRESULT)0x80040A01L)
#define KX_E_CLIPLOCKED ((HRESULT)0x80040A02L)
#define KX_E_NORIGHT ((HRESULT)0x80040A03L)
#define KX_E_SAVEFAILED ((HRESULT)0x80040A04L)

// A stored clip.
struct SKXClipInfo {
    GUID guidClip = GUID_NULL;
    CString strName;
    int nLength = 0;  // frames
    KX_VIDEO_STANDARD enumVideoStandard = KX_VIDEOSTANDARD_PAL_25_1;
    DWORD dwAudioChannels = 0;
    DWORD dwClipClasses = KXCLIP_CLASS_VIDEO;  // KXCLIP_CLASS bits
    std::map<CString, CString> mapAttributes;  // reserved attribute strings by key
};

class IKXClipStore {
public:
    virtual ~IKXClipStore() = default;
    virtual HRESULT GetClip(const GUID& guidClip, SKXClipInfo& info) = 0;
    virtual HRESULT SaveClip(const SKXClipInfo& info) = 0;
    virtual HRESULT SetLockMode(const GUID& guidClip, DWORD dwMode) = 0;
    virtual HRESULT RefreshStatus(const GUID& guidClip) = 0;
    virtual HRESULT RefreshItem(const GUID& guidClip) = 0;
};

}  // namespace NLE_KXIMPORTCLASS
