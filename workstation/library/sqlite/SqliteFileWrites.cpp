#include "workstation/library/sqlite/SqliteFileWrites.h"

#include "workstation/library/sqlite/Sqlite.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>

namespace workstation::library {

namespace {

// The wal-index as SQLite lays it out in the -shm file (wal.c): two copies of a 48-byte
// header, whose salts sit at 32, then the checkpoint information: nBackfill at 96, five read
// marks and eight lock bytes, nBackfillAttempted at 128.
constexpr std::size_t kSaltsAt = 32;
constexpr std::size_t kBackfilledAt = 96;
constexpr std::size_t kAttemptedAt = 128;
constexpr int kIndexRegion = 32 * 1024;

std::uint32_t Word(const volatile unsigned char* at)
{
    std::uint32_t word = 0;
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = at[i];
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

// Read through the connection's own mapping of the index, so no descriptor is opened or
// closed on the file (closing one would drop the locks SQLite holds on it).
std::optional<SqliteFileWrites::LogMark> ReadLogMark(const SqliteDb& db)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db.Handle(), "main", SQLITE_FCNTL_FILE_POINTER, static_cast<void*>(&file)) != SQLITE_OK ||
        !file || !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return std::nullopt;
    void volatile* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, kIndexRegion, 0, &region) != SQLITE_OK || !region)
        return std::nullopt;
    const auto* index = static_cast<const volatile unsigned char*>(region);
    file->pMethods->xShmBarrier(file);
    return SqliteFileWrites::LogMark{Word(index + kSaltsAt), Word(index + kSaltsAt + 4), Word(index + kBackfilledAt),
                                     Word(index + kAttemptedAt)};
}

std::optional<SqliteFileWrites::FileState> ReadFileState(const std::filesystem::path& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return SqliteFileWrites::FileState{
        static_cast<std::uint64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

}  // namespace

bool SqliteFileWrites::WrittenBehindTheLog(const std::filesystem::path& path, const SqliteDb& db)
{
    const auto before = ReadLogMark(db);
    const auto file = ReadFileState(path);
    const auto after = ReadLogMark(db);
    if (!before || !file || !after)
        return false;  // not in WAL mode, or the file is gone: the identity check speaks to that
    const bool atRest = *before == *after && !after->Copying();
    if (m_atRest && *file != m_atRest->file && *after == m_atRest->mark)
        return true;
    if (atRest)
        m_atRest = AtRest{*file, *after};
    return false;
}

}  // namespace workstation::library
