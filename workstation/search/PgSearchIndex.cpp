#include "workstation/search/PgSearchIndex.h"

#include "workstation/library/Postgres.h"
#include "workstation/search/PgSearchIndexer.h"
#include "workstation/search/PgSearchText.h"
#include "workstation/search/SearchQuery.h"
#include "workstation/search/SearchRows.h"

namespace workstation {

namespace {

// The GIN index finds the rows where every phrase may stand; each phrase must then stand, its
// tokens adjacent and in order, within one of the row's texts, unless the lexemes alone tell
// ($4). Each search is planned for its own values, so a needless check is left out: a query
// of few rows takes them all and sorts them, one found nearly everywhere walks the rows in
// order until the limit. Only the hits shown look up their clip's name.
constexpr const char* kFindSql =
    "SELECT h.clip_guid, (SELECT c.name FROM clip c WHERE c.guid = h.clip_guid), h.entry, h.field, h.in_frames,"
    " h.out_frames, h.in_text, h.out_text, h.primary_text, h.secondary_text FROM ("
    " SELECT e.clip_guid, e.clip_position, e.id, e.entry, e.field, e.in_frames, e.out_frames, e.in_text, e.out_text,"
    "  e.primary_text, e.secondary_text FROM search_entry e"
    "  WHERE e.lexemes @@ $1::tsquery AND ($4 = 1 OR NOT EXISTS (SELECT 1 FROM unnest($2::text[]) AS p(needle)"
    "   WHERE strpos(e.primary_tokens, p.needle) = 0 AND strpos(e.secondary_tokens, p.needle) = 0))"
    "  ORDER BY e.clip_position, e.entry = 0, e.entry, e.id LIMIT $3) h"
    " ORDER BY h.clip_position, h.entry = 0, h.entry, h.id";

SearchHit ReadHit(const PgResult& row, const SearchQuery& query)
{
    SearchHit hit;
    hit.clipGuid = row.Text(0, 0);
    hit.clipName = row.Text(0, 1);
    hit.entry = static_cast<int>(row.Int(0, 2));
    hit.inFrames = static_cast<int>(row.Int(0, 4));
    hit.outFrames = static_cast<int>(row.Int(0, 5));
    hit.inText = row.Text(0, 6);
    hit.outText = row.Text(0, 7);
    AddMarkedTexts(hit, row.Text(0, 3), row.Text(0, 8), row.Text(0, 9), query);
    return hit;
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
    SearchResults results;
    const SearchQuery query = ParseSearchQuery(typed);
    if (query.IsEmpty() || limit == 0)
        return results;
    std::vector<std::string> needles;
    for (const SearchPhrase& phrase : query.phrases)
        needles.push_back(SearchPhraseNeedle(phrase));
    std::lock_guard lock(m_mutex);
    m_db->Stream(kFindSql,
                 PgParams()
                     .Add(SearchTsQuery(query))
                     .AddTextArray(std::vector<std::string_view>(needles.begin(), needles.end()))
                     .Add(static_cast<std::int64_t>(limit) + 1)
                     .Add(std::int64_t{SearchTsQueryIsExact(query)}),
                 [&](const PgResult& row) {
                     if (results.hits.size() == limit)
                         results.truncated = true;
                     else
                         results.hits.push_back(ReadHit(row, query));
                 });
    return results;
}

std::size_t PgSearchIndex::Rebuild()
{
    std::lock_guard lock(m_mutex);
    return RebuildPgSearchTables(*m_db);
}

}  // namespace workstation
