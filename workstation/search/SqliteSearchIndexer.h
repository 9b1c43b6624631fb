#pragma once

// The search index's tables in an SQLite library, and the observer that keeps them in step with
// every write of a clip. The tables carry their own version: a library without them, or with
// an older version, gets them built on its next open; clips written by a program that did not
// keep the index (their revision differs from the one last checked) are indexed again on open.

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

// The same from the values a write of the clip wrote, without reading them back; only a new
// clip's revision is noted.
void IndexWrittenClip(library::SqliteDb& db, const library::ClipWrite& write);

// Gives the full-text index every row that waits for it. Runs inside the caller's transaction.
void FeedFullTextIndex(library::SqliteDb& db);

// Drops and builds the tables from every clip, in one transaction; the number of clips.
std::size_t RebuildSearchTables(library::SqliteDb& db);

class SqliteSearchIndexer final : public library::ClipWriteObserver {
public:
    void OnConnectionOpened(library::SqliteDb& db) override { PrepareSearchTables(db); }
    void OnClipWritten(library::SqliteDb& db, const library::ClipWrite& write) override { IndexWrittenClip(db, write); }
};

inline std::shared_ptr<library::ClipWriteObserver> MakeSqliteSearchIndexer()
{
    return std::make_shared<SqliteSearchIndexer>();
}

}  // namespace workstation::search
