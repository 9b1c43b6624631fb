#pragma once
// The page's files. The table of servable paths is made once, from the web root's regular
// files, and a request is looked up in it by exact path: nothing outside the table is ever
// opened, whatever the request's dots, slashes or escapes.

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

    // "/" is "/index.html". std::nullopt for a path that is not in the table or whose file
    // can no longer be read.
    std::optional<StaticFile> Find(std::string_view urlPath) const;

    std::size_t Size() const { return m_files.size(); }

private:
    struct Entry {
        std::filesystem::path file;  // empty for a built-in file
        std::string contentType;
        std::string_view builtIn;
    };
    std::map<std::string, Entry, std::less<>> m_files;
};

}  // namespace workstation::server
