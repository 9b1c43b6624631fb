// Search as the desk asks it on each keystroke (the first 200 hits, matches marked) on SQLite
// libraries of 10,000, 100,000 and 1,000,000 clips, opened as tgedit opens them (search
// indexer attached, history kept), beside a bare peer on a file of its own holding the same
// texts in the same order: an FTS5 trigram table for queries of three characters or more, a
// plain instr scan in id order with LIMIT 201 for shorter ones, each reading its hits' texts. The two run by turns in
// one loop; each reports its median and 95th percentile.
//
// The texts are long-tailed: characters drawn from the whole CJK block (U+4E00-U+9FA5) by a
// Zipf law, with English words among them. The libraries of 10,000 and 100,000 clips hold
// their own texts (four log entries and a story title each); the library of a million is the
// one of 100,000 copied ten times over under new GUIDs, so each text stands ten times. The
// libraries are made once, in a temporary folder, before the first measurement (about two
// minutes for the largest).

#include "bench/BenchFiles.h"
#include "bench/search/LongTailText.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/search/SqliteSearchIndex.h"
#include "workstation/search/SqliteSearchIndexer.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using workstation::bench::BenchFolder;
using workstation::bench::ExecOrAbort;
using workstation::bench::Percentile;

using namespace workstation::library;
using namespace workstation::search;
using workstation::bench::LongTailClips;
using workstation::bench::LongTailText;
using workstation::bench::Text;

std::filesystem::path Folder()
{
    static const std::filesystem::path folder = BenchFolder("tg-search-scale");
    return folder;
}

LibraryOptions AsTgEditOpensIt()
{
    LibraryOptions options;
    options.writeObserver = MakeSqliteSearchIndexer();
    options.historyDepth = 1;
    return options;
}

std::filesystem::path MadeLibrary(int clips)
{
    const std::filesystem::path path = Folder() / ("lib-" + std::to_string(clips) + ".db");
    if (clips <= 100000) {
        SqliteLibraryStore made(
            path, [clips] { return LongTailClips(clips); }, AsTgEditOpensIt());
        return path;
    }
    std::filesystem::copy_file(Folder() / "lib-100000.db", path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Copies under GUIDs that differ in their first eight digits; the documents' values are shared.
    ExecOrAbort(
        db,
        "BEGIN; CREATE TEMP TABLE copy (n INTEGER); WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k"
        " WHERE n < 9) INSERT INTO copy SELECT n FROM k;"
        " INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes, revision,"
        " created_ms, modified_ms) SELECT printf('%08X', n) || substr(guid, 9), name || ' #' || n, length_frames,"
        " video_standard, audio_channels, media_classes, 0, created_ms, modified_ms FROM copy, clip ORDER BY n,"
        " clip.rowid;"
        " INSERT INTO clip_attribute (clip_guid, key, value_id) SELECT printf('%08X', n) || substr(a.clip_guid, 9),"
        " a.key, a.value_id FROM copy, clip_attribute a;"
        " DELETE FROM search_version; COMMIT;");
    sqlite3_close(db);
    // An index of another version is built again, in one pass, on the next open.
    SqliteLibraryStore reindexed(path, {}, AsTgEditOpensIt());
    SqliteSearchIndex index(reindexed);
    return path;
}

// The peer's own file: the same texts under the same ids, in a trigram table and a plain one.
std::filesystem::path MadePeer(const std::filesystem::path& library)
{
    const std::filesystem::path path = library.string() + ".peer";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    ExecOrAbort(db,
                "ATTACH '" + library.string() +
                    "' AS library; BEGIN;"
                    " CREATE TABLE texts (id INTEGER PRIMARY KEY, primary_text TEXT, secondary_text TEXT);"
                    " INSERT INTO texts SELECT id, primary_text, secondary_text FROM library.search_entry ORDER BY id;"
                    " CREATE VIRTUAL TABLE trigrams USING fts5 (primary_text, secondary_text, content = 'texts',"
                    " content_rowid = 'id', tokenize = 'trigram');"
                    " INSERT INTO trigrams (trigrams) VALUES ('rebuild'); COMMIT; DETACH library;");
    sqlite3_close(db);
    return path;
}

struct Bench {
    std::unique_ptr<SqliteLibraryStore> library;
    std::unique_ptr<SqliteSearchIndex> index;
    sqlite3* peer = nullptr;
};

Bench& BenchOf(int clips)
{
    static std::map<int, Bench> benches;
    if (const auto it = benches.find(clips); it != benches.end())
        return it->second;
    if (clips > 100000)
        BenchOf(100000);
    const std::filesystem::path path = MadeLibrary(clips);
    Bench& bench = benches[clips];
    bench.library = std::make_unique<SqliteLibraryStore>(path, DemoSeed{}, AsTgEditOpensIt());
    bench.index = std::make_unique<SqliteSearchIndex>(*bench.library);
    sqlite3_open_v2(MadePeer(path).c_str(), &bench.peer, SQLITE_OPEN_READONLY, nullptr);
    return bench;
}

int CodePoints(const std::string& text)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::int64_t PeerRows(sqlite3* db, const std::string& query)
{
    const bool trigram = CodePoints(query) >= 3;
    const char* sql = trigram
                          ? "SELECT rowid FROM trigrams WHERE trigrams MATCH ?1 ORDER BY rowid LIMIT 201"
                          : "SELECT id FROM texts WHERE instr(primary_text, ?1) > 0 OR instr(secondary_text, ?1) > 0"
                            " ORDER BY id LIMIT 201";
    const std::string bound = trigram ? "\"" + query + "\"" : query;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, bound.c_str(), static_cast<int>(bound.size()), SQLITE_TRANSIENT);
    std::int64_t rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(statement);
    return rows;
}

void SearchAsYouType(benchmark::State& state, const std::string& query)
{
    Bench& bench = BenchOf(static_cast<int>(state.range(0)));
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, peer;
    std::size_t hits = 0;
    std::int64_t peerRows = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        hits = bench.index->Search(query, 200).hits.size();
        const auto between = Clock::now();
        peerRows = PeerRows(bench.peer, query);
        const auto end = Clock::now();
        ours.push_back(std::chrono::duration<double, std::milli>(between - start).count());
        peer.push_back(std::chrono::duration<double, std::milli>(end - between).count());
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["peer_rows"] = static_cast<double>(peerRows);
    state.counters["tg_p50_ms"] = Percentile(ours, 0.5);
    state.counters["tg_p95_ms"] = Percentile(ours, 0.95);
    state.counters["peer_p50_ms"] = Percentile(peer, 0.5);
    state.counters["peer_p95_ms"] = Percentile(peer, 0.95);
    state.counters["p95_ratio"] = Percentile(ours, 0.95) / Percentile(peer, 0.95);
}

void Register()
{
    const LongTailText& text = Text();
    const std::pair<const char*, std::string> queries[] = {
        {"common_character", text.ByRank({0})},
        {"common_pair", text.ByRank({0, 1})},
        {"rare_pair", text.ByRank({2000, 3000})},
        {"english_word", "police"},
        {"three_characters", text.ByRank({3, 4, 5})},
        {"common_three", text.ByRank({0, 0, 0})},
        {"no_hit", "qzxjv"},
    };
    for (const auto& [name, query] : queries)
        benchmark::RegisterBenchmark((std::string("SearchAsYouType/") + name).c_str(), SearchAsYouType, query)
            ->Arg(10000)
            ->Arg(100000)
            ->Arg(1000000)
            ->Iterations(60)
            ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
