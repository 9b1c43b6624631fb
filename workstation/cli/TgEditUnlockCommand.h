#pragma once
// tgedit unlock: names who holds a clip's right to update and, told to, breaks that lock.
// Returns the exit status: 0 done (or nobody held the clip), 1 refused or failed.

#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/LibraryStore.h"

#include <iosfwd>

namespace workstation::cli {

int RunUnlockCommand(library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                     std::ostream& err);

}  // namespace workstation::cli
