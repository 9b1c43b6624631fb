#pragma once
// What the desk asks of the application it runs in: the host's windows it drives, the library's
// clips, what the host knows beyond its windows, and the moments the host acts on. Given to the
// session when it is made; asked on the UI thread only, whenever the desk needs it, so what it
// answers may change while the desk runs (an edit window made later).

#include "host/KXNleClip.h"
#include "host/KXVideoStandard.h"
#include "host/TGClipAdjust.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "workstation/desk/DeskStoryBoardPort.h"
#include "workstation/library/LibraryStore.h"

#include <optional>
#include <string>

namespace workstation::desk {

// What the host knows beyond a message box's own text.
struct DeskMessageDetail {
    std::string detail;      // the library's reason for a refused or failed save, its own text
    std::string reloadClip;  // a clip the page offers to drop again
    // The kind of that reason, which the page words in its language: connectionLost,
    // outcomeUnknown, diskFull, staleCopy, otherHolder, lockLost, busy, storage; empty: none.
    std::string reason;
};

class DeskHost {
public:
    virtual ~DeskHost() = default;

    // The edit module's window, which clips are dropped on; null when there is none.
    virtual HWND EditWindow() = 0;
    // The window below which the log page's list lies, for the marker strip's entries; null:
    // no entries.
    virtual HWND LogWindow() = 0;
    // The clip adjust window; null when there is none.
    virtual CTGClipAdjust* ClipAdjust() = 0;
    // The storyboard; null when there is none.
    virtual DeskStoryBoardPort* StoryBoard() = 0;
    // The object of a library clip from the host clip service, or null when the library holds
    // no such clip. Throws LibraryError when the library failed to read it.
    virtual NLE_KXIMPORTCLASS::CKXNleClip* FetchClip(const GUID& guid) = 0;
    // The clip's video standard when the library holds the clip, without reading its documents;
    // by default the fetched clip's. Throws LibraryError.
    virtual std::optional<KX_VIDEO_STANDARD> ClipStandard(const GUID& guid);
    // Why the library could not give the last clip asked of it (FetchClip, or the edit module's
    // own fetch), once; none when it gave it or holds no such clip.
    virtual std::optional<library::LibraryError> TakeLibraryFailure() { return std::nullopt; }
    // The clip the edit window works on, or null.
    virtual const NLE_KXIMPORTCLASS::CKXNleClip* CurrentClip() = 0;

    // Asked once as each message box opens and added to the box's modal state.
    virtual DeskMessageDetail MessageDetail() { return {}; }
    // The clip whose stored TongGao document cannot be read, while it is loaded (empty when
    // none): part "libraryNotice" of the state, {"unreadableDocument": GUID} or null.
    virtual std::string UnreadableDocument() { return {}; }
    // Part "library" of the state, as JSON text (DeskLibraryPresence); none: null.
    virtual std::optional<std::string> LibraryPart() { return std::nullopt; }

    // The clip whose edits the page sees unsaved in the edit window; empty: none (saved, reloaded,
    // discarded). The host tells the library's other workstations.
    virtual void EditsUnsaved(const std::string& /*clip*/) {}

    // After an answer was built while no modal loop runs (the host frees clip objects that no
    // window holds then).
    virtual void Quiet() {}
    // After a window was shown again on the page's request (the host hands the edit window its
    // clip adjust window again then).
    virtual void Shown(HWND /*hWnd*/) {}
};

inline std::optional<KX_VIDEO_STANDARD> DeskHost::ClipStandard(const GUID& guid)
{
    if (const NLE_KXIMPORTCLASS::CKXNleClip* pClip = FetchClip(guid))
        return pClip->GetInfo().enumVideoStandard;
    return std::nullopt;
}

}  // namespace workstation::desk
