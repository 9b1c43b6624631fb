#pragma once
// The exchange commands of tgedit: export writes a clip's log or story copy in an editor's or a
// newsroom's format, import adds the entries of such a file to a clip's log. Each returns the
// exit status: 0 done, 1 failed.

#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/LibraryStore.h"

#include <iosfwd>
#include <string>

namespace workstation::cli {

int RunExportCommand(const library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                     std::ostream& err);
int RunImportLogCommand(library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                        std::ostream& err);

// What export or import does, and the formats it takes: its usage after the usage line.
std::string ExchangeCommandDescription(bool exporting);

}  // namespace workstation::cli
