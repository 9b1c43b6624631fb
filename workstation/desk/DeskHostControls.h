#pragma once
// The host's own controls on the desk: the tab strip, the list, the time edit and the date
// edit, described with their state and driven through their user-action entry points; and the
// log page's entries read from its list for the page's marker strip.

#include "platform/WinUser.h"
#include "workstation/desk/WindowTreeJson.h"
#include "workstation/text/JsonText.h"

#include <string>

namespace workstation::desk {

void AddHostControlKinds(WindowTreeJson& tree);

// Writes [{"in","out","selected"}] from the list with id 6017 inside the window (frame counts
// read from its in and out texts under the current video standard); [] when there is none.
void WriteLogEntries(HWND hEditWnd, text::JsonText& out);
// Differs from the last key whenever what WriteLogEntries writes may have changed.
std::string LogEntriesKey(HWND hEditWnd);

}  // namespace workstation::desk
