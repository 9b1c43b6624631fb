/*
 * Serves the page's files from a table keyed by exact URL path, which a constructor fills once,
 * either by walking a folder or from bytes built into the program. Find returns the built-in bytes
 * or reads the file whole from disk on each call, so a listed file that changes shows its new
 * content, while one added later is not found. The object owns the root's descriptor: a move hands
 * it over and leaves -1 behind, and the destructor closes it.
 */
#include "workstation/server/DeskStaticFiles.h"

#include "workstation/server/OpenBeneath.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace workstation::server {

namespace fs = std::filesystem;

namespace {

// Plain names only: no hidden files, nothing a URL would have to escape.
bool IsServableName(const std::string& name)
{
    if (name.empty() || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // isalnum is undefined for negative values, which a plain char above 127 may have, hence
        // the cast.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
}

std::string ContentTypeFor(const fs::path& file)
{
    static const std::array<std::pair<std::string_view, std::string_view>, 11> kTypes = {{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"},
        {".map", "application/json; charset=utf-8"},
    }};
    // Only the last extension counts and case matters: "a.min.js" is matched as ".js", while
    // "a.JS" falls through to the default type.
    const std::string ext = file.extension().string();
    for (const auto& [suffix, type] : kTypes)
        if (ext == suffix)
            return std::string(type);
    return "application/octet-stream";
}

}  // namespace

DeskStaticFiles::DeskStaticFiles(const fs::path& root)
{
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec))
        return;
    // The descriptor stays tied to this very folder, even if another is later put at the same
    // path. O_PATH is enough, as it serves only as the starting point for opening files.
    m_root = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_root < 0)
        return;
    // Symbolic links are neither followed nor served: the table holds only what is really
    // inside the root.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        if (!IsServableName(name)) {
            // Skipping the entry alone would still let the walk go into it, so a folder such as
            // ".git" has its recursion turned off as well.
            if (entry.is_directory(ec))
                it.disable_recursion_pending();
            continue;
        }
        // is_regular_file follows links, so a link to a regular file would pass it; the link test
        // has to be made separately.
        if (entry.is_symlink(ec) || !entry.is_regular_file(ec))
            continue;
        const fs::path relative = entry.path().lexically_relative(root);
        // A file at js/a.js under the root gets the key "/js/a.js" and keeps "js/a.js" as the path
        // to open.
        m_files.emplace("/" + relative.generic_string(),
                        Entry{relative.generic_string(), ContentTypeFor(entry.path()), {}});
    }
}

DeskStaticFiles::DeskStaticFiles(std::span<const DeskPageFile> builtIn)
{
    // The content is a view and is not copied, so the built-in bytes must outlive this object. The
    // empty file name is what tells Find to use them.
    for (const DeskPageFile& file : builtIn)
        m_files.emplace(std::string(file.path), Entry{{}, ContentTypeFor(fs::path(file.path)), file.content});
}

std::optional<StaticFile> DeskStaticFiles::Find(std::string_view urlPath) const
{
    if (urlPath == "/")
        urlPath = "/index.html";
    const auto it = m_files.find(urlPath);
    if (it == m_files.end())
        return std::nullopt;
    if (it->second.file.empty())
        return StaticFile{it->second.contentType, std::string(it->second.builtIn)};
    const int fd = OpenFileBeneath(m_root, it->second.file);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buffer[1 << 14];
    while (true) {
        // One read may return less than the buffer holds, so reading goes on until it returns 0. A
        // failure part-way gives std::nullopt, not half a file.
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            close(fd);
            if (got < 0)
                return std::nullopt;
            return StaticFile{it->second.contentType, std::move(content)};
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

DeskStaticFiles::~DeskStaticFiles()
{
    if (m_root >= 0)
        close(m_root);
}

DeskStaticFiles::DeskStaticFiles(DeskStaticFiles&& other) noexcept
    : m_files(std::move(other.m_files)), m_root(std::exchange(other.m_root, -1))
{
}

DeskStaticFiles& DeskStaticFiles::operator=(DeskStaticFiles&& other) noexcept
{
    // The old descriptor must be closed before it is overwritten, or it would leak; without the
    // self test, assigning an object to itself would close the root it still uses.
    if (this != &other) {
        if (m_root >= 0)
            close(m_root);
        m_files = std::move(other.m_files);
        m_root = std::exchange(other.m_root, -1);
    }
    return *this;
}

}  // namespace workstation::server
