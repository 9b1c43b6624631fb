#pragma once
// A tgedit child process for the program's tests and benchmarks, its output (stdout and stderr
// together) read through a pipe.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace test {

// A running tgedit with its output (stdout and stderr together) read through a pipe.
class TgeditChild {
public:
    explicit TgeditChild(const std::vector<std::string>& args)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe for tgedit's output");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        std::vector<std::string> all{TGEDIT};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&m_pid, TGEDIT, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_fd = fds[0];
        if (spawned != 0) {
            close(m_fd);
            throw std::runtime_error("cannot start " TGEDIT);
        }
    }

    TgeditChild(const TgeditChild&) = delete;
    TgeditChild& operator=(const TgeditChild&) = delete;

    ~TgeditChild()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        close(m_fd);
    }

    // Reads until the pattern shows up in the output or the time is up.
    std::smatch WaitFor(const std::regex& pattern, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        std::smatch match;
        while (!std::regex_search(m_output, match, pattern)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count())))
                break;
        }
        return match;
    }

    void Signal(int signal) { kill(m_pid, signal); }
    pid_t Pid() const { return m_pid; }

    // The exit status once the program has ended (its output read to the end).
    int Wait()
    {
        while (ReadSome(20000)) {
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const std::string& Output() const { return m_output; }

private:
    bool ReadSome(int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = read(m_fd, buffer, sizeof(buffer));
        if (got <= 0)
            return false;
        m_output.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_output;
};

}  // namespace test
