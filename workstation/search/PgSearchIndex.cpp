#include "workstation/search/PgSearchIndex.h"

#include "workstation/library/ClipDocuments.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/StoreCall.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/search/PgSearchCandidates.h"
#include "workstation/search/PgSearchIndexer.h"
#include "workstation/search/PgSearchText.h"
#include "workstation/search/SearchIndex.h"
#include "workstation/search/SearchQuery.h"
#include "workstation/search/SearchRows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::search {

namespace {

// The hits among the rows listed ($1), the phrases' needles ($3) looked for unless the lists
// alone tell ($2), or, with no list ($1 NULL), the first hits in library order found by walking
// the rows. The rows of clips marked since they were indexed are left out. Each search is
// planned for its own values; only the hits shown look up their clip's name.
constexpr const char* kFindSql =
    "SELECT h.clip_guid, (SELECT c.name FROM clip c WHERE c.guid = h.clip_guid), h.entry, h.field, h.in_frames,"
    " h.out_frames, h.in_text, h.out_text, h.primary_text, h.secondary_text, h.clip_position, h.id FROM ("
    " SELECT e.clip_guid, e.clip_position, e.id, e.entry, e.field, e.in_frames, e.out_frames, e.in_text, e.out_text,"
    "  e.primary_text, e.secondary_text FROM search_entry e"
    "  WHERE ($1::text[] IS NULL OR e.id = ANY($1::text[]::bigint[]))"
    "  AND ($2 = 1 OR NOT EXISTS (SELECT 1 FROM unnest($3::text[]) AS p(needle)"
    "   WHERE strpos(e.primary_tokens, p.needle) = 0 AND strpos(e.secondary_tokens, p.needle) = 0))"
    "  AND NOT EXISTS (SELECT 1 FROM search_pending m WHERE m.clip_guid = e.clip_guid)"
    "  ORDER BY e.clip_position, e.entry = 0, e.entry, e.id LIMIT $4) h"
    " ORDER BY h.clip_position, h.entry = 0, h.entry, h.id";

// The marked clips' place, name and searched documents.
constexpr const char* kMarkedClipsSql =
    "SELECT c.guid, c.name, c.position, c.video_standard, a.key, a.value FROM clip c"
    " LEFT JOIN clip_attribute a ON a.clip_guid = c.guid AND a.key = ANY($2::text[])"
    " WHERE c.guid = ANY($1::text[])";

struct Found {
    std::vector<std::string> marked;  // clips whose rows the hits leave out
    std::vector<PlacedHit> hits;      // at most the limit and one more
};

library::PgParams FindParams(const PgSearchCandidates& candidates, const std::vector<std::string>& needles,
                             std::size_t limit)
{
    library::PgParams params;
    std::vector<std::string> ids;
    if (candidates.many) {
        params.AddNull();
    } else {
        for (const std::int64_t id : candidates.ids)
            ids.push_back(std::to_string(id));
        params.AddTextArray(std::vector<std::string_view>(ids.begin(), ids.end()));
    }
    return params.Add(std::int64_t{!candidates.many && candidates.exact})
        .AddTextArray(std::vector<std::string_view>(needles.begin(), needles.end()))
        .Add(static_cast<std::int64_t>(limit) + 1);
}

Found Find(library::PgConnection& db, const SearchQuery& query, const std::vector<std::string>& needles,
           std::size_t limit)
{
    PgSearchCandidates candidates = FindPgSearchCandidates(db, query);
    Found found;
    found.marked = std::move(candidates.marked);
    if (!candidates.many && candidates.ids.empty())
        return found;
    db.Stream(kFindSql, FindParams(candidates, needles, limit), [&](const library::PgResult& row) {
        PlacedHit& placed = found.hits.emplace_back();
        const int entry = static_cast<int>(row.Int(0, 2));
        placed.place = {row.Int(0, 10), entry == 0, entry, row.Int(0, 11)};
        placed.hit = {
            row.Text(0, 0), row.Text(0, 1), entry, static_cast<int>(row.Int(0, 4)), static_cast<int>(row.Int(0, 5)),
            row.Text(0, 6), row.Text(0, 7), {}};
        placed.field = row.Text(0, 3);
        placed.primary = row.Text(0, 8);
        placed.secondary = row.Text(0, 9);
    });
    return found;
}

struct MarkedClip {
    std::string name;
    std::int64_t position = 0;
    std::uint32_t videoStandard = 0;
    library::ClipAttributes attributes;
};

// The hits in the marked clips' texts as they stand, found the way the index finds them.
std::vector<PlacedHit> HitsInMarkedClips(library::PgConnection& db, const std::vector<std::string>& guids,
                                         const SearchQuery& query)
{
    const std::string keys[] = {library::kLogAttributeKey, library::kBasicInfoAttributeKey};
    const library::PgResult stored =
        db.Query(kMarkedClipsSql, library::PgParams()
                                      .AddTextArray(std::vector<std::string_view>(guids.begin(), guids.end()))
                                      .AddTextArray(std::vector<std::string_view>(std::begin(keys), std::end(keys))));
    std::map<std::string, MarkedClip> clips;
    for (int i = 0; i < stored.Rows(); ++i) {
        MarkedClip& clip = clips[stored.Text(i, 0)];
        clip.name = stored.Text(i, 1);
        clip.position = stored.Int(i, 2);
        clip.videoStandard = static_cast<std::uint32_t>(stored.Int(i, 3));
        if (!stored.IsNull(i, 4))
            clip.attributes[stored.Text(i, 4)] = library::FromUtf16LeBytes(stored.BytesView(i, 5));
    }
    std::vector<PlacedHit> hits;
    for (auto& [guid, clip] : clips) {
        std::vector<SearchRow> rows = SearchRowsOf(library::ReadClipDocuments(clip.attributes, clip.videoStandard));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            SearchRow& row = rows[r];
            const std::string_view texts[] = {row.primary, row.secondary};
            if (!HoldsEveryPhrase(texts, query))
                continue;
            hits.push_back(
                {{clip.position, row.entry == 0, row.entry, static_cast<std::int64_t>(r)},
                 {guid, clip.name, row.entry, row.in, row.out, std::move(row.inText), std::move(row.outText), {}},
                 std::move(row.field),
                 std::move(row.primary),
                 std::move(row.secondary)});
        }
    }
    std::sort(hits.begin(), hits.end());
    return hits;
}

}  // namespace

PgSearchIndex::PgSearchIndex(const std::string& conninfo) : m_db(std::make_unique<library::PgConnection>(conninfo))
{
    // The connection keeps its statements prepared, and a plan made once for any query would
    // not know whether the query lists its rows (take them by id, then sort by clip) or walks
    // them (the clips in order until the limit). Each search is planned for its own.
    m_db->ExecConstant("SET plan_cache_mode = force_custom_plan");
    PreparePgSearchTables(*m_db);
}

PgSearchIndex::~PgSearchIndex() = default;

// A library that cannot be reached fails the search as it fails every other read of it.
SearchResults PgSearchIndex::Search(std::string_view typed, std::size_t limit)
{
    return library::RunStoreCall<library::PgError>("searching the library failed",
                                                   [&] { return SearchNow(typed, limit); });
}

SearchResults PgSearchIndex::SearchNow(std::string_view typed, std::size_t limit)
{
    const SearchQuery query = ParseSearchQuery(typed);
    if (query.IsEmpty() || limit == 0)
        return {};
    std::vector<std::string> needles;
    for (const SearchPhrase& phrase : query.phrases)
        needles.push_back(SearchPhraseNeedle(phrase));
    std::lock_guard lock(m_mutex);
    {
        // The lists and the rows they name are read in one snapshot.
        library::PgTransaction snapshot(*m_db, library::PgTransaction::Isolation::repeatableRead);
        Found found = Find(*m_db, query, needles, limit);
        if (found.marked.empty()) {
            snapshot.Commit();
            return FirstHitsInLibraryOrder(std::move(found.hits), {}, limit, query);
        }
    }
    try {
        CatchUpPgSearchTables(*m_db);
    } catch (const library::PgError&) {  // NOLINT(bugprone-empty-catch): the reason is inside
        // The clips it could not index stay marked, and are read as they stand below.
    }
    // What is still marked is being saved now, or indexed by another workstation: its texts and
    // the index's hits are read in one snapshot.
    library::PgTransaction snapshot(*m_db, library::PgTransaction::Isolation::repeatableRead);
    Found found = Find(*m_db, query, needles, limit);
    std::vector<PlacedHit> marked;
    if (!found.marked.empty())
        marked = HitsInMarkedClips(*m_db, found.marked, query);
    snapshot.Commit();
    return FirstHitsInLibraryOrder(std::move(found.hits), std::move(marked), limit, query);
}

std::size_t PgSearchIndex::Rebuild()
{
    std::lock_guard lock(m_mutex);
    return RebuildPgSearchTables(*m_db);
}

}  // namespace workstation::search
