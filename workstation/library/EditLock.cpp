#include "workstation/library/EditLock.h"

#include "workstation/library/ProcessIdentity.h"

#include <chrono>
#include <cstdint>

namespace workstation::library {

EditLockState JudgeEditLock(const EditLockHolder& holder, const ProcessIdentity& self, std::int64_t nowMs,
                            std::chrono::milliseconds lease)
{
    if (nowMs - holder.heartbeatMs > lease.count())
        return EditLockState::heartbeatExpired;
    if (holder.process.hostName != self.hostName)
        return EditLockState::live;
    if (!holder.process.bootId.empty() && !self.bootId.empty() && holder.process.bootId != self.bootId)
        return EditLockState::holderGone;
    if (LocalProcessState(holder.process.pid, holder.process.startTicks) == ProcessState::gone)
        return EditLockState::holderGone;
    return EditLockState::live;
}

std::int64_t WallClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace workstation::library
