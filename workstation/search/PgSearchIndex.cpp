#include "workstation/search/PgSearchIndex.h"

#include "workstation/library/ClipDocuments.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/Postgres.h"
#include "workstation/search/PgSearchIndexer.h"
#include "workstation/search/PgSearchText.h"
#include "workstation/search/SearchQuery.h"
#include "workstation/search/SearchRows.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <utility>

namespace workstation {

namespace {

// The GIN index finds the rows where every phrase may stand; each phrase must then stand, its
// tokens adjacent and in order, within one of the row's texts, unless the lexemes alone tell
// ($4). Each search is planned for its own values, so a needless check is left out: a query
// of few rows takes them all and sorts them, one found nearly everywhere walks the rows in
// order until the limit. Only the hits shown look up their clip's name. The rows of clips
// marked since they were indexed are left out, and the marked clips named, in the same
// snapshot: the first row names them, with no hit when there is none.
constexpr const char* kFindSql =
    "SELECT p.guids, h.clip_guid, (SELECT c.name FROM clip c WHERE c.guid = h.clip_guid), h.entry, h.field,"
    " h.in_frames, h.out_frames, h.in_text, h.out_text, h.primary_text, h.secondary_text, h.clip_position, h.id"
    " FROM (SELECT string_agg(clip_guid, ' ') AS guids FROM search_pending) p LEFT JOIN ("
    " SELECT e.clip_guid, e.clip_position, e.id, e.entry, e.field, e.in_frames, e.out_frames, e.in_text, e.out_text,"
    "  e.primary_text, e.secondary_text FROM search_entry e"
    "  WHERE e.lexemes @@ $1::tsquery AND ($4 = 1 OR NOT EXISTS (SELECT 1 FROM unnest($2::text[]) AS p(needle)"
    "   WHERE strpos(e.primary_tokens, p.needle) = 0 AND strpos(e.secondary_tokens, p.needle) = 0))"
    "  AND NOT EXISTS (SELECT 1 FROM search_pending m WHERE m.clip_guid = e.clip_guid)"
    "  ORDER BY e.clip_position, e.entry = 0, e.entry, e.id LIMIT $3) h ON true"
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

// Clip GUIDs hold no spaces.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

Found Find(PgConnection& db, const SearchQuery& query, const std::vector<std::string>& needles, std::size_t limit)
{
    Found found;
    bool first = true;
    db.Stream(kFindSql,
              PgParams()
                  .Add(SearchTsQuery(query))
                  .AddTextArray(std::vector<std::string_view>(needles.begin(), needles.end()))
                  .Add(static_cast<std::int64_t>(limit) + 1)
                  .Add(std::int64_t{SearchTsQueryIsExact(query)}),
              [&](const PgResult& row) {
                  if (std::exchange(first, false) && !row.IsNull(0, 0))
                      found.marked = Words(row.Text(0, 0));
                  if (row.IsNull(0, 1))
                      return;
                  PlacedHit& placed = found.hits.emplace_back();
                  const int entry = static_cast<int>(row.Int(0, 3));
                  placed.place = {row.Int(0, 11), entry == 0, entry, row.Int(0, 12)};
                  placed.hit = {row.Text(0, 1), row.Text(0, 2), entry, static_cast<int>(row.Int(0, 5)),
                                static_cast<int>(row.Int(0, 6)), row.Text(0, 7), row.Text(0, 8), {}};
                  placed.field = row.Text(0, 4);
                  placed.primary = row.Text(0, 9);
                  placed.secondary = row.Text(0, 10);
              });
    return found;
}

struct MarkedClip {
    std::string name;
    std::int64_t position = 0;
    std::uint32_t videoStandard = 0;
    ClipAttributes attributes;
};

// The hits in the marked clips' texts as they stand, found the way the index finds them.
std::vector<PlacedHit> HitsInMarkedClips(PgConnection& db, const std::vector<std::string>& guids,
                                         const SearchQuery& query)
{
    const std::string keys[] = {kLogAttributeKey, kBasicInfoAttributeKey};
    const PgResult stored = db.Query(kMarkedClipsSql, PgParams()
                                                          .AddTextArray(std::vector<std::string_view>(guids.begin(), guids.end()))
                                                          .AddTextArray(std::vector<std::string_view>(std::begin(keys), std::end(keys))));
    std::map<std::string, MarkedClip> clips;
    for (int i = 0; i < stored.Rows(); ++i) {
        MarkedClip& clip = clips[stored.Text(i, 0)];
        clip.name = stored.Text(i, 1);
        clip.position = stored.Int(i, 2);
        clip.videoStandard = static_cast<std::uint32_t>(stored.Int(i, 3));
        if (!stored.IsNull(i, 4))
            clip.attributes[stored.Text(i, 4)] = FromUtf16LeBytes(stored.BytesView(i, 5));
    }
    std::vector<PlacedHit> hits;
    for (auto& [guid, clip] : clips) {
        std::vector<SearchRow> rows = SearchRowsOf(ReadClipDocuments(clip.attributes, clip.videoStandard));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            SearchRow& row = rows[r];
            const std::string_view texts[] = {row.primary, row.secondary};
            if (!HoldsEveryPhrase(texts, query))
                continue;
            hits.push_back({{clip.position, row.entry == 0, row.entry, static_cast<std::int64_t>(r)},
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

PgSearchIndex::PgSearchIndex(const std::string& conninfo) : m_db(std::make_unique<PgConnection>(conninfo))
{
    // The connection keeps its statements prepared, and a plan made once for any query would
    // not know how many rows the query's lexemes find: few (take them, then sort by clip) or
    // nearly all (walk the clips in order until the limit). Each search is planned for its own.
    m_db->ExecConstant("SET plan_cache_mode = force_custom_plan");
    PreparePgSearchTables(*m_db);
}

PgSearchIndex::~PgSearchIndex() = default;

SearchResults PgSearchIndex::Search(std::string_view typed, std::size_t limit)
{
    const SearchQuery query = ParseSearchQuery(typed);
    if (query.IsEmpty() || limit == 0)
        return {};
    std::vector<std::string> needles;
    for (const SearchPhrase& phrase : query.phrases)
        needles.push_back(SearchPhraseNeedle(phrase));
    std::lock_guard lock(m_mutex);
    Found found = Find(*m_db, query, needles, limit);
    if (found.marked.empty())
        return FirstHitsInLibraryOrder(std::move(found.hits), {}, limit, query);
    try {
        CatchUpPgSearchTables(*m_db);
    } catch (const PgError&) {
        // The clips it could not index stay marked, and are read as they stand below.
    }
    // What is still marked is being saved now: its texts and the index's hits are read in one
    // snapshot.
    PgTransaction snapshot(*m_db, PgTransaction::Isolation::repeatableRead);
    found = Find(*m_db, query, needles, limit);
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

}  // namespace workstation
