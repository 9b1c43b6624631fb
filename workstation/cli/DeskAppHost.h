#pragma once
// What tgedit's desk asks of the application: the edit module's window and clip, the clip
// adjust window and the storyboard made for the desk, clips from the library through the host
// clip service, the library's reasons for a failed save and the other workstations' presence.
// UI thread only.

#include "host/KXNleClip.h"
#include "host/KXVideoStandard.h"
#include "host/TGClipAdjust.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "workstation/cli/DeskEditModule.h"
#include "workstation/desk/DeskEditingAnnouncer.h"
#include "workstation/desk/DeskHost.h"
#include "workstation/desk/DeskLibraryPresence.h"
#include "workstation/desk/DeskStoryBoardPort.h"
#include "workstation/library/LibraryClipStore.h"
#include "workstation/library/LibraryStore.h"

#include <optional>
#include <string>
#include <utility>

namespace workstation::cli {

class DeskAppHost : public desk::DeskHost {
public:
    // module: null when there is no edit window. All outlive the host.
    DeskAppHost(library::LibraryStore& library, library::LibraryClipStore& store, CTGClipAdjust& clipAdjust,
                desk::DeskStoryBoardPort& storyBoard, DeskEditModule* module);

    // The other workstations, once the desk hears of them; until then part "library" is null.
    void HearOthers(desk::DeskLibraryPresence& presence) { m_pPresence = &presence; }
    // Where the edit window's unsaved edits are told; until then they are told no one.
    void TellOthers(desk::DeskEditingAnnouncer& announcer) { m_pAnnouncer = &announcer; }

    HWND EditWindow() override;
    HWND LogWindow() override { return EditWindow(); }
    CTGClipAdjust* ClipAdjust() override { return &m_clipAdjust; }
    desk::DeskStoryBoardPort* StoryBoard() override { return &m_storyBoard; }
    NLE_KXIMPORTCLASS::CKXNleClip* FetchClip(const GUID& guid) override;
    std::optional<KX_VIDEO_STANDARD> ClipStandard(const GUID& guid) override;
    std::optional<library::LibraryError> TakeLibraryFailure() override;
    const NLE_KXIMPORTCLASS::CKXNleClip* CurrentClip() override;
    desk::DeskMessageDetail MessageDetail() override;
    std::string UnreadableDocument() override;
    std::optional<std::string> LibraryPart() override;
    void EditsUnsaved(const std::string& clip) override;
    void Quiet() override;
    void Shown(HWND hWnd) override;

private:
    library::LibraryStore& m_library;
    library::LibraryClipStore& m_store;
    CTGClipAdjust& m_clipAdjust;
    desk::DeskStoryBoardPort& m_storyBoard;
    DeskEditModule* m_pModule;
    desk::DeskLibraryPresence* m_pPresence = nullptr;
    desk::DeskEditingAnnouncer* m_pAnnouncer = nullptr;
    // The clip object last looked at for an unreadable TongGao document, and the answer.
    std::pair<const NLE_KXIMPORTCLASS::CKXNleClip*, std::string> m_unreadable;
};

}  // namespace workstation::cli
