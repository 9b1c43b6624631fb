#pragma once
// The search commands of tgedit: search finds logged text in the library, reindex builds the
// library's search index anew. Each returns the exit status: 0 done, 1 failed.

#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/MediaLibrary.h"

#include <iosfwd>

namespace workstation {

int RunSearchCommand(const MediaLibrary& library, const TgEditOptions& options, std::ostream& out,
                     std::ostream& err);
int RunReindexCommand(const MediaLibrary& library, std::ostream& out, std::ostream& err);

}  // namespace workstation
