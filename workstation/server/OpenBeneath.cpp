#include "workstation/server/OpenBeneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace workstation::server {

namespace {

// O_NONBLOCK: a fifo put in a file's place opens at once instead of waiting for a writer, and
// is then refused for being no regular file.
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

// Names joined by single slashes, none of them "." or "..": the path says where the file is
// without asking the walk to go anywhere and back.
bool IsPlainPath(const std::string& relative)
{
    std::size_t begin = 0;
    while (true) {
        const std::size_t slash = relative.find('/', begin);
        const std::string name = relative.substr(begin, slash == std::string::npos ? slash : slash - begin);
        if (name.empty() || name == "." || name == "..")
            return false;
        if (slash == std::string::npos)
            return true;
        begin = slash + 1;
    }
}

int OpenWithKernel(int folder, const std::string& relative)
{
    open_how how{};
    how.flags = static_cast<unsigned>(kFileFlags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof(how)));
}

int OpenByComponents(int folder, const std::string& relative)
{
    int at = folder;
    std::size_t begin = 0;
    while (true) {
        const std::size_t slash = relative.find('/', begin);
        const std::string name = relative.substr(begin, slash == std::string::npos ? slash : slash - begin);
        const int flags = slash == std::string::npos ? kFileFlags : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        const int next = openat(at, name.c_str(), flags);
        const int error = errno;
        if (at != folder)
            close(at);
        if (next < 0 || slash == std::string::npos) {
            errno = error;
            return next;
        }
        at = next;
        begin = slash + 1;
    }
}

}  // namespace

int OpenFileBeneath(int folder, const std::string& relative, BeneathWalk walk)
{
    if (!IsPlainPath(relative)) {
        errno = EXDEV;
        return -1;
    }
    int fd = -1;
    if (walk == BeneathWalk::kernel) {
        fd = OpenWithKernel(folder, relative);
        // A kernel before 5.6, or a sandbox that forbids the call.
        if (fd < 0 && (errno == ENOSYS || errno == EPERM))
            fd = OpenByComponents(folder, relative);
    } else {
        fd = OpenByComponents(folder, relative);
    }
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace workstation::server
