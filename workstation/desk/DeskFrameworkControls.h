#pragma once
// The framework's own controls as the desk drives them: a button clicked, an edit typed into
// (a number edit of the host's takes a whole number), a slider moved. The tree describes them
// itself; these are their kinds' takes.

#include "workstation/desk/WindowTreeJson.h"

namespace workstation::desk {

void AddFrameworkControlKinds(WindowTreeJson& tree);

}  // namespace workstation::desk
