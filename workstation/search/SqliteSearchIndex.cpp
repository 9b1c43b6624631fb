#include "workstation/search/SqliteSearchIndex.h"

#include "workstation/library/MediaLibrary.h"
#include "workstation/library/Sqlite.h"
#include "workstation/search/SearchQuery.h"
#include "workstation/search/SearchRows.h"
#include "workstation/search/SqliteSearchFunctions.h"
#include "workstation/search/SqliteSearchIndexer.h"

namespace workstation {

namespace {

// The full-text index's hits but for the rows it does not show as they stand, and those of
// them that hold the query, in library order.
constexpr const char* kFindSql =
    "SELECT clip_guid, name, entry, field, in_frames, out_frames, in_text, out_text, primary_text, secondary_text FROM ("
    " SELECT e.*, c.name, c.rowid AS clip_order FROM search_fts JOIN search_entry e ON e.id = search_fts.rowid"
    "  JOIN clip c ON c.guid = e.clip_guid"
    "  WHERE search_fts MATCH ?1 AND e.id NOT IN (SELECT id FROM search_unindexed)"
    " UNION ALL"
    " SELECT e.*, c.name, c.rowid FROM search_unindexed u CROSS JOIN search_entry e ON e.id = u.id"
    "  JOIN clip c ON c.guid = e.clip_guid"
    "  WHERE tg_search_holds(?3, e.primary_text, e.secondary_text))"
    " ORDER BY clip_order, entry = 0, entry, id LIMIT ?2";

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
        if (m_library.IsReadOnly())
            RegisterSearchFunctions(db);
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
        SqliteStatement find(db, kFindSql);
        find.Bind(1, SearchMatchExpression(query)).Bind(2, static_cast<std::int64_t>(limit) + 1).Bind(3, typed);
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
