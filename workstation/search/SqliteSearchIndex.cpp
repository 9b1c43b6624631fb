#include "workstation/search/SqliteSearchIndex.h"

#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/search/SearchIndex.h"
#include "workstation/search/SearchQuery.h"
#include "workstation/search/SearchRows.h"
#include "workstation/search/SqliteSearchFunctions.h"
#include "workstation/search/SqliteSearchIndexer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::search {

namespace {

// The full-text index's hits but for the rows it does not show as they stand; then those rows
// that hold the query. Each in library order: the desk shows the first of both together.
constexpr const char* kColumns =
    "SELECT e.clip_guid, c.name, e.entry, e.field, e.in_frames, e.out_frames, e.in_text, e.out_text, e.primary_text,"
    " e.secondary_text, c.rowid, e.id";
constexpr const char* kInLibraryOrder = " ORDER BY c.rowid, e.entry = 0, e.entry, e.id LIMIT ?2";
constexpr const char* kIndexedHits =
    " FROM search_fts JOIN search_entry e ON e.id = search_fts.rowid JOIN clip c ON c.guid = e.clip_guid"
    " WHERE search_fts MATCH ?1 AND e.id NOT IN (SELECT id FROM search_unindexed)";
constexpr const char* kWaitingHits =
    " FROM search_unindexed u CROSS JOIN search_entry e ON e.id = u.id JOIN clip c ON c.guid = e.clip_guid"
    " WHERE tg_search_holds(?1, e.primary_text, e.secondary_text)";

// The first rows, at most limit, of the hits of from.
std::vector<PlacedHit> FindRows(library::SqliteDb& db, const char* from, std::string_view match, std::size_t limit)
{
    library::SqliteStatement rows(db, std::string(kColumns) + from + kInLibraryOrder,
                                  library::SqliteStatement::Kept::kept);
    rows.Bind(1, match).Bind(2, static_cast<std::int64_t>(limit));
    std::vector<PlacedHit> found;
    while (rows.Step()) {
        PlacedHit& row = found.emplace_back();
        row.hit.clipGuid = rows.ColumnText(0);
        row.hit.clipName = rows.ColumnText(1);
        row.hit.entry = static_cast<int>(rows.ColumnInt(2));
        row.field = rows.ColumnText(3);
        row.hit.inFrames = static_cast<int>(rows.ColumnInt(4));
        row.hit.outFrames = static_cast<int>(rows.ColumnInt(5));
        row.hit.inText = rows.ColumnText(6);
        row.hit.outText = rows.ColumnText(7);
        row.primary = rows.ColumnText(8);
        row.secondary = rows.ColumnText(9);
        row.place = {rows.ColumnInt(10), row.hit.entry == 0, row.hit.entry, rows.ColumnInt(11)};
    }
    return found;
}

}  // namespace

SqliteSearchIndex::SqliteSearchIndex(const library::SqliteLibraryStore& library) : m_library(library)
{
    m_library.UseConnection([&](library::SqliteDb& db) {
        if (m_library.IsReadOnly())
            RegisterSearchFunctions(db);
        else
            PrepareSearchTables(db);
    });
}

SearchResults SqliteSearchIndex::Search(std::string_view typed, std::size_t limit)
{
    const SearchQuery query = ParseSearchQuery(typed);
    if (query.IsEmpty() || limit == 0)
        return {};
    std::vector<PlacedHit> indexed, waiting;
    m_library.UseConnection([&](library::SqliteDb& db) {
        indexed = FindRows(db, kIndexedHits, SearchMatchExpression(query), limit + 1);
        waiting = FindRows(db, kWaitingHits, typed, limit + 1);
    });
    return FirstHitsInLibraryOrder(std::move(indexed), std::move(waiting), limit, query);
}

std::size_t SqliteSearchIndex::Rebuild()
{
    std::size_t clips = 0;
    m_library.UseConnection([&](library::SqliteDb& db) { clips = RebuildSearchTables(db); });
    return clips;
}

}  // namespace workstation::search
