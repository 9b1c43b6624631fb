/*
 * Drives one storyboard frame of the host and turns the messages it has received into JSON
 * records. Act opens and closes the frame and makes or removes its storyboard, while State and
 * Revision first call Collect, which reads on in the frame's messages from m_nSeen and appends to
 * m_records. The records are copies that outlast the frame, so CloseFrame collects once more
 * before it lets the frame go. An open frame is also entered in the host's g_pActivateStoryFrame,
 * which ReleaseFrame clears again.
 */
#include "workstation/desk/DeskStoryBoard.h"

#include "host/KXCommonFun.h"
#include "host/KXNleClip.h"
#include "host/KXStoryBoardClip.h"
#include "host/KXStoryBoardMainFrame.h"
#include "host/KXVideoStandard.h"
#include "logkeeper/Timecode.h"
#include "platform/CString.h"
#include "platform/WinUser.h"
#include "tonggao/DateTimeText.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskEvents.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace workstation::desk {

using nlohmann::json;

namespace {

// A record's points count its clip's frames: they read in the clip's own standard, whichever
// clip the host works in when the record is listed.
std::string TimecodeText(const SSTORYBOARDCLIP& record, int frames)
{
    // A negative point has no timecode; cast to unsigned, -1 would read as frame 4294967295.
    if (frames < 0)
        return "";
    // A record without a clip falls back to the standard the host works in now.
    const KX_VIDEO_STANDARD standard =
        record.pClip ? record.pClip->GetInfo().enumVideoStandard : NLE_KXCOMMONFUN::g_enumVideoStandard;
    CString text;
    FramesToTimecode(standard, static_cast<unsigned>(frames), text);
    return text.ToUtf8();
}

}  // namespace

// The board's records end with it, so its frame is let go without collecting them.
DeskStoryBoard::~DeskStoryBoard()
{
    ReleaseFrame();
}

HWND DeskStoryBoard::FrameWindow()
{
    return m_pFrame ? m_pFrame->m_hWnd : nullptr;
}

void DeskStoryBoard::OpenFrame()
{
    if (m_pFrame)
        return;
    auto pFrame = std::make_unique<CKXStoryBoardMainFrame>();
    // On failure the new frame is destroyed here and m_pFrame stays null, which is how Act learns
    // of it.
    if (!pFrame->CreateFrame())
        return;
    m_pFrame = std::move(pFrame);
    // The index counts within one frame's messages, so it starts again with each new frame.
    m_nSeen = 0;
    NLE_KXCOMMONFUN::g_pActivateStoryFrame = m_pFrame.get();
}

void DeskStoryBoard::CloseFrame()
{
    if (!m_pFrame)
        return;
    Collect();
    ReleaseFrame();
}

void DeskStoryBoard::ReleaseFrame() noexcept
{
    // Cleared only while it still points to this frame, as another may have become the active one,
    // and before the reset, so that the host is not left with a dangling pointer.
    if (NLE_KXCOMMONFUN::g_pActivateStoryFrame == m_pFrame.get())
        NLE_KXCOMMONFUN::g_pActivateStoryFrame = nullptr;
    m_pFrame.reset();
}

void DeskStoryBoard::Collect()
{
    if (!m_pFrame)
        return;
    const auto& messages = m_pFrame->GetMessages();
    for (; m_nSeen < messages.size(); ++m_nSeen) {
        const SKXStoryBoardMessage& message = messages[m_nSeen];
        // The play end holds for the clips added after it: a clip, then a play end of 500, then
        // another clip gives playMax 500 to the second clip only. It is a member because the next
        // clip may come in a later call.
        if (message.nMessage == KXSTORYBOARD_SETPLAYEND) {
            m_nPlayMax = static_cast<int>(message.wParam);
            continue;
        }
        // Messages passed over here still count as seen.
        if (message.nMessage != KXSTORYBOARD_ADDCLIP || !message.bHasRecord)
            continue;
        const SSTORYBOARDCLIP& record = message.record;
        json tracks = json::array();
        for (int slot : record.nTrackSlot)
            tracks.push_back(slot);
        m_records.push_back({{"clip", GuidToText(record.guidClip).ToUtf8()},
                             {"name", record.pClip ? record.pClip->GetName().ToUtf8() : ""},
                             {"in", record.nInPoint},
                             {"out", record.nOutPoint},
                             {"inText", TimecodeText(record, record.nInPoint)},
                             {"outText", TimecodeText(record, record.nOutPoint)},
                             {"tracks", std::move(tracks)},
                             {"playMax", m_nPlayMax}});
        ++m_nRecordsTaken;
    }
}

std::uint64_t DeskStoryBoard::Revision()
{
    Collect();
    const bool board = m_pFrame && m_pFrame->GetActivateStoryBoardData() != nullptr;
    // The factor 4 leaves the two low bits to the flags, so no mix of records and flags gives the
    // same number as another. Three records with an open frame and a storyboard give 15, without
    // the storyboard 14, and a fourth record then gives 18.
    return m_nRecordsTaken * 4 + (m_pFrame ? 2 : 0) + (board ? 1 : 0);
}

json DeskStoryBoard::State()
{
    Collect();
    const bool board = m_pFrame && m_pFrame->GetActivateStoryBoardData() != nullptr;
    return {{"frame", m_pFrame != nullptr}, {"board", board}, {"records", m_records}};
}

std::optional<server::EventResult> DeskStoryBoard::Act(server::events::StoryBoard::Action action)
{
    using Action = server::events::StoryBoard::Action;
    switch (action) {
    case Action::OpenFrame:
        OpenFrame();
        if (!m_pFrame)
            return server::EventResult::Error(409, "the storyboard window could not be made");
        break;
    case Action::CloseFrame: CloseFrame(); break;
    case Action::CreateBoard:
        if (!m_pFrame)
            return server::EventResult::Error(409, "open the storyboard window before creating a storyboard");
        // An existing storyboard is kept, and the action still succeeds.
        if (!m_pFrame->GetActivateStoryBoardData())
            m_pFrame->NewStoryBoard(0, 0);
        break;
    case Action::RemoveBoard:
        if (m_pFrame && m_pFrame->GetActivateStoryBoardData())
            m_pFrame->CloseStoryBoard();
        break;
    }
    // No value means that the action went through or had nothing to do.
    return std::nullopt;
}

}  // namespace workstation::desk
