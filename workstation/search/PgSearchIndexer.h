#pragma once

// The search index's tables in a PostgreSQL library, and the observer that keeps them in step
// with every write of a clip. As in a library file, the tables carry their own version and
// remember the revision of each clip they show: a library without them gets them built as it
// opens, and clips written by a program that did not keep the index are indexed again then.
//
// Each row keeps its clip's place in the library, for the hits' order, and its texts' tokens
// (SearchTokenizer's, the same as the SQLite index's) twice: as a space-framed sequence
// (" 堤 坝 abc ") in which a phrase is found as " 堤 坝 ", and as a tsvector under a GIN index, which finds the rows that may hold the query without the
// server parsing any text itself. Its lexemes are the tokens each with the class (one of 16) of
// the token after it, so that a phrase of two characters is one lexeme to look up, found only
// in the rows where they may stand together, not in every row that holds both somewhere. The
// server's own parsers and pg_trgm class characters by the database's locale, and under the C
// locale they drop every Chinese character; lexemes written as tsvector text are taken byte
// for byte.

#include "workstation/library/ClipWriteObserver.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace workstation {

class PgConnection;
struct SearchRow;

// Brings the tables up to date in a transaction of its own. Throws PgError.
void PreparePgSearchTables(PgConnection& db);

// Indexes the clip's current documents under changedKeys in place of what was indexed for them;
// a clip that is gone leaves the index. Runs inside the caller's transaction.
void IndexPgClip(PgConnection& db, std::string_view guid, std::span<const std::string> changedKeys);

// Drops and builds the tables from every clip, in one transaction; the number of clips.
std::size_t RebuildPgSearchTables(PgConnection& db);

class PgSearchIndexer final : public ClipWriteObserver {
public:
    void OnConnectionOpened(SqliteDb&) override {}
    void OnClipWritten(SqliteDb&, const ClipWrite&) override {}
    void OnPgLibraryOpened(PgConnection& db) override { PreparePgSearchTables(db); }
    // Adds the one statement that brings the clip's rows in step, made from the values written.
    void OnPgClipWritten(PgConnection& db, const ClipWrite& write, std::vector<PgStatement>& alongside) override;

    // The keys of a clip's stored rows (key -> entry), per document, as this indexer last left them.
    struct StoredKeys {
        std::optional<std::map<std::int64_t, int>> log, story;
    };

private:
    // Saves of a few clips at a time are what a workstation makes.
    static constexpr std::size_t kKnownClips = 64;

    std::optional<StoredKeys> Known(const std::string& guid, bool log, bool story);
    void Remember(const std::string& guid, bool log, bool story, const std::vector<SearchRow>& wanted,
                  const std::vector<std::int64_t>& keys);
    void Forget(const std::string& guid);

    std::mutex m_mutex;
    std::map<std::string, StoredKeys> m_known;
};

inline std::shared_ptr<ClipWriteObserver> MakePgSearchIndexer()
{
    return std::make_shared<PgSearchIndexer>();
}

}  // namespace workstation
