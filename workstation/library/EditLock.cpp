/*
 * Decides whether an edit lock still binds, from its holder's heartbeat and, on this machine, from
 * the state of the holding process. JudgeEditLock asks HeartbeatExpired first and looks at the
 * process only while the lease still runs. The clock readings are passed in by the caller, so the
 * heartbeat test itself reads no clock.
 */
#include "workstation/library/EditLock.h"

#include "workstation/library/ProcessIdentity.h"

#include <time.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace workstation::library {

bool HeartbeatExpired(const EditLockHolder& holder, const ProcessIdentity& self, const LeaseNow& now,
                      std::chrono::milliseconds lease)
{
    // An empty boot id means unknown, so two empty ones must not pass for the same boot.
    const bool sameBoot =
        !self.bootId.empty() && holder.process.bootId == self.bootId && holder.process.hostName == self.hostName;
    if (sameBoot && now.bootMs && holder.heartbeatBootMs)
        return *now.bootMs - *holder.heartbeatBootMs > lease.count();
    // An age equal to the lease has not expired yet, and a heartbeat ahead of this clock gives a
    // negative age, which counts as fresh.
    return now.wallMs - holder.heartbeatMs > lease.count();
}

EditLockState JudgeEditLock(const EditLockHolder& holder, const ProcessIdentity& self, const LeaseNow& now,
                            std::chrono::milliseconds lease)
{
    if (HeartbeatExpired(holder, self, now, lease))
        return EditLockState::heartbeatExpired;
    // A pid means nothing on another host, so there the heartbeat is the only evidence.
    if (holder.process.hostName != self.hostName)
        return EditLockState::live;
    // With either boot id unknown, the decision falls to the process check below.
    if (!holder.process.bootId.empty() && !self.bootId.empty() && holder.process.bootId != self.bootId)
        return EditLockState::holderGone;
    if (LocalProcessState(holder.process.pid, holder.process.startTicks) == ProcessState::gone)
        return EditLockState::holderGone;
    return EditLockState::live;
}

EditLockState JudgeEditLock(const EditLockHolder& holder, const ProcessIdentity& self, std::int64_t nowMs,
                            std::chrono::milliseconds lease)
{
    return JudgeEditLock(holder, self, LeaseNow{nowMs, std::nullopt}, lease);
}

std::int64_t WallClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t BootClockMs()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);  // NOLINT(misc-include-cleaner): <time.h> gives it
    // Whole milliseconds, rounded down: 12 s and 345678901 ns give 12345.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace workstation::library
