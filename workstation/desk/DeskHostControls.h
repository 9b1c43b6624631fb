#pragma once
// The host's own controls on the desk: the tab strip, the list, the time edit and the date
// edit, described with their state and driven through their user-action entry points; and the
// log page's entries read from its list for the page's marker strip.

#include "workstation/desk/WindowTreeJson.h"

#include <nlohmann/json.hpp>

namespace workstation {

void AddHostControlKinds(WindowTreeJson& tree);

// [{"in","out","selected"}] from the list with id 6017 inside the window (frame counts read
// from its in and out texts under the current video standard); [] when there is none.
nlohmann::json ReadLogEntries(HWND hEditWnd);

}  // namespace workstation
