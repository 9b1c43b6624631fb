#pragma once
// The media commands of tgedit: import adds a clip for each media file, jobs lists the work
// the desk does on them in the background. Each returns the exit status: 0 done, 1 failed.

#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/LibraryStore.h"

#include <iosfwd>

namespace workstation::cli {

int RunImportCommand(library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                     std::ostream& err);
int RunJobsCommand(library::LibraryStore& library, const TgEditOptions& options, std::ostream& out, std::ostream& err);

}  // namespace workstation::cli
