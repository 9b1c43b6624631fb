#pragma once
// tgedit copy-library FROM TO: copies a whole library between stores (file or PostgreSQL) and
// compares the copy with its source before it is committed. Returns the exit status: 0 copied
// and verified, 1 refused or failed, the target then left as it was.

#include "workstation/cli/TgEditOptions.h"

#include <iosfwd>

namespace workstation::cli {

int RunCopyLibraryCommand(const TgEditOptions& options, std::ostream& out, std::ostream& err);

}  // namespace workstation::cli
