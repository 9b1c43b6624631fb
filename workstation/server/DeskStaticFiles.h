#pragma once
// The page's files. The table of servable paths is made once, from the web root's regular
// files, and a request is looked up in it by exact path: nothing outside the table is ever
// opened, whatever the request's dots, slashes or escapes. A file is opened beneath the root
// as it was when the table was made, and never through a symbolic link: one that took a
// file's or a folder's place since is not followed.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace workstation::server {

// A page file built into the program: its URL path ("/desk.js") and its bytes.
struct DeskPageFile {
    std::string_view path;
    std::string_view content;
};

struct StaticFile {
    std::string contentType;
    std::string content;
};

class DeskStaticFiles {
public:
    // An empty root, or one that does not exist, serves nothing.
    explicit DeskStaticFiles(const std::filesystem::path& root);
    // The files built into the program: nothing on disk is opened at all.
    explicit DeskStaticFiles(std::span<const DeskPageFile> builtIn);
    ~DeskStaticFiles();
    DeskStaticFiles(DeskStaticFiles&& other) noexcept;
    DeskStaticFiles& operator=(DeskStaticFiles&& other) noexcept;
    DeskStaticFiles(const DeskStaticFiles&) = delete;
    DeskStaticFiles& operator=(const DeskStaticFiles&) = delete;

    // "/" is "/index.html". std::nullopt for a path that is not in the table or whose file
    // can no longer be read.
    std::optional<StaticFile> Find(std::string_view urlPath) const;

    std::size_t Size() const { return m_files.size(); }

private:
    struct Entry {
        std::string file;  // beneath the root; empty for a built-in file
        std::string contentType;
        std::string_view builtIn;
    };
    std::map<std::string, Entry, std::less<>> m_files;
    int m_root = -1;  // the web root, held open from the start
};

}  // namespace workstation::server
