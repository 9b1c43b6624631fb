#pragma once
// What the page does to a top-level window's frame, as a user does it on the caption and the
// border: size it by its sizing border, maximise, minimise and restore it. Each is offered only
// where the window's style has that part of the frame.

#include "platform/CWnd.h"
#include "workstation/server/DeskBackend.h"

#include <functional>
#include <variant>

namespace workstation {

// A refusal, or what to do on the UI thread.
std::variant<EventResult, std::function<void()>> CheckFrameEvent(HWND hWnd, const DeskEvent& event);

}  // namespace workstation
