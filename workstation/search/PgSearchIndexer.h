#pragma once

// The search index's tables in a PostgreSQL library, and the observer that keeps them in step
// with every write of a clip. As in a library file, the tables carry their own version and
// remember the revision of each clip they show: a library without them gets them built as it
// opens, and clips written by a program that did not keep the index are indexed again then.
//
// A save does not write the clip's rows: writing them was most of what the index added to a
// save. It marks the clip in search_pending, in the save's transaction, and the next search
// indexes the marked clips before it asks; a marked clip it could not index (one being saved at
// that moment) it reads as it stands, so results always follow the last save.
//
// Each row keeps its clip's place in the library, for the hits' order, and its texts' tokens
// (SearchTokenizer's, the same as the SQLite index's) twice: as a space-framed sequence
// (" 堤 坝 abc ") in which a phrase is found as " 堤 坝 ", and as a tsvector under a GIN index,
// which finds the rows that may hold the query without the server parsing any text itself. Its
// lexemes are the tokens each with the class (one of 16) of the token after it, so that a phrase
// of two characters is one lexeme to look up, found only in the rows where they may stand
// together, not in every row that holds both somewhere. The server's own parsers and pg_trgm
// class characters by the database's locale, and under the C locale they drop every Chinese
// character; lexemes written as tsvector text are taken byte for byte.

#include "workstation/library/ClipWriteObserver.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace workstation {

class PgConnection;

// Brings the tables up to date in a transaction of its own. Throws PgError.
void PreparePgSearchTables(PgConnection& db);

enum class ClipRowLock { wait, skip };

// Indexes the clip's current documents in place of what was indexed for it, and clears its mark;
// a clip that is gone leaves the index. Runs inside the caller's transaction, under the clip's
// row lock: false, and nothing done, when the lock is held elsewhere and not waited for.
bool IndexPgClip(PgConnection& db, const std::string& guid, ClipRowLock lock);

// Indexes the clips that saves have marked since, each in a transaction of its own, leaving
// those being saved right now; how many were indexed.
std::size_t CatchUpPgSearchTables(PgConnection& db);

// Drops and builds the tables from every clip, in one transaction; the number of clips.
std::size_t RebuildPgSearchTables(PgConnection& db);

class PgSearchIndexer final : public ClipWriteObserver {
public:
    void OnConnectionOpened(SqliteDb&) override {}
    void OnClipWritten(SqliteDb&, const ClipWrite&) override {}
    void OnPgLibraryOpened(PgConnection& db) override { PreparePgSearchTables(db); }
    // Indexes a new clip's rows with it, and marks a saved clip for the next search to index.
    void OnPgClipWritten(PgConnection& db, const ClipWrite& write, std::vector<PgStatement>& alongside) override;
};

inline std::shared_ptr<ClipWriteObserver> MakePgSearchIndexer()
{
    return std::make_shared<PgSearchIndexer>();
}

}  // namespace workstation
