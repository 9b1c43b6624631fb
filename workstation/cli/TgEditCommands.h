#pragma once
// The library commands of tgedit: clips, add-clip, show and lock. Each writes its output to
// out and its complaints to err, and returns the exit status: 0 done, 1 failed.

#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/LibraryStore.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace workstation::cli {

// A clip by GUID (either case) or by exact name; std::nullopt, with the reason written to err,
// when there is none or the name is not unique.
std::optional<library::ClipInfo> FindClip(const library::LibraryStore& library, const std::string& clip,
                                          std::ostream& err);

int RunClipsCommand(const library::LibraryStore& library, const TgEditOptions& options, std::ostream& out);
int RunAddClipCommand(library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                      std::ostream& err);
int RunShowCommand(const library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                   std::ostream& err);

// Waits up to the given time for a request to stop; true when one came.
using StopWaiter = std::function<bool(std::chrono::milliseconds)>;

// Holds the lock, renewing it every refresh interval, until waitForStop says to stop.
int RunLockCommand(library::LibraryStore& library, const TgEditOptions& options,
                   std::chrono::milliseconds refreshInterval, const StopWaiter& waitForStop, std::ostream& out,
                   std::ostream& err);

}  // namespace workstation::cli
