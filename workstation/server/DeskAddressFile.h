#pragma once
// What tgedit remembers of a library's desk between runs: the port it served on and the run's
// desk key, so that a page left open finds the desk again after a restart and renews its
// session there (DeskSessionKeys).
//
// One small file per library, named after a hash of the library's canonical path, in a folder
// of the user's own (mode 0700). The file is written with mode 0600 under a fresh name and
// renamed into place. A file is trusted only when it is a regular file (not a symbolic link),
// owned by this user, of mode 0600 exactly, in a folder of this user that nobody else can
// write, and of exactly the expected content for this library; anything else is ignored and
// replaced by the next Write.

#include <filesystem>
#include <optional>
#include <string>

namespace workstation::server {

struct DeskAddress {
    int port = 0;     // 1 to 65535
    std::string key;  // 64 lower-case hex digits
};

class DeskAddressFile {
public:
    // The file for the library in folder; the folder is created (mode 0700) on the first Write.
    DeskAddressFile(std::filesystem::path folder, const std::filesystem::path& library);

    const std::filesystem::path& Path() const { return m_path; }

    // The address of the last run. Empty when there is none (why stays empty) or when the file
    // is not to be trusted (why says what is wrong with it).
    std::optional<DeskAddress> Read(std::string& why) const;

    // Replaces the file with this address. False, with the reason in why, when it cannot.
    bool Write(const DeskAddress& address, std::string& why) const;

private:
    std::string Content(const DeskAddress& address) const;
    std::optional<DeskAddress> Parse(const std::string& content) const;

    std::filesystem::path m_folder;
    std::string m_library;  // canonical path
    std::filesystem::path m_path;
};

}  // namespace workstation::server
