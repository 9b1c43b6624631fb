#pragma once
// What the page does to a top-level window's frame, as a user does it on the caption and the
// border: size it by its sizing border, maximise, minimise and restore it. Each is offered only
// where the window's style has that part of the frame.

#include "platform/WinUser.h"
#include "workstation/desk/DeskControlKind.h"
#include "workstation/server/DeskEvents.h"

namespace workstation::desk {

DeskVerdict CheckFrameEvent(HWND hWnd, const server::events::Frame& frame);

}  // namespace workstation::desk
