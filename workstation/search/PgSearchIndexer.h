#pragma once

// The search index's tables in a PostgreSQL library, and the observer that keeps them in step
// with every write of a clip. As in a library file, the tables carry their own version and
// remember the revision of each clip they show: a library without them gets them built as it
// opens, and clips written by a program that did not keep the index are indexed again then.
//
// A write does not index the clip: that was most of what the index added to a save. It marks
// the clip in search_pending, in the write's transaction, and the next search indexes the marked
// clips, all at once, before it asks; a marked clip it could not index (one being saved at that
// moment) it reads as it stands, so results always follow the last save.
//
// Each row keeps its clip's place in the library, for the hits' order, and its texts' tokens
// (SearchTokenizer's, the same as the SQLite index's) as space-framed sequences (" 堤 坝 abc "),
// in which a phrase is found as " 堤 坝 ". The index proper is search_bucket: the posting lists of
// every token with the token after it (PgSearchText, PostingBucket), so that a query reads the
// lists of its tokens, a few rows, and never visits the rows that hold them to count or choose
// them. The server's own parsers and pg_trgm class characters by the database's locale, and
// under the C locale they drop every Chinese character; these lists need neither.

#include "workstation/library/ClipWriteObserver.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace workstation::library {
class PgConnection;
}  // namespace workstation::library

namespace workstation::search {

// The transaction-scoped advisory lock under which workstations take turns to write the index.
constexpr std::int64_t kPgSearchWritersLock = 7450142251106469188;

// Brings the tables up to date in a transaction of its own. Throws PgError.
void PreparePgSearchTables(library::PgConnection& db);

// Indexes the clips that writes have marked since, in one transaction, leaving those being saved
// right now, and nothing when another workstation is writing the index; how many were indexed.
std::size_t CatchUpPgSearchTables(library::PgConnection& db);

// Drops and builds the tables from every clip, in one transaction; the number of clips.
std::size_t RebuildPgSearchTables(library::PgConnection& db);

class PgSearchIndexer final : public library::ClipWriteObserver {
public:
    void OnConnectionOpened(library::SqliteDb&) override {}
    void OnClipWritten(library::SqliteDb&, const library::ClipWrite&) override {}
    void OnPgLibraryOpened(library::PgConnection& db) override { PreparePgSearchTables(db); }
    // The library's own trigger marks a written clip for the next search to index.
    void OnPgClipWritten(library::PgConnection&, const library::ClipWrite&, std::vector<library::PgStatement>&) override
    {
    }
};

inline std::shared_ptr<library::ClipWriteObserver> MakePgSearchIndexer()
{
    return std::make_shared<PgSearchIndexer>();
}

}  // namespace workstation::search
