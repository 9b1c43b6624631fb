#include "workstation/server/DeskAddressFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace workstation::server {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "tgedit desk address 2\n";
constexpr std::size_t kKeyDigits = 64;
// A path of PATH_MAX bytes and the rest fit well within this; a larger file is not ours.
constexpr off_t kMaxFileBytes = 8192;

// FNV-1a: stable across builds and platforms, unlike std::hash. A collision costs nothing but
// the reuse, since the file also names its library.
std::string PathHash(const std::string& path)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string CanonicalLibrary(const fs::path& library)
{
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(library, ec);
    if (ec)
        canonical = fs::absolute(library, ec);
    return (ec ? library : canonical).string();
}

std::string Errno(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// The folder must be this user's and writable by nobody else, or another user could swap the
// file between the checks and the use.
bool FolderIsPrivate(const fs::path& folder, std::string& why)
{
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        why = Errno("cannot look at the folder");
        return false;
    }
    if (!S_ISDIR(st.st_mode))
        why = "the folder is not a plain folder";
    else if (st.st_uid != geteuid())
        why = "the folder belongs to another user";
    else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        why = "the folder is writable by others";
    return why.empty();
}

bool IsLowerHex(const std::string& text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Takes "prefix" from the front of rest.
bool Take(std::string_view& rest, std::string_view prefix)
{
    if (rest.substr(0, prefix.size()) != prefix)
        return false;
    rest.remove_prefix(prefix.size());
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    // Closes now, so that a failing close can be reported.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

DeskAddressFile::DeskAddressFile(fs::path folder, const fs::path& library)
    : m_folder(std::move(folder)), m_library(CanonicalLibrary(library))
{
    m_path = m_folder / ("desk-" + PathHash(m_library));
}

std::string DeskAddressFile::Content(const DeskAddress& address) const
{
    return std::string(kHeader) + "library " + m_library + "\nport " + std::to_string(address.port) + "\nkey " +
           address.key + "\n";
}

std::optional<DeskAddress> DeskAddressFile::Parse(const std::string& content) const
{
    std::string_view rest = content;
    if (!Take(rest, kHeader) || !Take(rest, "library ") || !Take(rest, m_library) || !Take(rest, "\nport "))
        return std::nullopt;
    DeskAddress address;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), address.port);
    if (error != std::errc() || end == rest.data() || address.port < 1 || address.port > 65535)
        return std::nullopt;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    if (!Take(rest, "\nkey ") || rest.size() != kKeyDigits + 1 || rest.back() != '\n')
        return std::nullopt;
    address.key = std::string(rest.substr(0, kKeyDigits));
    if (!IsLowerHex(address.key))
        return std::nullopt;
    // The same text again, so a leading zero or a sign in the port is no match either.
    if (Content(address) != content)
        return std::nullopt;
    return address;
}

std::optional<DeskAddress> DeskAddressFile::Read(std::string& why) const
{
    why.clear();
    const FileDescriptor fd(open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        why = errno == ELOOP ? "it is a symbolic link" : Errno("cannot open it");
        return std::nullopt;
    }
    if (!FolderIsPrivate(m_folder, why))
        return std::nullopt;
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) {
        why = Errno("cannot look at it");
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode))
        why = "it is not a regular file";
    else if (st.st_uid != geteuid())
        why = "it belongs to another user";
    else if ((st.st_mode & 07777) != 0600)
        why = "its mode is not 0600";
    else if (st.st_size > kMaxFileBytes)
        why = "it is too large";
    if (!why.empty())
        return std::nullopt;
    std::string content(static_cast<std::size_t>(kMaxFileBytes) + 1, '\0');
    std::size_t got = 0;
    while (got < content.size()) {
        const ssize_t n = read(fd.Get(), content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = Errno("cannot read it");
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    content.resize(got);
    auto address = Parse(content);
    if (!address)
        why = "its content is damaged";
    return address;
}

bool DeskAddressFile::Write(const DeskAddress& address, std::string& why) const
{
    why.clear();
    std::error_code ec;
    fs::create_directories(m_folder.parent_path(), ec);
    if (mkdir(m_folder.c_str(), 0700) == 0) {
        // Whatever the umask took off, the owner needs to write there.
        chmod(m_folder.c_str(), 0700);
    } else if (errno != EEXIST) {
        why = Errno("cannot make the folder");
        return false;
    }
    if (!FolderIsPrivate(m_folder, why))
        return false;
    // Written under a name of its own and renamed into place: a reader never sees half a file,
    // and whatever was there before (a link, a file of another user) is replaced, not followed.
    const fs::path fresh = m_path.string() + ".new-" + std::to_string(getpid());
    unlink(fresh.c_str());
    FileDescriptor fd(open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0) {
        why = Errno("cannot create the file");
        return false;
    }
    // The umask may have taken bits off; the mode is exactly 0600 either way.
    const bool written = fchmod(fd.Get(), 0600) == 0 && WriteAll(fd.Get(), Content(address));
    if (!written || !fd.Close() || rename(fresh.c_str(), m_path.c_str()) != 0) {
        why = Errno("cannot write the file");
        unlink(fresh.c_str());
        return false;
    }
    return true;
}

}  // namespace workstation::server
