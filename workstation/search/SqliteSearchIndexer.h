#pragma once

// The search index's tables in an SQLite library, and the observer that prepares them. The
// tables carry their own version: a library without them, or with an older version, gets them
// built on its next open. A write leaves its clip marked by the clip table's trigger, whichever
// program made it, and the index takes the marked clips in after the write's commit (the
// search index does, in the background and before each search) or on the next open: the save
// the user waits for writes nothing of the index's but the mark.

#include "workstation/library/ClipWriteObserver.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace workstation::library {
class SqliteDb;
}  // namespace workstation::library

namespace workstation::search {

// Registers the search functions on the connection and brings the tables up to date. Throws
// SqliteError.
void PrepareSearchTables(library::SqliteDb& db);

// Indexes the clip's current attributes in place of what was indexed for it; a clip that is
// gone leaves the index. Only the documents under changedKeys are read again; with no
// changedKeys given, both are. The full-text index takes the rows in once enough of them
// wait. Runs inside the caller's transaction.
void IndexClip(library::SqliteDb& db, std::string_view guid);
void IndexClip(library::SqliteDb& db, std::string_view guid, std::span<const std::string> changedKeys);

// Indexes every marked clip, in a transaction of its own; the number of clips indexed.
std::size_t CatchUpSearchTables(library::SqliteDb& db);

// Gives the full-text index every row that waits for it. Runs inside the caller's transaction.
void FeedFullTextIndex(library::SqliteDb& db);

// Drops and builds the tables from every clip, in one transaction; the number of clips.
std::size_t RebuildSearchTables(library::SqliteDb& db);

class SqliteSearchIndexer final : public library::ClipWriteObserver {
public:
    void OnConnectionOpened(library::SqliteDb& db) override { PrepareSearchTables(db); }
    // The clip table's trigger has marked the clip; the index takes it in after the commit.
    void OnClipWritten(library::SqliteDb&, const library::ClipWrite&) override {}
};

inline std::shared_ptr<library::ClipWriteObserver> MakeSqliteSearchIndexer()
{
    return std::make_shared<SqliteSearchIndexer>();
}

}  // namespace workstation::search
