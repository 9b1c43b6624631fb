/*
 * Maps a clip's GUID and a job kind to a file in the cache folder, gives the content type of each
 * kind, and makes and recognises the temporary names. It works on paths alone and does not touch
 * the disk.
 */
#include "workstation/media/MediaCache.h"

#include "workstation/library/MediaJob.h"

#include <filesystem>
#include <string>

namespace workstation::media {

std::filesystem::path MediaCache::FileOf(const std::string& guid, library::MediaJobKind kind) const
{
    switch (kind) {
    case library::MediaJobKind::proxy: return m_folder / guid / "proxy.mp4";
    case library::MediaJobKind::thumbnails: return m_folder / guid / "thumbnails.jpg";
    case library::MediaJobKind::peaks: return m_folder / guid / "peaks.bin";
    }
    return {};
}

std::filesystem::path MediaCache::TemporaryOf(const std::filesystem::path& file)
{
    // The suffix goes after the full name, as in proxy.mp4.part, so the temporary lies in the same
    // folder and a rename does not cross file systems.
    return std::filesystem::path(file.string() + ".part");
}

bool MediaCache::IsTemporary(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    return file.extension() == ".part" || (!name.empty() && name.front() == '.');
}

const char* MediaCache::ContentTypeOf(library::MediaJobKind kind)
{
    switch (kind) {
    case library::MediaJobKind::proxy: return "video/mp4";
    case library::MediaJobKind::thumbnails: return "image/jpeg";
    case library::MediaJobKind::peaks: return "application/octet-stream";
    }
    return "application/octet-stream";
}

}  // namespace workstation::media
