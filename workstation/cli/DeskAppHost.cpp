#include "workstation/cli/DeskAppHost.h"

#include "host/KXNleClip.h"
#include "host/KXNleEInterface.h"
#include "host/KXVideoStandard.h"
#include "host/TGClipAdjust.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "tonggao/DateTimeText.h"
#include "workstation/cli/DeskEditModule.h"
#include "workstation/desk/DeskHost.h"
#include "workstation/desk/DeskStoryBoardPort.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/ClipGuid.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryClipStore.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/LibraryStore.h"

#include <malloc.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace workstation::cli {

using NLE_KXIMPORTCLASS::CKXNleClip;
using NLE_KXIMPORTCLASS::g_KXNleEInterface;

namespace {

bool HoldsUnreadableTongGao(const CKXNleClip& clip)
{
    CString stored;
    if (clip.m_pResItem->GetAttriReservedString(CString::FromUtf8(library::kBasicInfoAttributeKey), stored) != 0)
        return false;
    const library::ClipDocuments documents =
        library::ReadClipDocuments({{library::kBasicInfoAttributeKey, stored.Str()}}, 0);
    return documents.hasTongGao && !documents.tongGaoReadable;
}

}  // namespace

DeskAppHost::DeskAppHost(library::LibraryStore& library, library::LibraryClipStore& store, CTGClipAdjust& clipAdjust,
                         desk::DeskStoryBoardPort& storyBoard, DeskEditModule* module)
    : m_library(library), m_store(store), m_clipAdjust(clipAdjust), m_storyBoard(storyBoard), m_pModule(module)
{
}

HWND DeskAppHost::EditWindow()
{
    return m_pModule ? m_pModule->Window() : nullptr;
}

CKXNleClip* DeskAppHost::FetchClip(const GUID& guid)
{
    m_store.TakeReadFailure();
    CKXNleClip* pClip = nullptr;
    if (g_KXNleEInterface.GetClip(guid, &pClip, 1, 0, 0, 0) != S_OK) {
        if (auto failure = m_store.TakeReadFailure())
            throw *failure;
        return nullptr;
    }
    return pClip;
}

std::optional<library::LibraryError> DeskAppHost::TakeLibraryFailure()
{
    return m_store.TakeReadFailure();
}

// Asked of the library's clip list: a drop need not read the clip's documents to learn it.
std::optional<KX_VIDEO_STANDARD> DeskAppHost::ClipStandard(const GUID& guid)
{
    const auto clip = m_library.GetClip(library::LibraryClipStore::GuidText(guid));
    if (!clip)
        return std::nullopt;
    return static_cast<KX_VIDEO_STANDARD>(clip->videoStandard);
}

const CKXNleClip* DeskAppHost::CurrentClip()
{
    return m_pModule ? m_pModule->CurrentClip() : nullptr;
}

// The module shows its own fixed text for a refused or failed save; the reason goes beside that
// text on the page, in the page's words (the library's own text is in the log).
desk::DeskMessageDetail DeskAppHost::MessageDetail()
{
    auto failure = m_store.TakeLastFailure();
    return desk::DeskMessageDetail{std::move(failure.message), std::move(failure.staleClip),
                                   std::string(library::FailureReasonName(failure.reason))};
}

// A clip whose stored TongGao document cannot be read shows empty boxes, and a save replaces
// the document: the page warns while it is loaded (the old text stays in the clip's history).
// Read once per clip object, not on every answer.
std::string DeskAppHost::UnreadableDocument()
{
    if (!m_pModule)
        return std::string();
    const CKXNleClip* pClip = m_pModule->CurrentClip();
    if (pClip != m_unreadable.first) {
        const bool unreadable = pClip && HoldsUnreadableTongGao(*pClip);
        m_unreadable = {pClip, unreadable ? GuidToText(pClip->GetGUID()).ToUtf8() : std::string()};
    }
    return m_unreadable.second;
}

std::optional<std::string> DeskAppHost::LibraryPart()
{
    if (!m_pPresence)
        return std::nullopt;
    const CKXNleClip* pClip = CurrentClip();
    const std::string guid = pClip ? library::LibraryClipStore::GuidText(pClip->GetGUID()) : std::string();
    // Edits announced on a clip the window no longer holds (another dropped, the window closed)
    // went with it.
    if (m_pAnnouncer && m_pAnnouncer->Clip() != guid)
        m_pAnnouncer->Editing(std::string());
    return m_pPresence->PartText(guid, guid.empty() ? std::nullopt : m_store.RevisionRead(guid));
}

void DeskAppHost::EditsUnsaved(const std::string& clip)
{
    if (m_pAnnouncer)
        m_pAnnouncer->Editing(library::NormalizeClipGuid(clip).value_or(std::string()));
}

// A clip object lives while a window holds it; the library keeps the clip.
void DeskAppHost::Quiet()
{
    std::vector<const CKXNleClip*> held;
    if (m_pModule)
        held = m_pModule->HeldClips();
    held.push_back(m_clipAdjust.GetClip());
    // A clip of a long log takes megabytes; what its object and its answers took goes back to
    // the system, not only to the allocator's free lists of whichever thread freed it.
    if (g_KXNleEInterface.ReleaseClipObjectsExcept(held) > 0)
        malloc_trim(0);
}

// The edit window takes its clip adjust window again when it is shown again.
void DeskAppHost::Shown(HWND hWnd)
{
    if (m_pModule && hWnd == m_pModule->Window())
        m_pModule->GiveClipAdjust(&m_clipAdjust);
}

}  // namespace workstation::cli
