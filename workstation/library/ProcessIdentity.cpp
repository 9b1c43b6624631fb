#include "workstation/library/ProcessIdentity.h"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

namespace workstation::library {

namespace {

struct StatLine {
    char state = '?';
    std::int64_t startTicks = 0;
};

// /proc/<pid>/stat: "pid (comm) state ppid ...", field 22 is the start
// time. The command name may hold spaces and parentheses, so fields are
// counted from the last ')'.
bool ReadStat(std::int64_t pid, StatLine& out)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!file || !std::getline(file, line))
        return false;
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // After the name: field 3 is the state, field 22 the start time.
    for (int number = 3; number <= 22 && fields >> field; ++number) {
        if (number == 3)
            out.state = field.empty() ? '?' : field[0];
        if (number == 22) {
            try {
                out.startTicks = std::stoll(field);
            } catch (const std::exception&) {
                return false;
            }
            return true;
        }
    }
    return false;
}

std::string ReadBootId()
{
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string id;
    if (file)
        std::getline(file, id);
    return id;
}

std::string ReadHostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

}  // namespace

ProcessIdentity ProcessIdentity::Current()
{
    ProcessIdentity self;
    self.hostName = ReadHostName();
    self.bootId = ReadBootId();
    self.pid = getpid();
    self.startTicks = ProcessStartTicks(self.pid);
    return self;
}

std::int64_t ProcessStartTicks(std::int64_t pid)
{
    StatLine stat;
    return ReadStat(pid, stat) ? stat.startTicks : 0;
}

ProcessState LocalProcessState(std::int64_t pid, std::int64_t startTicks)
{
    if (pid <= 0 || pid != static_cast<pid_t>(pid))
        return ProcessState::gone;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return ProcessState::gone;
    StatLine stat;
    if (!ReadStat(pid, stat)) {
        // kill() saw the pid a moment ago; it may have ended since.
        return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH ? ProcessState::gone : ProcessState::unknown;
    }
    if (stat.state == 'Z' || stat.state == 'X')
        return ProcessState::gone;
    if (startTicks != 0 && stat.startTicks != startTicks)
        return ProcessState::gone;
    return ProcessState::running;
}

}  // namespace workstation::library
