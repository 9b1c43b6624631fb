// The search index of a PostgreSQL library, on the generated library of GeneratedLogs.h
// (200,000 entries), each library in a database of a throwaway server of its own:
//   - two-character Chinese queries (the planted one, and two common characters) through the
//     index's posting lists, against a scan with strpos over the same rows (the index's own copy
//     of the texts), each counting the rows that hold it;
//   - the whole search as the desk asks it (first 200 hits, matches marked), also for a single
//     character found almost everywhere;
//   - a save of one clip with the index kept in step (the clip marked for the next search to
//     index), against the same save on a library without the index (its own database, its own
//     transaction), and what indexing the saved clip then costs the next search;
//   - the posting lists' size against the text they index, as built and after the saves (counters
//     of PgIndexSize and PgIndexSizeAfterTheSaves).
// Building the libraries takes a few minutes before the first measurement.

#include "bench/PgBenchServer.h"
#include "bench/search/GeneratedLogs.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/search/PgSearchCandidates.h"
#include "workstation/search/PgSearchIndex.h"
#include "workstation/search/PgSearchIndexer.h"
#include "workstation/search/SearchQuery.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace workstation;
using namespace workstation::library;
using namespace workstation::search;
using namespace workstation::testing;
using namespace workstation::bench;

class BenchLibraries {
public:
    BenchLibraries() : m_indexedAt(m_server.NewDatabase("indexed")), m_bareAt(m_server.NewDatabase("bare"))
    {
        LibraryOptions indexed;
        indexed.writeObserver = MakePgSearchIndexer();
        indexed.historyDepth = 1;
        LibraryOptions bare;
        bare.historyDepth = 1;
        m_indexed = std::make_unique<PgLibraryStore>(m_indexedAt, GeneratedClips, indexed);
        m_bare = std::make_unique<PgLibraryStore>(m_bareAt, GeneratedClips, bare);
        m_index = std::make_unique<PgSearchIndex>(m_indexedAt);
        m_db = std::make_unique<PgConnection>(m_indexedAt);
        m_db->ExecConstant("VACUUM ANALYZE search_entry, search_bucket");
    }

    PgLibraryStore& Indexed() { return *m_indexed; }
    PgLibraryStore& Bare() { return *m_bare; }
    SearchIndex& Index() { return *m_index; }
    PgConnection& Db() { return *m_db; }

private:
    BenchServer m_server;
    std::string m_indexedAt, m_bareAt;
    std::unique_ptr<PgLibraryStore> m_indexed;
    std::unique_ptr<PgLibraryStore> m_bare;
    std::unique_ptr<PgSearchIndex> m_index;
    std::unique_ptr<PgConnection> m_db;
};

BenchLibraries& Libraries()
{
    static BenchLibraries libraries;
    return libraries;
}

void CountRows(benchmark::State& state, const char* sql, const PgParams& params)
{
    PgConnection& db = Libraries().Db();
    std::int64_t rows = 0;
    for (auto _ : state) {
        rows = db.Query(sql, params).Int(0, 0);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The rows the index lists for the query, as the desk's search finds them; for two characters
// the lists alone tell.
void PgQueryThroughIndex(benchmark::State& state, const char* typed)
{
    const SearchQuery query = ParseSearchQuery(typed);
    PgConnection& db = Libraries().Db();
    std::size_t rows = 0;
    for (auto _ : state) {
        const PgSearchCandidates candidates = FindPgSearchCandidates(db, query);
        if (candidates.many || !candidates.exact) {
            state.SkipWithError("the lists do not tell the rows");
            return;
        }
        rows = candidates.ids.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void PgQueryByStrposScan(benchmark::State& state, const char* typed)
{
    CountRows(state,
              "SELECT count(*) FROM search_entry WHERE strpos(primary_text, $1) > 0 OR strpos(secondary_text, $1) > 0",
              PgParams().Add(typed));
}

void PgSearchAsTheDeskAsks(benchmark::State& state)
{
    SearchIndex& index = Libraries().Index();
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = index.Search(kQuery, 200).hits.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void PgSearchACommonCharacter(benchmark::State& state)
{
    SearchIndex& index = Libraries().Index();
    bool truncated = false;
    for (auto _ : state) {
        truncated = index.Search("的", 200).truncated;
        benchmark::DoNotOptimize(truncated);
    }
    state.counters["truncated"] = truncated ? 1 : 0;
}

// Saves of one clip with one entry's note changed in each, story and log staged, as the edit
// window saves.
class AlternatingSaves {
public:
    explicit AlternatingSaves(PgLibraryStore& library)
        : m_library(library), m_guid(library.ListClips()[kClips / 2].guid)
    {
        const auto stored = library.ReadAttributes(m_guid);
        m_locked = stored && library.AcquireLock(m_guid);
        if (!m_locked)
            return;
        m_story = stored->at(kBasicInfoAttributeKey);
        Generator generator(7);
        std::vector<LoggedEntry> first = GeneratedLog(generator, 1, 1);
        std::vector<LoggedEntry> second = first;
        second[7].logNote += u"补拍";
        m_logs[0] = LogAttribute(first);
        m_logs[1] = LogAttribute(second);
    }
    ~AlternatingSaves()
    {
        if (m_locked)
            m_library.ReleaseLock(m_guid);
    }

    bool Locked() const { return m_locked; }
    bool Next()
    {
        const std::vector<ClipAttribute> staged = {{kBasicInfoAttributeKey, m_story},
                                                   {kLogAttributeKey, m_logs[m_turn++ % 2]}};
        return static_cast<bool>(m_library.SaveAttributes(m_guid, staged));
    }

private:
    PgLibraryStore& m_library;
    std::string m_guid;
    bool m_locked = false;
    std::u16string m_story, m_logs[2];
    int m_turn = 0;
};

void SaveClip(benchmark::State& state, PgLibraryStore& library)
{
    AlternatingSaves saves(library);
    if (!saves.Locked()) {
        state.SkipWithError("cannot lock the clip");
        return;
    }
    for (auto _ : state)
        if (!saves.Next())
            state.SkipWithError("the save failed");
}

void PgSaveWithTheIndex(benchmark::State& state)
{
    SaveClip(state, Libraries().Indexed());
}
void PgSaveWithoutAnIndex(benchmark::State& state)
{
    SaveClip(state, Libraries().Bare());
}

// The same save when a search has indexed the clip since the last one, so that the save's mark
// is a new row rather than one already there.
void PgSaveWithTheIndexAfterASearch(benchmark::State& state)
{
    AlternatingSaves saves(Libraries().Indexed());
    if (!saves.Locked()) {
        state.SkipWithError("cannot lock the clip");
        return;
    }
    for (auto _ : state) {
        if (!saves.Next())
            state.SkipWithError("the save failed");
        state.PauseTiming();
        CatchUpPgSearchTables(Libraries().Db());
        state.ResumeTiming();
    }
}

// The index's work for a save, done by the next search: indexing the clip the save marked.
void PgIndexASavedClip(benchmark::State& state)
{
    AlternatingSaves saves(Libraries().Indexed());
    if (!saves.Locked()) {
        state.SkipWithError("cannot lock the clip");
        return;
    }
    std::size_t indexed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!saves.Next())
            state.SkipWithError("the save failed");
        state.ResumeTiming();
        indexed = CatchUpPgSearchTables(Libraries().Db());
    }
    state.counters["clips"] = static_cast<double>(indexed);
}

void ReportIndexSize(benchmark::State& state)
{
    PgConnection& db = Libraries().Db();
    double text = 0, lists = 0, table = 0;
    for (auto _ : state) {
        const PgResult sizes = db.Query(
            "SELECT (SELECT sum(octet_length(primary_text) + octet_length(secondary_text)) FROM search_entry)::bigint,"
            " pg_total_relation_size('search_bucket'), pg_total_relation_size('search_entry')");
        text = static_cast<double>(sizes.Int(0, 0));
        lists = static_cast<double>(sizes.Int(0, 1));
        table = static_cast<double>(sizes.Int(0, 2));
    }
    state.counters["text_MB"] = text / 1e6;
    state.counters["lists_MB"] = lists / 1e6;
    state.counters["lists_per_text"] = lists / text;
    state.counters["search_entry_MB"] = table / 1e6;
}

// As built, before any save.
void PgIndexSize(benchmark::State& state)
{
    ReportIndexSize(state);
}

// After the saves above, each of which had a search rewrite the buckets it changed, and a vacuum
// of what they left; the room the old versions took is kept for new ones.
void PgIndexSizeAfterTheSaves(benchmark::State& state)
{
    Libraries().Db().ExecConstant("VACUUM search_bucket, search_entry");
    ReportIndexSize(state);
}

BENCHMARK(PgIndexSize)->Iterations(1);
// The planted query, and two characters found almost everywhere that seldom stand together.
BENCHMARK_CAPTURE(PgQueryThroughIndex, planted, kQuery)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(PgQueryByStrposScan, planted, kQuery)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(PgQueryThroughIndex, common, kCommonPair)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(PgQueryByStrposScan, common, kCommonPair)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(PgSearchAsTheDeskAsks)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PgSearchACommonCharacter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PgSaveWithTheIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PgSaveWithoutAnIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PgSaveWithTheIndexAfterASearch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PgIndexASavedClip)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PgIndexSizeAfterTheSaves)->Iterations(1);

}  // namespace
