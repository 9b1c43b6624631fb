#pragma once
// tgedit mos: the library's MOS device, run until a stop is asked for.

#include <iosfwd>

#include "workstation/cli/TgEditCommands.h"
#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/LibraryStore.h"

namespace workstation::cli {

int RunMosCommand(library::LibraryStore& library, const TgEditOptions& options, const StopWaiter& waitForStop,
                  std::ostream& out, std::ostream& err);

}  // namespace workstation::cli
