/*
 * Answers searches from the full-text tables of the library's own database. The constructor makes
 * the connection ready, since the tables cannot be queried before the tokenizer is registered on
 * it. A search parses the typed text, runs it as a match expression and turns each found row into
 * a hit with its matches marked.
 */
#include "workstation/search/SqliteSearchIndex.h"

#include "workstation/library/MediaLibrary.h"
#include "workstation/library/Sqlite.h"
#include "workstation/search/SearchQuery.h"
#include "workstation/search/SearchRows.h"
#include "workstation/search/SearchTokenizer.h"
#include "workstation/search/SqliteSearchIndexer.h"

namespace workstation {

namespace {

// Column numbers follow the SELECT in Search, so the two must change together.
SearchHit ReadHit(const SqliteStatement& row, const SearchQuery& query)
{
    SearchHit hit;
    hit.clipGuid = row.ColumnText(0);
    hit.clipName = row.ColumnText(1);
    hit.entry = static_cast<int>(row.ColumnInt(2));
    const std::string field = row.ColumnText(3);
    hit.inFrames = static_cast<int>(row.ColumnInt(4));
    hit.outFrames = static_cast<int>(row.ColumnInt(5));
    hit.inText = row.ColumnText(6);
    hit.outText = row.ColumnText(7);
    AddMarkedTexts(hit, field, row.ColumnText(8), row.ColumnText(9), query);
    return hit;
}

}  // namespace

SqliteSearchIndex::SqliteSearchIndex(const MediaLibrary& library) : m_library(library)
{
    m_library.UseConnection([&](SqliteDb& db) {
        // Preparing the tables may write to the file, so a read-only library gets the tokenizer
        // alone.
        if (m_library.IsReadOnly())
            RegisterSearchTokenizer(db.Handle());
        else
            PrepareSearchTables(db);
    });
}

SearchResults SqliteSearchIndex::Search(std::string_view typed, std::size_t limit)
{
    SearchResults results;
    const SearchQuery query = ParseSearchQuery(typed);
    if (query.IsEmpty() || limit == 0)
        return results;
    m_library.UseConnection([&](SqliteDb& db) {
        // Clips come in rowid order. Within a clip, "e.entry = 0" is 1 for story fields, which
        // puts them after the log entries.
        SqliteStatement find(db,
                             "SELECT e.clip_guid, c.name, e.entry, e.field, e.in_frames, e.out_frames, e.in_text,"
                             " e.out_text, e.primary_text, e.secondary_text"
                             " FROM search_fts JOIN search_entry e ON e.id = search_fts.rowid"
                             " JOIN clip c ON c.guid = e.clip_guid"
                             " WHERE search_fts MATCH ?1 ORDER BY c.rowid, e.entry = 0, e.entry, e.id LIMIT ?2");
        // One row beyond the limit is asked for: with a limit of 20, a 21st row sets truncated and
        // is not returned.
        find.Bind(1, SearchMatchExpression(query)).Bind(2, static_cast<std::int64_t>(limit) + 1);
        while (find.Step()) {
            if (results.hits.size() == limit) {
                results.truncated = true;
                break;
            }
            results.hits.push_back(ReadHit(find, query));
        }
    });
    return results;
}

std::size_t SqliteSearchIndex::Rebuild()
{
    std::size_t clips = 0;
    m_library.UseConnection([&](SqliteDb& db) { clips = RebuildSearchTables(db); });
    return clips;
}

}  // namespace workstation
