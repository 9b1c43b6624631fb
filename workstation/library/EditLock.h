#pragma once

// The right to update a clip is an edit lock: one row per locked clip in
// the library, naming its holder. Rule for a lock whose holder is gone
// (the lock is "stale" and the next request takes it over):
//
//   1. its heartbeat is older than the lease (holders refresh it; a holder
//      on another machine can be judged by nothing else), or
//   2. it was taken on this host and either the host has booted since
//      (the boot id differs) or its process is gone: the pid no longer
//      exists, is a zombie, or now belongs to a process with another start
//      time (the pid was reused).
//
// A process whose state cannot be read counts as running. Otherwise the
// lock is live and refused to everyone but its owner.

#include <chrono>
#include <cstdint>
#include <string>

#include "workstation/library/ProcessIdentity.h"

namespace workstation::library {

struct EditLockHolder {
    std::string clipGuid;
    std::string ownerId;           // one per open library, random
    ProcessIdentity process;       // where the owner runs
    std::int64_t acquiredMs = 0;   // wall clock, ms since 1970
    std::int64_t heartbeatMs = 0;  // last refresh, same clock
    std::string user;              // who works there, when the store keeps it
    std::int64_t token = 0;        // fencing token of the grant
};

enum class EditLockState { live, holderGone, heartbeatExpired };

EditLockState JudgeEditLock(const EditLockHolder& holder, const ProcessIdentity& self, std::int64_t nowMs,
                            std::chrono::milliseconds lease);

std::int64_t WallClockMs();

}  // namespace workstation::library
