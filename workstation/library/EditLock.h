#pragma once

// The right to update a clip is an edit lock: one row per locked clip in
// the library, naming its holder. Rule for a lock whose holder is gone
// (the lock is "stale" and the next request takes it over):
//
//   1. its heartbeat is older than the lease (holders refresh it). A holder
//      on this machine since its boot is timed on the boot clock both share
//      (CLOCK_BOOTTIME), which no step of the wall clock moves; one on
//      another machine, or one whose store keeps no boot clock, on the wall
//      clock, which can judge it by nothing else; or
//   2. it was taken on this host and either the host has booted since
//      (the boot id differs) or its process is gone: the pid no longer
//      exists, is a zombie, or now belongs to a process with another start
//      time (the pid was reused).
//
// A process whose state cannot be read counts as running. Otherwise the
// lock is live and refused to everyone but its owner.

#include <chrono>
#include <cstdint>
#include <optional>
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
    // The boot clock of the holder's machine at the last refresh, ms; none where the store
    // keeps none.
    std::optional<std::int64_t> heartbeatBootMs;
};

// When a lease is judged: the wall clock, and this machine's boot clock where the store keeps
// one for its holders.
struct LeaseNow {
    std::int64_t wallMs = 0;
    std::optional<std::int64_t> bootMs;
};

enum class EditLockState { live, holderGone, heartbeatExpired };

EditLockState JudgeEditLock(const EditLockHolder& holder, const ProcessIdentity& self, const LeaseNow& now,
                            std::chrono::milliseconds lease);
// On the wall clock alone.
EditLockState JudgeEditLock(const EditLockHolder& holder, const ProcessIdentity& self, std::int64_t nowMs,
                            std::chrono::milliseconds lease);
// Rule 1 alone: whether the holder's heartbeat is older than the lease.
bool HeartbeatExpired(const EditLockHolder& holder, const ProcessIdentity& self, const LeaseNow& now,
                      std::chrono::milliseconds lease);

std::int64_t WallClockMs();
// CLOCK_BOOTTIME in ms: time since this machine booted, suspended time included.
std::int64_t BootClockMs();

}  // namespace workstation::library
