#pragma once
// The commands of tgedit that look after the library's contents: history lists a clip's saves,
// restore brings an earlier revision back, check checks every page of the file. Each returns
// the exit status: 0 done, 1 failed.

#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/LibraryStore.h"

#include <iosfwd>

namespace workstation::cli {

int RunHistoryCommand(const library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                      std::ostream& err);
int RunRestoreCommand(library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                      std::ostream& err);
int RunCheckCommand(const library::LibraryStore& library, std::ostream& out, std::ostream& err);

}  // namespace workstation::cli
