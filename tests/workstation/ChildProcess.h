/*
 * Spawns a child whose standard output feeds a pipe that the parent reads line by line. A failed
 * start leaves the pid at -1, and signalling and waiting then do nothing. Kill only sends a
 * signal; Wait collects the child once and keeps its status for later calls.
 */
#pragma once

// Runs the media library driver as a separate process, reads its output
// lines and ends it with a signal.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // While the parent holds this write end, ReadLine can't reach end of file, even after the
        // child exits.
        close(pipeFds[1]);
        m_output = fdopen(pipeFds[0], "r");
    }
    ~ChildProcess()
    {
        if (m_pid > 0 && !m_bReaped) {
            // Wait blocks until the child ends, so the signal must come first.
            kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_output)
            fclose(m_output);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }

    // The next line of output without its line break; nullopt at the end.
    std::optional<std::string> ReadLine()
    {
        if (!m_output)
            return std::nullopt;
        std::string line;
        int ch;
        while ((ch = fgetc(m_output)) != EOF && ch != '\n')
            line += static_cast<char>(ch);
        // Output "a\nb" gives "a", "b", then nullopt; a blank line gives an empty string.
        if (ch == EOF && line.empty())
            return std::nullopt;
        return line;
    }

    void Kill(int signal = SIGKILL)
    {
        // Once collected, the child's pid may be reused by another process, so no signal goes out
        // after that.
        if (m_pid > 0 && !m_bReaped)
            kill(m_pid, signal);
    }

    // The exit status as waitpid gives it.
    int Wait()
    {
        if (m_pid <= 0)
            return -1;
        if (!m_bReaped) {
            while (waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
            }
            m_bReaped = true;
        }
        return m_status;
    }

private:
    pid_t m_pid = -1;
    FILE* m_output = nullptr;
    bool m_bReaped = false;
    int m_status = 0;
};
