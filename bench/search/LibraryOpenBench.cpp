// Opening an SQLite library as tgedit opens it (the search indexer attached, history kept, the
// search index opened over it) at 10,000, 100,000 and 1,000,000 clips, beside its bare peer:
// sqlite3_open_v2 on the same file and one read of the clip table. The clips carry no documents:
// what an open checks grows with the clips and their changes, not with their texts, which the
// search benchmarks measure. Before each measured open another program has saved a few clips,
// as a newsroom's other workstations do between two opens. The libraries are made once, in a
// temporary folder, before the first measurement.

#include "bench/BenchFiles.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/search/SqliteSearchIndex.h"
#include "workstation/search/SqliteSearchIndexer.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

using workstation::bench::BenchFolder;
using workstation::bench::ExecOrAbort;

using namespace workstation::library;
using namespace workstation::search;

std::filesystem::path Folder()
{
    static const std::filesystem::path folder = BenchFolder("tg-open-bench");
    return folder;
}

LibraryOptions AsTgEditOpensIt()
{
    LibraryOptions options;
    options.writeObserver = MakeSqliteSearchIndexer();
    return options;
}

// A library of clips made by SQL, fast enough for a million.
std::filesystem::path LibraryOf(std::int64_t clips)
{
    static std::map<std::int64_t, std::filesystem::path> made;
    if (const auto it = made.find(clips); it != made.end())
        return it->second;
    const std::filesystem::path path = Folder() / ("lib-" + std::to_string(clips) + ".db");
    {
        SqliteLibraryStore create(path, {}, AsTgEditOpensIt());
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    ExecOrAbort(db, "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(clips) +
                        ") INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes,"
                        " revision, created_ms, modified_ms) SELECT printf('%08X-0000-4000-8000-%012X', i, i),"
                        " 'clip ' || i, 250, 1, 2, 3, 0, 0, 0 FROM n; COMMIT;");
    sqlite3_close(db);
    // The first open takes every new clip into the index, as after an import.
    {
        SqliteLibraryStore index(path, {}, AsTgEditOpensIt());
        SqliteSearchIndex search(index);
    }
    made.emplace(clips, path);
    return path;
}

// Another workstation saves a few clips' names, moving their revisions, without this index.
void SavedElsewhere(const std::filesystem::path& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    ExecOrAbort(
        db,
        "UPDATE clip SET revision = revision + 1 WHERE rowid IN (SELECT abs(random()) % (SELECT max(rowid) FROM clip)"
        " + 1 FROM clip LIMIT 5)");
    sqlite3_close(db);
}

void OpenAsTgEditDoes(benchmark::State& state)
{
    const std::filesystem::path path = LibraryOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        SavedElsewhere(path);
        state.ResumeTiming();
        SqliteLibraryStore library(path, {}, AsTgEditOpensIt());
        SqliteSearchIndex index(library);
        benchmark::DoNotOptimize(&index);
    }
}

void BareOpen(benchmark::State& state)
{
    const std::filesystem::path path = LibraryOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        SavedElsewhere(path);
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        ExecOrAbort(db, "SELECT guid FROM clip LIMIT 1");
        sqlite3_close(db);
    }
}

}  // namespace

BENCHMARK(OpenAsTgEditDoes)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BareOpen)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
