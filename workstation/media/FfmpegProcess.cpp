/*
 * Starts ffmpeg with fork and exec, with pipes in place of its standard output and standard error,
 * and reads both in one poll loop on the calling thread. Output goes straight to the caller's
 * callback, while error text is gathered for the failure message. After the loop the child is
 * waited for and its exit status becomes the outcome. LineSplitter can serve as the callback and
 * carries an unfinished line from one chunk to the next.
 */
#include "workstation/media/FfmpegProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/prctl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/poll.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace workstation::media {

namespace {

class Pipe {
public:
    Pipe()
    {
        if (pipe2(m_fds, O_CLOEXEC) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool Ok() const { return m_fds[0] >= 0; }
    int Read() const { return m_fds[0]; }
    int Write() const { return m_fds[1]; }
    void CloseRead() { Close(m_fds[0]); }
    void CloseWrite() { Close(m_fds[1]); }

private:
    static void Close(int& fd)
    {
        if (fd >= 0)
            close(fd);
        // -1 marks the end as closed, so the destructor passes over what CloseWrite already
        // closed.
        fd = -1;
    }
    int m_fds[2];
};

// The last lines ffmpeg wrote to standard error, which name what went wrong.
std::string LastLines(const std::string& text)
{
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
        trimmed.pop_back();
    const std::size_t cut = trimmed.size() > 400 ? trimmed.size() - 400 : 0;
    std::string tail = trimmed.substr(cut);
    for (char& c : tail)
        if (c == '\n' || c == '\r')
            c = ' ';
    return tail;
}

}  // namespace

void LineSplitter::operator()(std::span<const char> bytes)
{
    for (char c : bytes) {
        if (c == '\n') {
            // A last line without a newline stays in m_partial and is never handed on.
            m_onLine(m_partial);
            m_partial.clear();
        } else if (c != '\r') {
            m_partial.push_back(c);
        }
    }
}

FfmpegOutcome RunFfmpeg(const std::vector<std::string>& args,
                        const std::function<void(std::span<const char>)>& onOutput, const std::atomic<bool>& cancel)
{
    Pipe out, err;
    if (!out.Ok() || !err.Ok())
        return {false, false, "no pipe for ffmpeg"};
    std::vector<std::string> all{"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error"};
    all.insert(all.end(), args.begin(), args.end());
    // Built before the fork, because allocating memory in the child is not async-signal-safe. The
    // pointers lead into all, which must not change until exec.
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        return {false, false, std::string("cannot start ffmpeg: ") + std::strerror(errno)};
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl took effect sends no signal, so the child checks for
        // itself.
        if (getppid() != parent)
            _exit(127);
        // The copies made by dup2 lack the close-on-exec flag, so they stay open in ffmpeg while
        // the pipes' own descriptors close.
        dup2(out.Write(), 1);
        dup2(err.Write(), 2);
        execvp("ffmpeg", argv.data());
        _exit(127);
    }
    // While the parent held a write end, its read end would never report end of file and the loop
    // below would not finish.
    out.CloseWrite();
    err.CloseWrite();

    std::string errors;
    bool killed = false;
    pollfd fds[2] = {{out.Read(), POLLIN, 0}, {err.Read(), POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (cancel.load() && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
        // The 200 ms timeout lets cancel be seen while ffmpeg is silent.
        const int ready = poll(fds, 2, 200);
        if (ready < 0 && errno != EINTR)
            break;
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fd.fd, buffer, sizeof(buffer));
            if (n <= 0) {
                // poll passes over a negative descriptor, so the closed pipe drops out while the
                // other is still read.
                fd.fd = -1;
                --open;
            } else if (fd.fd == out.Read()) {
                if (!killed)
                    onOutput({buffer, static_cast<std::size_t>(n)});
            } else if (errors.size() < 16384) {
                // Past the limit the text is still read but dropped, since a full pipe would block
                // ffmpeg.
                errors.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (killed)
        return {false, true, "cancelled"};
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {true, false, ""};
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return {false, false, "cannot run ffmpeg (is it installed?)"};
    std::string message = LastLines(errors);
    if (message.empty())
        message = "ffmpeg stopped with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return {false, false, message};
}

}  // namespace workstation::media
