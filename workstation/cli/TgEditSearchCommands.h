#pragma once
// The search commands of tgedit: search finds logged text in the library, reindex builds the
// library's search index anew, on a library file or a PostgreSQL library (options.library names
// it). Each returns the exit status: 0 done, 1 failed.

#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/LibraryStore.h"

#include <iosfwd>

namespace workstation::cli {

int RunSearchCommand(const library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                     std::ostream& err);
int RunReindexCommand(const library::LibraryStore& library, std::ostream& out, std::ostream& err);

}  // namespace workstation::cli
