#pragma once
// The desk's storyboard: the host's storyboard frame, which the page opens and closes and gives
// a storyboard or takes it away, and every add-to-storyboard record it has received (kept when
// the frame closes). The frame is the active one while it is open. UI thread only.

#include "host/KXStoryBoardMainFrame.h"
#include "platform/WinUser.h"
#include "workstation/desk/DeskStoryBoardPort.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskEvents.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace workstation::desk {

class DeskStoryBoard : public DeskStoryBoardPort {
public:
    DeskStoryBoard() = default;
    ~DeskStoryBoard() override;
    DeskStoryBoard(const DeskStoryBoard&) = delete;
    DeskStoryBoard& operator=(const DeskStoryBoard&) = delete;

    nlohmann::json State() override;
    // Opening an open frame, creating a storyboard that exists or removing one that does not
    // changes nothing; a storyboard needs an open frame.
    std::optional<server::EventResult> Act(server::events::StoryBoard::Action action) override;
    HWND FrameWindow() override;
    std::uint64_t Revision() override;

private:
    void OpenFrame();
    void CloseFrame();
    // Takes the records the frame received since the last look.
    void Collect();
    void ReleaseFrame() noexcept;

    std::unique_ptr<CKXStoryBoardMainFrame> m_pFrame;
    std::size_t m_nSeen = 0;
    int m_nPlayMax = 0;
    std::uint64_t m_nRecordsTaken = 0;
    nlohmann::json m_records = nlohmann::json::array();
};

}  // namespace workstation::desk
