#pragma once
// The host's storyboard frame as the desk drives and shows it.

#include "platform/WinUser.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskEvents.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace workstation::desk {

class DeskStoryBoardPort {
public:
    virtual ~DeskStoryBoardPort() = default;
    // {"frame":bool, "board":bool, "records":[...]}
    virtual nlohmann::json State() = 0;
    // An error when the action does not apply.
    virtual std::optional<server::EventResult> Act(server::events::StoryBoard::Action action) = 0;
    // The frame's window, which the window list leaves out; null when there is none.
    virtual HWND FrameWindow() = 0;
    // Differs from the last value whenever State may have changed.
    virtual std::uint64_t Revision() = 0;
};

}  // namespace workstation::desk
