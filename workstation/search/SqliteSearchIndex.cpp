#include "workstation/search/SqliteSearchIndex.h"

#include "workstation/library/StoreCall.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/search/SearchIndex.h"
#include "workstation/search/SearchQuery.h"
#include "workstation/search/SearchRows.h"
#include "workstation/search/SqliteSearchFunctions.h"
#include "workstation/search/SqliteSearchIndexer.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace workstation::search {

namespace {

// The full-text index's hits but for the rows it does not show as they stand; then those rows
// that hold the query. The index gives its hits in the order of the rows' ids, which is the
// library's order of clips; the waiting rows come sorted.
constexpr const char* kColumns =
    "SELECT e.clip_guid, c.name, e.entry, e.field, e.in_frames, e.out_frames, e.in_text, e.out_text, e.primary_text,"
    " e.secondary_text, c.rowid, e.id";
constexpr const char* kIndexedHits =
    " FROM search_fts JOIN search_entry e ON e.id = search_fts.rowid JOIN clip c ON c.guid = e.clip_guid"
    " WHERE search_fts MATCH ?1 AND e.id NOT IN (SELECT id FROM search_unindexed) ORDER BY search_fts.rowid";
constexpr const char* kWaitingHits =
    " FROM search_unindexed u CROSS JOIN search_entry e ON e.id = u.id JOIN clip c ON c.guid = e.clip_guid"
    " WHERE tg_search_holds(?1, e.primary_text, e.secondary_text)"
    " ORDER BY c.rowid, e.entry = 0, e.entry, e.id LIMIT ?2";

PlacedHit ReadRow(const library::SqliteStatement& rows)
{
    PlacedHit row;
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
    return row;
}

// The first hits of the index, at most limit, in library order: read clip by clip, and no
// further than the clip that holds the last of them, whatever the number of hits after it.
std::vector<PlacedHit> FindIndexedRows(library::SqliteDb& db, std::string_view match, std::size_t limit)
{
    library::SqliteStatement rows(db, std::string(kColumns) + kIndexedHits, library::SqliteStatement::Kept::kept);
    rows.Bind(1, match);
    std::vector<PlacedHit> found;
    while (rows.Step()) {
        if (found.size() >= limit && rows.ColumnInt(10) != std::get<0>(found[limit - 1].place))
            break;
        found.push_back(ReadRow(rows));
    }
    // Within a clip the rows come in the order they were added: entries first, then the story.
    std::sort(found.begin(), found.end());
    found.resize(std::min(found.size(), limit));
    return found;
}

std::vector<PlacedHit> FindWaitingRows(library::SqliteDb& db, std::string_view typed, std::size_t limit)
{
    library::SqliteStatement rows(db, std::string(kColumns) + kWaitingHits, library::SqliteStatement::Kept::kept);
    rows.Bind(1, typed).Bind(2, static_cast<std::int64_t>(limit));
    std::vector<PlacedHit> found;
    while (rows.Step())
        found.push_back(ReadRow(rows));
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
    if (!m_library.IsReadOnly())
        m_catchUp = std::jthread([this](const std::stop_token& stop) { CatchUpInTheBackground(stop); });
}

void SqliteSearchIndex::CatchUpNow()
{
    if (!m_library.IsReadOnly())
        m_library.UseConnection([](library::SqliteDb& db) { CatchUpSearchTables(db); });
}

// A look at the marks costs a few microseconds under the library's lock; a clip marked is
// taken in within this time of its commit, mostly before anyone searches for it.
void SqliteSearchIndex::CatchUpInTheBackground(const std::stop_token& stop)
{
    constexpr auto kLookEvery = std::chrono::milliseconds(100);
    while (!stop.stop_requested()) {
        try {
            CatchUpNow();
        } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the next look, or search, tries again
        }
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, stop, kLookEvery, [] { return false; });
    }
}

SearchResults SqliteSearchIndex::Search(std::string_view typed, std::size_t limit)
{
    const SearchQuery query = ParseSearchQuery(typed);
    if (query.IsEmpty() || limit == 0)
        return {};
    std::vector<PlacedHit> indexed, waiting;
    // A library that cannot be read fails the search as it fails every other read of it.
    library::RunStoreCall<library::SqliteError>("searching the library failed", [&] {
        CatchUpNow();
        m_library.UseConnection([&](library::SqliteDb& db) {
            indexed = FindIndexedRows(db, SearchMatchExpression(query), limit + 1);
            waiting = FindWaitingRows(db, typed, limit + 1);
        });
        return 0;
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
