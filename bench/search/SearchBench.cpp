// The search index on a library of 10,000 clips with 20 logged entries each (200,000 entries)
// and a story per clip, made by the generator of GeneratedLogs.h:
//   - two-character Chinese queries (the planted one, and two common characters) through the
//     index, against a scan with instr over the same rows (the index's own copy of the texts),
//     each counting the rows that hold it;
//   - the whole search as the desk asks it (first 200 hits, matches marked), also for a single
//     character found almost everywhere;
//   - a save of one clip (story and log: one entry's note changed; every entry changed; every
//     entry's timecodes moved) with the index kept in step, against the same saves on a
//     library without the index (the bare peer: its own file, its own transaction), and the
//     pages each writes;
//   - the index's size against the text it indexes (counters of IndexSize).
// The libraries are made once, in a temporary folder on disk, before the first measurement.

#include "bench/search/GeneratedLogs.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/search/SearchQuery.h"
#include "workstation/search/SqliteSearchIndex.h"
#include "workstation/search/SqliteSearchIndexer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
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
    BenchLibraries()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "tg-search-bench-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        m_folder = folder;
        LibraryOptions indexed;
        indexed.writeObserver = MakeSqliteSearchIndexer();
        indexed.historyDepth = 1;
        LibraryOptions bare;
        bare.historyDepth = 1;
        m_indexed = std::make_unique<SqliteLibraryStore>(m_folder / "indexed.db", GeneratedClips, indexed);
        m_bare = std::make_unique<SqliteLibraryStore>(m_folder / "bare.db", GeneratedClips, bare);
        m_index = std::make_unique<SqliteSearchIndex>(*m_indexed);
    }
    ~BenchLibraries()
    {
        m_index.reset();
        m_indexed.reset();
        m_bare.reset();
        std::filesystem::remove_all(m_folder);
    }

    SqliteLibraryStore& Indexed() { return *m_indexed; }
    SqliteLibraryStore& Bare() { return *m_bare; }
    SearchIndex& Index() { return *m_index; }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<SqliteLibraryStore> m_indexed;
    std::unique_ptr<SqliteLibraryStore> m_bare;
    std::unique_ptr<SqliteSearchIndex> m_index;
};

BenchLibraries& Libraries()
{
    static BenchLibraries libraries;
    return libraries;
}

std::int64_t CountRows(SqliteLibraryStore& library, const char* sql, const std::string& parameter)
{
    std::int64_t rows = 0;
    library.UseConnection([&](SqliteDb& db) {
        SqliteStatement count(db, sql);
        count.Bind(1, parameter);
        rows = count.Step() ? count.ColumnInt(0) : 0;
    });
    return rows;
}

// The full-text index's rows that hold the query and, looked through one by one, the rows that
// wait for it: what the desk's search counts.
void QueryThroughIndex(benchmark::State& state, const char* typed)
{
    SqliteLibraryStore& library = Libraries().Indexed();
    const std::string match = SearchMatchExpression(ParseSearchQuery(typed));
    std::int64_t rows = 0;
    for (auto _ : state) {
        library.UseConnection([&](SqliteDb& db) {
            SqliteStatement count(db,
                                  "SELECT (SELECT count(*) FROM search_fts WHERE search_fts MATCH ?1"
                                  "  AND rowid NOT IN (SELECT id FROM search_unindexed))"
                                  " + (SELECT count(*) FROM search_unindexed u CROSS JOIN search_entry e ON e.id = u.id"
                                  "  WHERE tg_search_holds(?2, e.primary_text, e.secondary_text))");
            count.Bind(1, match).Bind(2, typed);
            rows = count.Step() ? count.ColumnInt(0) : 0;
        });
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
    library.UseConnection([&](SqliteDb& db) {
        SqliteStatement waiting(db, "SELECT count(*) FROM search_unindexed");
        state.counters["waiting"] = waiting.Step() ? static_cast<double>(waiting.ColumnInt(0)) : 0;
    });
}

void QueryByInstrScan(benchmark::State& state, const char* typed)
{
    SqliteLibraryStore& library = Libraries().Indexed();
    std::int64_t rows = 0;
    for (auto _ : state) {
        rows = CountRows(library,
                         "SELECT count(*) FROM search_entry"
                         " WHERE instr(primary_text, ?1) > 0 OR instr(secondary_text, ?1) > 0",
                         typed);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void SearchAsTheDeskAsks(benchmark::State& state)
{
    SearchIndex& index = Libraries().Index();
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = index.Search(kQuery, 200).hits.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

// The worst a user can type: one character found in a large part of the library; the desk
// still gets only the first 200 hits, but the index has to order them all.
void SearchACommonCharacter(benchmark::State& state)
{
    SearchIndex& index = Libraries().Index();
    bool truncated = false;
    for (auto _ : state) {
        truncated = index.Search("的", 200).truncated;
        benchmark::DoNotOptimize(truncated);
    }
    state.counters["truncated"] = truncated ? 1 : 0;
}

// The pages a save writes to the journal (the write-ahead log), counted over saves made after
// the timed ones with the log left to grow: beyond its statements, a save's cost is mostly
// these pages and their sync.
double JournalPagesPerSave(SqliteLibraryStore& library, const std::function<void()>& save)
{
    constexpr int kSaves = 40;
    library.UseConnection(
        [](SqliteDb& db) { db.ExecConstant("PRAGMA wal_autocheckpoint = 0; PRAGMA wal_checkpoint(TRUNCATE)"); });
    for (int i = 0; i < kSaves; ++i)
        save();
    std::int64_t pages = 0;
    library.UseConnection([&](SqliteDb& db) {
        SqliteStatement checkpoint(db, "PRAGMA wal_checkpoint(PASSIVE)");
        pages = checkpoint.Step() ? checkpoint.ColumnInt(1) : 0;
        db.ExecConstant("PRAGMA wal_autocheckpoint = 1000");
    });
    return static_cast<double>(pages) / kSaves;
}

// What each save of SaveClip changes: one entry's note (what an editor usually changes), every
// entry's texts and timecodes, or only every entry's timecodes (the clip's head trimmed, the
// log moved along with it).
enum class Change { oneNote, everyEntry, everyTimecode };

// Saves one clip again and again as the edit window does, both its story and its log, each
// save a change.
void SaveClip(benchmark::State& state, SqliteLibraryStore& library, Change change)
{
    const std::string guid = library.ListClips()[kClips / 2].guid;
    const auto stored = library.ReadAttributes(guid);
    if (!stored || !library.AcquireLock(guid)) {
        state.SkipWithError("cannot lock the clip");
        return;
    }
    const std::u16string story = stored->at(kBasicInfoAttributeKey);
    Generator generator(7);
    std::vector<LoggedEntry> first = GeneratedLog(generator, 1, 1);
    std::vector<LoggedEntry> second = change == Change::everyEntry ? GeneratedLog(generator, 1, 2) : first;
    if (change == Change::everyTimecode) {
        for (LoggedEntry& entry : second) {
            entry.in += 50;
            entry.out += 50;
        }
    } else {
        second[7].logNote += u"补拍";
    }
    const std::u16string logs[] = {LogAttribute(first), LogAttribute(second)};
    int turn = 0;
    auto save = [&] {
        const std::vector<ClipAttribute> staged = {{kBasicInfoAttributeKey, story},
                                                   {kLogAttributeKey, logs[turn++ % 2]}};
        if (!library.SaveAttributes(guid, staged))
            state.SkipWithError("the save failed");
    };
    for (auto _ : state)
        save();
    state.counters["pages"] = JournalPagesPerSave(library, save);
    library.ReleaseLock(guid);
}

void SaveWithTheIndex(benchmark::State& state)
{
    SaveClip(state, Libraries().Indexed(), Change::oneNote);
}
void SaveWithoutAnIndex(benchmark::State& state)
{
    SaveClip(state, Libraries().Bare(), Change::oneNote);
}
void SaveEveryEntryWithTheIndex(benchmark::State& state)
{
    SaveClip(state, Libraries().Indexed(), Change::everyEntry);
}
void SaveEveryEntryWithoutAnIndex(benchmark::State& state)
{
    SaveClip(state, Libraries().Bare(), Change::everyEntry);
}
void SaveEveryTimecodeWithTheIndex(benchmark::State& state)
{
    SaveClip(state, Libraries().Indexed(), Change::everyTimecode);
}
void SaveEveryTimecodeWithoutAnIndex(benchmark::State& state)
{
    SaveClip(state, Libraries().Bare(), Change::everyTimecode);
}

// Bytes of the index's own tables against the bytes of UTF-8 text they index.
void IndexSize(benchmark::State& state)
{
    SqliteLibraryStore& library = Libraries().Indexed();
    double text = 0, index = 0, copy = 0, file = 0;
    for (auto _ : state) {
        library.UseConnection([&](SqliteDb& db) {
            SqliteStatement bytes(
                db,
                "SELECT sum(length(CAST(primary_text AS BLOB)) + length(CAST(secondary_text AS BLOB)))"
                " FROM search_entry");
            text = bytes.Step() ? static_cast<double>(bytes.ColumnInt(0)) : 0;
            SqliteStatement pages(db, "SELECT name, sum(pgsize) FROM dbstat GROUP BY name");
            index = copy = file = 0;
            while (pages.Step()) {
                const std::string name = pages.ColumnText(0);
                const auto size = static_cast<double>(pages.ColumnInt(1));
                file += size;
                if (name.rfind("search_fts", 0) == 0)
                    index += size;
                else if (name.rfind("search_entry", 0) == 0)
                    copy += size;
            }
        });
    }
    state.counters["text_MB"] = text / 1e6;
    state.counters["fts_MB"] = index / 1e6;
    state.counters["fts_per_text"] = index / text;
    state.counters["entry_copy_MB"] = copy / 1e6;
    state.counters["library_MB"] = file / 1e6;
}

// The planted query, and two characters found almost everywhere that seldom stand together.
BENCHMARK_CAPTURE(QueryThroughIndex, planted, kQuery)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(QueryByInstrScan, planted, kQuery)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(QueryThroughIndex, common, kCommonPair)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(QueryByInstrScan, common, kCommonPair)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(SearchAsTheDeskAsks)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SearchACommonCharacter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SaveWithTheIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SaveWithoutAnIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SaveEveryEntryWithTheIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SaveEveryEntryWithoutAnIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SaveEveryTimecodeWithTheIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SaveEveryTimecodeWithoutAnIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(IndexSize)->Iterations(1);

}  // namespace
