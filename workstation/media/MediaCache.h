#pragma once
// The folder where a library's proxies, thumbnail strips and waveform peaks are kept: one
// folder per clip, named by the clip's GUID, with one file per kind. Files are written under a
// temporary name and renamed when whole, so a file under its own name is always complete.
// A temporary ends in ".part" (a job's) or starts with a dot (an upload's, still coming in);
// the process writing one holds a lock on it, or is a job's ffmpeg under this process.

#include "workstation/library/MediaJob.h"

#include <filesystem>
#include <string>
#include <utility>

namespace workstation::media {

class MediaCache {
public:
    explicit MediaCache(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    const std::filesystem::path& Folder() const { return m_folder; }
    // guid must be a canonical clip GUID the library gave.
    std::filesystem::path FileOf(const std::string& guid, library::MediaJobKind kind) const;
    static std::filesystem::path TemporaryOf(const std::filesystem::path& file);
    static bool IsTemporary(const std::filesystem::path& file);
    static const char* ContentTypeOf(library::MediaJobKind kind);

private:
    std::filesystem::path m_folder;
};

}  // namespace workstation::media
