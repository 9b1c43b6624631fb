#pragma once

// Who a process is, in a form that another process can check later: the
// host name, the kernel's boot id, the pid and the pid's start time (in
// clock ticks since boot). A pid alone is not enough, because the kernel
// reuses pids; the same pid with a different start time, or under another
// boot id, is another process.

#include <cstdint>
#include <string>

namespace workstation::library {

struct ProcessIdentity {
    std::string hostName;
    std::string bootId;
    std::int64_t pid = 0;
    std::int64_t startTicks = 0;  // 0 when unknown

    static ProcessIdentity Current();
};

enum class ProcessState { running, gone, unknown };

// Whether the process with this pid and start time still runs on this
// machine. A zombie counts as gone: it holds nothing any more. When the pid
// exists but its start time cannot be read, the answer is "unknown".
ProcessState LocalProcessState(std::int64_t pid, std::int64_t startTicks);

// The start time of a process on this machine, 0 when it cannot be read.
std::int64_t ProcessStartTicks(std::int64_t pid);

}  // namespace workstation::library
