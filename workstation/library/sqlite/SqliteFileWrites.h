#pragma once
// Tells a library file written behind SQLite's back (a copy over it, `: > file`) from one
// written by a checkpoint. In WAL mode nothing but a checkpoint writes the database file, and
// a checkpoint marks the log's shared index before it writes its first page (SQLite sets the
// frames it will copy, nBackfillAttempted, then copies them). So a change of the file's size
// or modification time with no new mark since the file was last seen at rest is a write no
// checkpoint made: the pages SQLite holds no longer belong to the file, and a save into it
// would mix the two.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace workstation::library {

class SqliteDb;

class SqliteFileWrites {
public:
    // True when the file was written by something other than a checkpoint since the last
    // look that found it at rest. A look while a checkpoint copies, or that the log's mark
    // moved under, judges only against the last look at rest and keeps that one.
    bool WrittenBehindTheLog(const std::filesystem::path& file, const SqliteDb& db);

    struct FileState {
        std::uint64_t size = 0;
        std::int64_t modifiedNs = 0;
        bool operator==(const FileState&) const = default;
    };
    // The log's generation (its salts) and its checkpoint's progress.
    struct LogMark {
        std::uint32_t salt0 = 0;
        std::uint32_t salt1 = 0;
        std::uint32_t backfilled = 0;
        std::uint32_t attempted = 0;
        bool operator==(const LogMark&) const = default;
        bool Copying() const { return attempted != backfilled; }
    };

private:
    struct AtRest {
        FileState file;
        LogMark mark;
    };
    std::optional<AtRest> m_atRest;
};

}  // namespace workstation::library
